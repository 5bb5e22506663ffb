// The current directory, as native paths (never cut).
#pragma once

#include <optional>
#include <string>

namespace mb {

std::string current_directory();
// The user's home folder: $HOME where it is an absolute path, else the
// password database's entry for the user; none where neither names one.
std::optional<std::string> home_directory();
// A failure is a run-time error naming `place`.
void change_directory(const std::string& path, const std::string& place);
// A native name (UTF-8) as the CP437 text that console lines are written in.
std::string console_text(const std::string& native);

}  // namespace mb
