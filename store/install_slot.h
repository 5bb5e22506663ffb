// The install-directory slot that the build places at byte offset 7280 of
// the mbell executable: a length byte (50), then 50 characters, "ZAP" and
// blanks as delivered. MBINST rewrites the characters in the file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mb {

constexpr long kInstallSlotOffset = 7280;
constexpr int kInstallSlotLength = 50;

// The 50 characters of the slot, read from the running program's image.
std::string read_install_slot();

// The install directory the slot names: trimmed, case kept. Empty, or
// beginning with Z (as delivered, "ZAP"), the slot is not set: the data
// files are in the directory the program was started in.
std::optional<std::string> slot_directory(std::string_view slot);

}  // namespace mb
