// Terminal input bytes to PC key events. Pure and single-threaded: the time
// each byte arrived is passed in (milliseconds on any steady clock), so a lone
// Esc is told from the start of a key sequence without sleeping, and tests
// feed bytes one at a time. The terminal backend reads the bytes and owns the
// clock.
//
// Sequences understood without help: the xterm/VT220 CSI and SS3 forms of
// arrows, Home, End, PgUp, PgDn, Ins, Del and F1-F12 with their modifier
// parameter (Ctrl gives the PC's Ctrl form; Shift and Alt are ignored), the
// rxvt forms (CSI n ^ for Ctrl, CSI n $ and CSI a-d for Shift, SS3 a-d for
// Ctrl arrows), the Linux console's F1-F5 and the keypad in application mode.
// Further sequences (terminfo key strings) can be added at run time. Anything
// else that looks like a sequence, mouse reports included, is swallowed whole:
// no byte of it becomes a key.
//
// An Esc followed by something that cannot continue a sequence (a letter, a
// second Esc) is the Esc key followed by that key, as curses reads it; so Esc
// typed ahead of another key is never lost, and Alt+key reads as Esc, key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keys.h"

namespace mb {

class KeyDecoder {
public:
    // How long an incomplete sequence waits for its next byte before it is
    // settled: a lone Esc then is the Esc key; a cut-off sequence is dropped.
    static constexpr int kDefaultEscTimeoutMs = 100;

    explicit KeyDecoder(int esc_timeout_ms = kDefaultEscTimeoutMs);

    // Adds a key sequence (a terminfo key string), which then takes precedence
    // over the built-in reading of the same bytes. Only sequences of two or more
    // bytes that begin with Esc are taken; others give false.
    bool add_sequence(std::string_view bytes, KeyEvent key);

    // Bytes that arrived at now_ms. Input left incomplete longer than the
    // timeout before these bytes is settled first.
    void feed(std::string_view bytes, std::int64_t now_ms);
    // Settles incomplete input whose wait has run out by now_ms.
    void expire(std::int64_t now_ms);
    // The time at which the incomplete input will be settled; none when no
    // input is incomplete.
    std::optional<std::int64_t> deadline() const;

    bool has_key() const { return !keys_.empty(); }
    std::size_t keys_ready() const { return keys_.size(); }
    // The oldest decoded key. Precondition: has_key().
    KeyEvent take();
    // Forgets decoded keys and incomplete input (type-ahead discarded).
    void clear();

private:
    void byte(std::uint8_t b);
    void plain_byte(std::uint8_t b);
    void escape_byte(std::uint8_t b);
    void utf8_byte(std::uint8_t b);
    void settle();
    void refeed(std::string_view bytes);
    bool is_prefix_of_added(std::string_view s) const;

    int timeout_ms_;
    std::string pending_;          // an incomplete Esc sequence or UTF-8 character
    std::size_t utf8_length_ = 0;  // bytes the pending UTF-8 character needs
    bool discarding_ = false;      // inside an over-long sequence, dropping bytes
    std::int64_t last_byte_ms_ = 0;
    std::map<std::string, KeyEvent, std::less<>> added_;
    std::deque<KeyEvent> keys_;
};

}  // namespace mb
