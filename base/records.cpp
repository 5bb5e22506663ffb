/*
 * Packs message and settings records into fixed arrays of 133 and 15 bytes and unpacks them again,
 * with 16-bit numbers low byte first and day numbers as 6-byte reals. Encoding writes each field
 * at its own offset. A message is decoded by laying a RecordView over the bytes and copying its
 * fields out, so the result doesn't depend on the buffer.
 */
#include "base/records.h"

#include <algorithm>
#include <cstring>

#include "base/real6.h"

namespace mb {
namespace {

namespace at = message_layout;

void put_real6(std::uint8_t* out, double v) {
    Real6Bytes r = encode_real6(v);
    std::copy(r.begin(), r.end(), out);
}

double get_real6(const std::uint8_t* in) {
    Real6Bytes r;
    std::copy(in, in + 6, r.begin());
    return decode_real6(r);
}

// Low byte first whatever the machine's own order: 300 is stored as 2C 01, and -2, which is 0xFFFE
// unsigned, as FE FF.
void put_i16(std::uint8_t* out, std::int16_t v) {
    auto u = static_cast<std::uint16_t>(v);
    out[0] = static_cast<std::uint8_t>(u & 0xFF);
    out[1] = static_cast<std::uint8_t>(u >> 8);
}

std::int16_t get_i16(const std::uint8_t* in) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(in[0] | (in[1] << 8)));
}

}  // namespace

std::string MessageRecord::text() const {
    std::size_t n = std::min<std::size_t>(text_length, kMessageTextMax);
    return std::string(text_chars.data(), n);
}

// The blanks go in before the copy, so a shorter text leaves nothing of an older one behind it.
// For the same reason `text` must not point into this record's text_chars.
void MessageRecord::set_text(std::string_view text) {
    std::size_t n = std::min(text.size(), kMessageTextMax);
    text_chars.fill(' ');
    std::copy_n(text.data(), n, text_chars.begin());
    text_length = static_cast<std::uint8_t>(n);
}

MessageBytes encode_message(const MessageRecord& r) {
    MessageBytes b{};
    b[at::kOrdinal] = r.ordinal;
    b[at::kWeekday] = r.weekday;
    put_real6(&b[at::kTarget], r.target);
    b[at::kKind] = r.kind;
    b[at::kAdvance] = r.advance;
    b[at::kStep] = r.step;
    b[at::kFirstAdvance] = r.first_advance;
    b[at::kTextLength] = r.text_length;
    std::memcpy(&b[at::kText], r.text_chars.data(), kMessageTextMax);
    return b;
}

MessageRecord decode_message(const MessageBytes& b) { return RecordView(b.data()).decode(); }

std::string RecordView::text() const { return std::string(text_view()); }

std::string_view RecordView::text_view() const {
    const std::size_t n = std::min<std::size_t>(bytes_[at::kTextLength], kMessageTextMax);
    return std::string_view(reinterpret_cast<const char*>(bytes_ + at::kText), n);
}

MessageRecord RecordView::decode() const {
    MessageRecord r;
    r.ordinal = ordinal();
    r.weekday = weekday();
    r.target = target();
    r.kind = kind();
    r.advance = advance();
    r.step = step();
    r.first_advance = first_advance();
    // The raw length byte, not clamped: a stored 200 is still 200 when encoded again, while text()
    // gives 120 characters.
    r.text_length = bytes_[at::kTextLength];
    std::memcpy(r.text_chars.data(), bytes_ + at::kText, kMessageTextMax);
    return r;
}

SettingsBytes encode_settings(const SettingsRecord& s) {
    SettingsBytes b{};
    put_i16(&b[0], s.nondated_count);
    put_i16(&b[2], s.onetime_count);
    put_i16(&b[4], s.recurring_count);
    put_i16(&b[6], s.saying_number);
    put_real6(&b[8], s.saying_day);
    // The four 16-bit numbers take bytes 0 to 7 and the real 8 to 13, so this is the last of the
    // 15 bytes.
    b[14] = s.sayings_on;
    return b;
}

SettingsRecord decode_settings(const SettingsBytes& b) {
    SettingsRecord s;
    s.nondated_count = get_i16(&b[0]);
    s.onetime_count = get_i16(&b[2]);
    s.recurring_count = get_i16(&b[4]);
    s.saying_number = get_i16(&b[6]);
    s.saying_day = get_real6(&b[8]);
    s.sayings_on = b[14];
    return s;
}

}  // namespace mb
