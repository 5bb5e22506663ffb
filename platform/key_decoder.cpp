#include "platform/key_decoder.h"

#include <array>
#include <charconv>
#include <vector>

#include "base/cp437.h"

namespace mb {
namespace {

constexpr std::uint8_t kEscByte = 27;
// Longest sequence kept; longer ones are unknown anyway and dropped as they
// stream in, so garbage cannot grow the buffer.
constexpr std::size_t kMaxSequence = 32;

// A key with a Ctrl form on the PC: plain and Ctrl scan codes.
struct NavKey {
    std::uint8_t plain;
    std::uint8_t ctrl;
};
constexpr NavKey kUp{scan::kUp, 141};
constexpr NavKey kDown{scan::kDown, 145};
constexpr NavKey kLeft{scan::kLeft, scan::kCtrlLeft};
constexpr NavKey kRight{scan::kRight, scan::kCtrlRight};
constexpr NavKey kHome{scan::kHome, scan::kCtrlHome};
constexpr NavKey kEnd{scan::kEnd, scan::kCtrlEnd};
constexpr NavKey kPgUp{scan::kPgUp, scan::kCtrlPgUp};
constexpr NavKey kPgDn{scan::kPgDn, scan::kCtrlPgDn};
constexpr NavKey kIns{scan::kIns, 146};
constexpr NavKey kDel{scan::kDel, 147};

// PC scan codes of F1 to F12.
constexpr std::array<std::uint8_t, 12> kFunctionScan = {59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 133, 134};

KeyEvent nav(NavKey k, bool ctrl) { return key_special(ctrl ? k.ctrl : k.plain); }
KeyEvent function_key(int n) { return key_special(kFunctionScan[static_cast<std::size_t>(n - 1)]); }

// What the bytes after an Esc amount to so far.
enum class Parse {
    kMore,         // a sequence, not yet complete
    kKey,          // a complete sequence of a key
    kSwallow,      // a complete sequence of no key we know
    kBroken,       // a sequence cut by its last byte, which is not part of it
    kNotSequence,  // Esc then an ordinary key
};
struct Parsed {
    Parse state;
    KeyEvent key{};
};
Parsed key_of(KeyEvent k) { return {Parse::kKey, k}; }
constexpr Parsed kSwallow{Parse::kSwallow};

// Numeric parameters of a sequence; empty fields are absent (0). Private
// markers (< = > ?) and sub-parameters (:) make the sequence one we do not read.
std::optional<std::vector<int>> parameters(std::string_view p) {
    std::vector<int> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = p.find(';', start);
        std::string_view field = p.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        int value = 0;
        if (!field.empty()) {
            auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
            if (ec != std::errc{} || ptr != field.data() + field.size()) return std::nullopt;
        }
        out.push_back(value);
        if (end == std::string_view::npos) return out;
        start = end + 1;
    }
}

// The modifier parameter (1 + bits: 1 Shift, 2 Alt, 4 Ctrl) asks for Ctrl.
bool ctrl_modifier(int m) { return m >= 2 && ((m - 1) & 4) != 0; }

// CSI parameters final, e.g. "1;5" 'C'.
Parsed csi_key(std::string_view params, char final) {
    auto ps = parameters(params);
    if (!ps) return kSwallow;
    int p1 = (*ps)[0];
    bool ctrl = ps->size() >= 2 && ctrl_modifier((*ps)[1]);
    switch (final) {
        case 'A': return key_of(nav(kUp, ctrl));
        case 'B': return key_of(nav(kDown, ctrl));
        case 'C': return key_of(nav(kRight, ctrl));
        case 'D': return key_of(nav(kLeft, ctrl));
        case 'H': return key_of(nav(kHome, ctrl));
        case 'F': return key_of(nav(kEnd, ctrl));
        case 'a': return key_of(nav(kUp, false));  // rxvt Shift forms
        case 'b': return key_of(nav(kDown, false));
        case 'c': return key_of(nav(kRight, false));
        case 'd': return key_of(nav(kLeft, false));
        case 'P': case 'Q': case 'R': case 'S': return key_of(function_key(final - 'P' + 1));
        case 'Z': return key_of(key_special(scan::kTab));  // Shift+Tab, as the PC gives it
        case '~': case '^': case '@': case '$': break;
        default: return kSwallow;
    }
    // VT220 editing keys and function keys by number; rxvt puts Ctrl in the
    // final byte (^, or @ with Shift) and Shift as $.
    if (final == '^' || final == '@') ctrl = true;
    if (final == '$') ctrl = false;
    switch (p1) {
        case 1: case 7: return key_of(nav(kHome, ctrl));
        case 2: return key_of(nav(kIns, ctrl));
        case 3: return key_of(nav(kDel, ctrl));
        case 4: case 8: return key_of(nav(kEnd, ctrl));
        case 5: return key_of(nav(kPgUp, ctrl));
        case 6: return key_of(nav(kPgDn, ctrl));
        case 11: case 12: case 13: case 14: case 15: return key_of(function_key(p1 - 10));
        case 17: case 18: case 19: case 20: case 21: return key_of(function_key(p1 - 11));
        case 23: case 24: return key_of(function_key(p1 - 12));
        default: return kSwallow;
    }
}

// SS3 parameters final: cursor keys in application mode, F1-F4, the keypad.
Parsed ss3_key(std::string_view params, char final) {
    auto ps = parameters(params);
    if (!ps) return kSwallow;
    bool ctrl = !params.empty() && ctrl_modifier(ps->back());
    switch (final) {
        case 'A': return key_of(nav(kUp, ctrl));
        case 'B': return key_of(nav(kDown, ctrl));
        case 'C': return key_of(nav(kRight, ctrl));
        case 'D': return key_of(nav(kLeft, ctrl));
        case 'H': return key_of(nav(kHome, ctrl));
        case 'F': return key_of(nav(kEnd, ctrl));
        case 'a': return key_of(nav(kUp, true));  // rxvt Ctrl forms
        case 'b': return key_of(nav(kDown, true));
        case 'c': return key_of(nav(kRight, true));
        case 'd': return key_of(nav(kLeft, true));
        case 'M': return key_of(key_enter());
        case 'P': case 'Q': case 'R': case 'S': return key_of(function_key(final - 'P' + 1));
        default: break;
    }
    // The keypad in application mode gives the characters of its keys, with
    // top-row scan codes so that a digit never reads as an arrow.
    static constexpr std::string_view kKeypadFinals = "pqrstuvwxyjklmnoX";
    static constexpr std::string_view kKeypadChars = "0123456789*+,-./=";
    if (auto i = kKeypadFinals.find(final); i != std::string_view::npos) return key_of(key_char(kKeypadChars[i]));
    return kSwallow;
}

bool parameter_byte(std::uint8_t c) { return c >= 0x30 && c <= 0x3F; }
// '$' ends rxvt's Shift sequences although ECMA-48 makes it an intermediate.
bool intermediate_byte(std::uint8_t c) { return c >= 0x20 && c <= 0x2F && c != '$'; }
bool final_byte(std::uint8_t c) { return (c >= 0x40 && c <= 0x7E) || c == '$'; }

// s begins with Esc and has at least two bytes; only its last byte is new.
Parsed parse_escape(std::string_view s) {
    auto at = [&s](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::size_t last = s.size() - 1;
    if (s[1] == '[') {
        if (s.size() == 2) return {Parse::kMore};
        if (s[2] == '[') {  // Linux console F1-F5: Esc [ [ A to E
            if (s.size() == 3) return {Parse::kMore};
            if (at(3) >= 'A' && at(3) <= 'E') return key_of(function_key(at(3) - 'A' + 1));
            return at(3) >= 0x20 && at(3) < 0x7F ? kSwallow : Parsed{Parse::kBroken};
        }
        // An X10 mouse report, from a terminal left in mouse mode: three bytes
        // of button, column and row follow, each 32 or more. Read as keys they
        // would be letters that run commands.
        if (s[2] == 'M') {
            if (s.size() > 3 && at(last) < 0x20) return {Parse::kBroken};
            return s.size() < 6 ? Parsed{Parse::kMore} : kSwallow;
        }
        std::size_t intermediates = 0;
        for (std::size_t i = 2; i < last; ++i)
            if (intermediate_byte(at(i))) ++intermediates;
        std::uint8_t c = at(last);
        if (parameter_byte(c) || intermediate_byte(c)) return {Parse::kMore};
        if (!final_byte(c)) return {Parse::kBroken};
        if (intermediates != 0) return kSwallow;
        return csi_key(s.substr(2, last - 2), static_cast<char>(c));
    }
    if (s[1] == 'O') {
        if (s.size() == 2) return {Parse::kMore};
        std::uint8_t c = at(last);
        if ((c >= '0' && c <= '9') || c == ';') return {Parse::kMore};
        if (c >= 0x40 && c <= 0x7E) return ss3_key(s.substr(2, last - 2), static_cast<char>(c));
        return {Parse::kBroken};
    }
    return {Parse::kNotSequence};
}

// The PC key of a control or ASCII byte; nullopt for bytes that give none.
std::optional<KeyEvent> key_of_byte(std::uint8_t b) {
    switch (b) {
        case 0: return std::nullopt;  // Ctrl+Space: nothing MBELL reads
        case 8: case 127: return key_backspace();
        case 9: return key_tab();
        case 10: case 13: return key_enter();
        case 28: return KeyEvent{28, scan_code_of_char('\\')};
        case 29: return KeyEvent{29, scan_code_of_char(']')};
        case 30: return KeyEvent{30, scan_code_of_char('6')};
        case 31: return KeyEvent{31, scan_code_of_char('-')};
        default: break;
    }
    if (b < 27) return KeyEvent{b, scan_code_of_char(static_cast<std::uint8_t>('a' + b - 1))};  // Ctrl+letter
    if (b < 127) return key_char(static_cast<char>(b));
    return std::nullopt;
}

// Length of a UTF-8 character from its first byte; 0 for bytes that cannot
// begin one (continuations, overlong leads C0/C1, beyond U+10FFFF).
std::size_t utf8_length(std::uint8_t b) {
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 0;
}

// Whether b may follow the lead byte as the second byte (no overlong forms,
// no surrogates, nothing beyond U+10FFFF).
bool utf8_second_ok(std::uint8_t lead, std::uint8_t b) {
    if (lead == 0xE0) return b >= 0xA0 && b <= 0xBF;
    if (lead == 0xED) return b >= 0x80 && b <= 0x9F;
    if (lead == 0xF0) return b >= 0x90 && b <= 0xBF;
    if (lead == 0xF4) return b >= 0x80 && b <= 0x8F;
    return b >= 0x80 && b <= 0xBF;
}

// The CP437 code of a character above ASCII; nullopt when it has none. Codes
// below 128 are left to the byte itself: a typed ♪ must not read as Enter.
std::optional<std::uint8_t> cp437_code_of(char32_t cp) {
    for (int code = 128; code < 256; ++code)
        if (cp437_to_unicode(static_cast<std::uint8_t>(code)) == cp) return static_cast<std::uint8_t>(code);
    return std::nullopt;
}

}  // namespace

KeyDecoder::KeyDecoder(int esc_timeout_ms) : timeout_ms_(esc_timeout_ms) {}

bool KeyDecoder::add_sequence(std::string_view bytes, KeyEvent key) {
    if (bytes.size() < 2 || bytes.size() > kMaxSequence || bytes[0] != '\x1b') return false;
    added_.insert_or_assign(std::string(bytes), key);
    return true;
}

void KeyDecoder::feed(std::string_view bytes, std::int64_t now_ms) {
    for (char c : bytes) {
        expire(now_ms);
        last_byte_ms_ = now_ms;
        byte(static_cast<std::uint8_t>(c));
    }
}

void KeyDecoder::expire(std::int64_t now_ms) {
    if (auto d = deadline(); d && now_ms >= *d) settle();
}

std::optional<std::int64_t> KeyDecoder::deadline() const {
    if (pending_.empty() && !discarding_) return std::nullopt;
    return last_byte_ms_ + timeout_ms_;
}

KeyEvent KeyDecoder::take() {
    KeyEvent k = keys_.front();
    keys_.pop_front();
    return k;
}

void KeyDecoder::clear() {
    keys_.clear();
    pending_.clear();
    utf8_length_ = 0;
    discarding_ = false;
}

void KeyDecoder::byte(std::uint8_t b) {
    if (discarding_) {
        if (parameter_byte(b) || intermediate_byte(b)) return;
        discarding_ = false;
        if (final_byte(b)) return;
    }
    if (pending_.empty()) {
        plain_byte(b);
    } else if (utf8_length_ != 0) {
        utf8_byte(b);
    } else {
        escape_byte(b);
    }
}

void KeyDecoder::plain_byte(std::uint8_t b) {
    if (b == kEscByte) {
        pending_.push_back('\x1b');
    } else if (b >= 0x80) {
        utf8_length_ = utf8_length(b);
        if (utf8_length_ != 0) pending_.push_back(static_cast<char>(b));  // else a stray byte, dropped
    } else if (auto k = key_of_byte(b)) {
        keys_.push_back(*k);
    }
}

void KeyDecoder::utf8_byte(std::uint8_t b) {
    auto lead = static_cast<std::uint8_t>(pending_[0]);
    bool ok = pending_.size() == 1 ? utf8_second_ok(lead, b) : (b >= 0x80 && b <= 0xBF);
    if (!ok) {  // a cut character is dropped; the byte starts afresh
        pending_.clear();
        utf8_length_ = 0;
        byte(b);
        return;
    }
    pending_.push_back(static_cast<char>(b));
    if (pending_.size() < utf8_length_) return;
    char32_t cp = lead & (0x7F >> utf8_length_);
    for (std::size_t i = 1; i < pending_.size(); ++i) cp = (cp << 6) | (static_cast<std::uint8_t>(pending_[i]) & 0x3F);
    if (auto code = cp437_code_of(cp)) keys_.push_back(KeyEvent{*code, 0});
    pending_.clear();
    utf8_length_ = 0;
}

bool KeyDecoder::is_prefix_of_added(std::string_view s) const {
    auto it = added_.lower_bound(s);
    return it != added_.end() && it->first.size() > s.size() && std::string_view(it->first).substr(0, s.size()) == s;
}

void KeyDecoder::escape_byte(std::uint8_t b) {
    pending_.push_back(static_cast<char>(b));
    if (auto it = added_.find(pending_); it != added_.end() && !is_prefix_of_added(pending_)) {
        keys_.push_back(it->second);
        pending_.clear();
        return;
    }
    Parsed p = parse_escape(pending_);
    switch (p.state) {
        case Parse::kMore:
            if (pending_.size() >= kMaxSequence) {
                pending_.clear();
                discarding_ = true;
            }
            return;
        case Parse::kKey:
            keys_.push_back(p.key);
            pending_.clear();
            return;
        case Parse::kSwallow:
            pending_.clear();
            return;
        case Parse::kBroken:
            // The sequence so far is dropped; the byte that cut it counts.
            pending_.clear();
            byte(b);
            return;
        case Parse::kNotSequence:
            if (is_prefix_of_added(pending_)) return;
            settle();
            return;
    }
}

// Decides incomplete input with no more bytes to come.
void KeyDecoder::settle() {
    discarding_ = false;
    std::string bytes;
    bytes.swap(pending_);
    bool utf8 = utf8_length_ != 0;
    utf8_length_ = 0;
    if (bytes.empty() || utf8) return;  // a cut UTF-8 character is dropped
    if (auto it = added_.find(bytes); it != added_.end()) {
        keys_.push_back(it->second);
        return;
    }
    // An Esc with at most one byte after it, or one that began no sequence, is
    // the Esc key and that byte; a longer cut-off sequence is dropped.
    if (bytes.size() <= 2 || parse_escape(bytes).state == Parse::kNotSequence) {
        keys_.push_back(key_esc());
        refeed(std::string_view(bytes).substr(1));
    }
}

void KeyDecoder::refeed(std::string_view bytes) {
    for (char c : bytes) byte(static_cast<std::uint8_t>(c));
}

}  // namespace mb
