// Helpers for main-screen scenarios: every screen MBELL waits on, and a
// check that no data file is open while it waits.
#pragma once

#include <string>
#include <vector>

#include "support/harness.h"

namespace mb::test {

// Records the screen at every key wait of a session, and every file of the
// installation that was open at that moment.
class WaitLog {
public:
    WaitLog(Session& s, const Installation& inst);
    const std::vector<ScreenBuffer>& screens() const { return screens_; }
    const ScreenBuffer& screen(std::size_t wait) const { return screens_.at(wait); }
    // "file (at wait n)" for every data file found open while MBELL waited.
    const std::vector<std::string>& open_files() const { return open_files_; }

private:
    std::vector<ScreenBuffer> screens_;
    std::vector<std::string> open_files_;
};

// The files under `dir` that this process holds open.
std::vector<std::string> files_open_under(const fs::path& dir);

// The raw bytes of record n of the installation's mess-of-.d8a.
std::string record_bytes(const Installation& inst, long n);

}  // namespace mb::test
