// The two record layouts of the data files: the 133-byte message record of
// mess-of-.d8a and the 15-byte settings record of stat.inf.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/real6.h"

namespace mb {

// A day number: the Julian Day Number, whole, held exactly in a double (as
// the files hold it in a 6-byte real).
using DayNumber = double;

namespace kind {
constexpr std::uint8_t kFree = 0;
constexpr std::uint8_t kNonDated = 1;
constexpr std::uint8_t kOneTime = 2;
constexpr std::uint8_t kYearly = 3;
constexpr std::uint8_t kMonthly = 4;
constexpr std::uint8_t kWeekly = 5;
constexpr std::uint8_t kPeriod = 6;  // some number of days
}  // namespace kind

constexpr std::size_t kMessageRecordSize = 133;
constexpr std::size_t kSettingsRecordSize = 15;
constexpr std::size_t kMessageTextMax = 120;

struct MessageRecord {
    std::uint8_t ordinal = 0;
    std::uint8_t weekday = 0;
    DayNumber target = 0;
    std::uint8_t kind = 0;
    std::uint8_t advance = 0;
    std::uint8_t step = 0;
    std::uint8_t first_advance = 0;
    std::uint8_t text_length = 0;
    // All 120 bytes are kept, so that a record read and written back is
    // unchanged beyond the fields that were meant to change.
    std::array<char, kMessageTextMax> text_chars{};

    // Kind 6: ordinal is the low byte and weekday the high byte.
    std::uint16_t period() const { return static_cast<std::uint16_t>(ordinal | (weekday << 8)); }
    void set_period(std::uint16_t days) {
        ordinal = static_cast<std::uint8_t>(days & 0xFF);
        weekday = static_cast<std::uint8_t>(days >> 8);
    }
    // The significant characters (a length above 120 reads as 120).
    std::string text() const;
    // Stores up to 120 characters; the rest of the field is blanked.
    void set_text(std::string_view text);
};

struct SettingsRecord {
    std::int16_t nondated_count = 0;
    std::int16_t onetime_count = 0;
    std::int16_t recurring_count = 0;
    std::int16_t saying_number = 6;
    DayNumber saying_day = 0;
    std::uint8_t sayings_on = 1;
};

using MessageBytes = std::array<std::uint8_t, kMessageRecordSize>;
using SettingsBytes = std::array<std::uint8_t, kSettingsRecordSize>;

// Where the fields of a message record lie: for the codec below alone.
namespace message_layout {
constexpr std::size_t kOrdinal = 0;
constexpr std::size_t kWeekday = 1;
constexpr std::size_t kTarget = 2;  // 6-byte real
constexpr std::size_t kKind = 8;
constexpr std::size_t kAdvance = 9;
constexpr std::size_t kStep = 10;
constexpr std::size_t kFirstAdvance = 11;
constexpr std::size_t kTextLength = 12;
constexpr std::size_t kText = 13;
}  // namespace message_layout

// One record as it lies in a file, decoded field by field on demand: a scan
// passes over every record, and most readers need two or three fields.
class RecordView {
public:
    explicit RecordView(const std::uint8_t* bytes) : bytes_(bytes) {}
    std::uint8_t kind() const { return bytes_[message_layout::kKind]; }
    // The target's six bytes as decode_real6_bits takes them, in one load
    // of eight.
    std::uint64_t target_bits() const {
        static_assert(message_layout::kTarget + 8 <= kMessageRecordSize);
        std::uint64_t bits;
        std::memcpy(&bits, bytes_ + message_layout::kTarget, sizeof bits);
        if constexpr (std::endian::native == std::endian::big) bits = __builtin_bswap64(bits);
        return bits & ((std::uint64_t{1} << 48) - 1);
    }
    DayNumber target() const { return decode_real6_bits(target_bits()); }
    std::uint8_t advance() const { return bytes_[message_layout::kAdvance]; }
    std::uint8_t step() const { return bytes_[message_layout::kStep]; }
    std::uint8_t first_advance() const { return bytes_[message_layout::kFirstAdvance]; }
    std::uint8_t ordinal() const { return bytes_[message_layout::kOrdinal]; }
    std::uint8_t weekday() const { return bytes_[message_layout::kWeekday]; }
    std::uint16_t period() const { return static_cast<std::uint16_t>(ordinal() | (weekday() << 8)); }
    // The significant characters, as MessageRecord::text.
    std::string text() const;
    // The same, in place: valid while the view's bytes are.
    std::string_view text_view() const;
    // The whole record.
    MessageRecord decode() const;

private:
    const std::uint8_t* bytes_;
};

MessageBytes encode_message(const MessageRecord& r);
MessageRecord decode_message(const MessageBytes& b);
SettingsBytes encode_settings(const SettingsRecord& s);
SettingsRecord decode_settings(const SettingsBytes& b);

}  // namespace mb
