// The saying of the day, drawn once a day from the deck in saypnt.dat.
#pragma once

#include <optional>
#include <string>

#include "base/records.h"

namespace mb {

struct Display;
class MessageStore;
class RandomSource;

// The saying line of today: centred, or empty when sayings are off or there
// are none. nullopt when a sayings file is missing in `install_dir`: the
// lines naming it are written and MBELL is to end (exit code 0).
std::optional<std::string> choose_saying(Display& display, MessageStore& store, DayNumber today,
                                         RandomSource& random, const std::string& install_dir);

}  // namespace mb
