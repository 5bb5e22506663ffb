// The headless harness: a temporary install directory holding real files,
// a pinned date, scripted keys, and the 80 x 25 buffer read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "base/records.h"
#include "support/headless.h"

namespace mb::test {

namespace fs = std::filesystem;

// A fresh directory under the system's temporary directory, removed after.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

// Restores the current directory on scope exit.
class CwdGuard {
public:
    CwdGuard() : saved_(fs::current_path()) {}
    ~CwdGuard() { std::error_code ec; fs::current_path(saved_, ec); }

private:
    fs::path saved_;
};

std::string read_file(const fs::path& p);
void write_file(const fs::path& p, const std::string& bytes);

// A message record built field by field, for fixtures.
MessageRecord message(std::uint8_t kind, DayNumber target, const std::string& text,
                      std::uint8_t advance = 0, std::uint8_t step = 0, std::uint8_t first_advance = 0,
                      std::uint8_t ordinal = 0, std::uint8_t weekday = 255);
MessageRecord nondated(const std::string& text);

// An install directory in a temporary folder: mess-of-.d8a, stat.inf, a
// small help.dat and a small pair of sayings files (seven sayings "Saying 0"
// to "Saying 6", a full deck over them); remove() takes any of them away.
class Installation {
public:
    Installation();
    const fs::path& dir() const { return tmp_.path(); }
    fs::path operator/(const std::string& name) const { return tmp_ / name; }

    void write_messages(const std::vector<MessageRecord>& records);
    std::vector<MessageRecord> read_messages() const;
    void write_settings(const SettingsRecord& s);
    SettingsRecord read_settings() const;
    // help.dat with `pages` blank pages whose page n says "Help page n".
    void write_help(int pages = 19);
    // saywhat.dat (texts scrambled as shipped, cut at 80 characters) and
    // saypnt.dat (record 0 `remaining`, then the deck).
    void write_sayings(const std::vector<std::string>& sayings, const std::vector<std::int16_t>& deck,
                       std::int16_t remaining);
    // The seven sayings "Saying 0" to "Saying 6" with the deck 0 to 6, all
    // still to be drawn.
    void write_default_sayings();
    // saypnt.dat record by record, record 0 first (any content, for bad decks).
    void write_deck_records(const std::vector<std::int16_t>& records);
    std::vector<std::int16_t> read_deck_records() const;
    void remove(const std::string& name);

private:
    TempDir tmp_;
};

// One headless MBELL run: platform, App, and the run's result.
class Session {
public:
    explicit Session(const Installation& inst, CivilDate today = civil_date(2026, 12, 20));
    HeadlessPlatform hp;
    std::unique_ptr<App> app;
    int exit_code = -1;

    HeadlessTerminal& terminal() { return hp.terminal; }
    // Starts MBELL with the keys scripted so far, in `start_dir` (the
    // install directory when empty; the slot then stays as delivered unless
    // set); returns the exit code.
    int run(const fs::path& start_dir = {});
    void type(std::string_view text) { hp.terminal.type(text); }
    void press(KeyEvent k) { hp.terminal.press(k); }
    // The screen the terminal last showed.
    const ScreenBuffer& shown() const { return hp.terminal.last_shown; }
    const ScreenBuffer& screen() const { return app->screen; }

private:
    fs::path install_dir_;
};

// Names the cases of a table after their `name` field.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& c) const {
        return c.param.name;
    }
};

// The keys without a character that the editors' tables use.
inline const KeyEvent kHome = key_special(scan::kHome);
inline const KeyEvent kLeft = key_special(scan::kLeft);
inline const KeyEvent kRight = key_special(scan::kRight);
inline const KeyEvent kEnd = key_special(scan::kEnd);
inline const KeyEvent kIns = key_special(scan::kIns);
inline const KeyEvent kDel = key_special(scan::kDel);
inline const KeyEvent kUp = key_special(scan::kUp);
inline const KeyEvent kDown = key_special(scan::kDown);
inline const KeyEvent kCtrlLeft = key_special(scan::kCtrlLeft);
inline const KeyEvent kCtrlRight = key_special(scan::kCtrlRight);

// A golden file of the source tree: tests/<folder>/golden/<name>.
std::string golden(const std::string& folder, const std::string& name);

// What is visible of each cell's attribute, as the .attr goldens hold it:
// 25 lines of 80 characters. A blank cell on black shows nothing and is '.';
// a blinking cell is '!'; a cell on a light background is 'A' plus its
// foreground colour (on light grey in this program); any other cell is its
// foreground colour as a lower-case hexadecimal digit (PC palette: 6 brown
// frames, 7 grey labels, b title, e yellow keys, f white text, ...).
std::string attribute_map(const ScreenBuffer& s);

// The text of `length` cells from (row, col), as UTF-8.
std::string text_at(const ScreenBuffer& s, int row, int col, int length);
// Checks text and attribute of consecutive cells.
::testing::AssertionResult cells_are(const ScreenBuffer& s, int row, int col, const std::string& utf8,
                                     std::uint8_t attribute);

}  // namespace mb::test
