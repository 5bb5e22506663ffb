// The saying of the day, drawn once a day from the deck in saypnt.dat.
#pragma once

namespace mb {

struct App;

// Sets app.saying_line. Returns false when a sayings file is missing: the
// lines naming it are written and MBELL is to end (exit code 0).
bool choose_saying(App& app);

}  // namespace mb
