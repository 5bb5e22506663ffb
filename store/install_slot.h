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

// A home folder without its trailing slashes ("/" becomes ""), so that a
// path below it takes one slash.
std::string without_trailing_slashes(std::string path);

// A slot beginning with this names a folder below the user's home folder:
// the form mbinst records where the folder itself is longer than the slot.
inline constexpr std::string_view kHomeSlotPrefix = "~/";

// The install directory the slot names, a "~/" slot read below `home`
// (mbell passes home_directory()). None when the slot is not set. A "~/"
// slot without a home folder is a run-time error (path not found).
std::optional<std::string> install_directory_of(std::string_view slot, const std::optional<std::string>& home);

// True when the slot holds `text` and gives it back through slot_directory:
// at most 50 bytes, not empty, no blank at its end.
bool fits_slot(std::string_view text);

// `directory` as "~/" and its path below `home`, where it lies below it
// (below `home` as given, or with its symbolic links resolved); none
// otherwise.
std::optional<std::string> home_relative(const std::string& directory, const std::optional<std::string>& home);

}  // namespace mb
