#include "platform/headless.h"

#include <algorithm>

namespace mb {

void HeadlessTerminal::release_timed_keys() {
    // Looks at the front alone, so timed keys must be queued in time order; a later entry with an
    // earlier time waits behind it. Without a clock none is released.
    while (!timed_keys.empty() && clock && timed_keys.front().at_ms <= clock->elapsed_ms) {
        keys.push_back(timed_keys.front().key);
        timed_keys.pop_front();
    }
}

KeyEvent HeadlessTerminal::read_key(const ScreenBuffer& screen) {
    present(screen);
    // Runs before the queues are examined, so keys it adds can serve this same read.
    if (on_wait) on_wait(screen);
    // With after_keys 3, three reads succeed and the fourth throws, even if keys are still queued.
    if (session_end && keys_read == session_end->after_keys) throw SessionEnded(session_end->exit_code);
    release_timed_keys();
    if (keys.empty() && !timed_keys.empty() && clock) {
        // A blocking read waits until the next timed key is pressed.
        clock->elapsed_ms = std::max(clock->elapsed_ms, timed_keys.front().at_ms);
        release_timed_keys();
    }
    if (keys.empty()) throw KeysExhausted();
    KeyEvent k = keys.front();
    keys.pop_front();
    ++keys_read;
    return k;
}

bool HeadlessTerminal::key_waiting(const ScreenBuffer& screen) {
    present(screen);
    release_timed_keys();
    return !keys.empty();
}

void HeadlessTerminal::present(const ScreenBuffer& screen) {
    if (!full_screen) return;
    last_shown = screen;
    if (on_present) on_present(screen);
}

void HeadlessTerminal::type(std::string_view text) {
    for (char c : text) {
        if (c == '\r' || c == '\n')
            keys.push_back(key_enter());
        else if (c == '\x1b')
            keys.push_back(key_esc());
        else
            keys.push_back(key_char(c));
    }
}

namespace {
bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int month_length(int m, int y) {
    static const int len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : len[m - 1];
}
}  // namespace

CivilDate civil_date(int year, int month, int day) {
    // Sakamoto's method; only for pinning dates in tests and the fake clock.
    static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    int y = month < 3 ? year - 1 : year;
    // Weekday with 0 for Sunday: 1 March 2024 gives (2024 + 506 - 20 + 5 + 2 + 1) % 7 = 5, a
    // Friday.
    int wd = (y + y / 4 - y / 100 + y / 400 + t[month - 1] + day) % 7;
    return CivilDate{year, month, day, wd};
}

bool FakeClock::set_date(int month, int day, int year) {
    if (!allow_set) return false;
    // The month is checked before month_length uses it as a table index.
    if (month < 1 || month > 12 || year < 1980 || year > 2099 || day < 1 ||
        day > month_length(month, year))
        return false;
    date = civil_date(year, month, day);
    return true;
}

int RecordingPrinter::write(std::string_view bytes) {
    if (fail_code != 0) {
        // With fail_after 10 and 8 bytes held, a 5-byte write keeps 2 and returns fail_code, while
        // a 2-byte write still succeeds.
        std::size_t room = fail_after > output.size() ? fail_after - output.size() : 0;
        output.append(bytes.substr(0, std::min(room, bytes.size())));
        if (bytes.size() > room) return fail_code;
        return 0;
    }
    output.append(bytes);
    return 0;
}

int ScriptedRandom::uniform(int lo, int hi) {
    calls.emplace_back(lo, hi);
    if (values.empty()) return lo;
    int v = values.front();
    values.pop_front();
    return std::clamp(v, lo, hi);
}

}  // namespace mb
