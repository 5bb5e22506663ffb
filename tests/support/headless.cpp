/*
 * Plays the terminal, clock, printer and random source from values a test sets beforehand. Timed
 * keys depend on the clock's elapsed_ms: once due they join the ordinary key queue, and a blocking
 * read may move the clock forward to reach the next one. When no key is left, the read throws
 * instead of waiting.
 */
#include "support/headless.h"

#include <algorithm>

#include "base/day_number.h"

namespace mb {

void HeadlessTerminal::release_timed_keys() {
    // Looks only at the front, so timed keys must be queued in order of time.
    while (!timed_keys.empty() && clock && timed_keys.front().at_ms <= clock->elapsed_ms) {
        keys.push_back(timed_keys.front().key);
        timed_keys.pop_front();
    }
}

KeyEvent HeadlessTerminal::read_key(const ScreenBuffer& screen) {
    present(screen);
    if (on_wait) on_wait(screen);
    // Comes before a key is taken: with after_keys at 3 the fourth read throws, even if keys
    // remain.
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

bool FakeClock::set_date(int month, int day, int year) {
    if (!allow_set || !is_valid_date(month, day, year)) return false;
    date = civil_date(year, month, day);
    return true;
}

int RecordingPrinter::write(std::string_view bytes) {
    if (fail_code != 0) {
        // With fail_after 10 and 8 bytes stored, a write of 5 keeps 2 and returns fail_code; a
        // write of exactly 2 still succeeds.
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
