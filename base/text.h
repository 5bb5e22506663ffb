// The shared text helpers: trimming, centring's rounding, decimal numbers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mb {

// Leading blanks removed; a text of only blanks keeps one blank.
std::string trim_left(std::string_view text);
// Trailing blanks removed; a text of only blanks becomes empty.
std::string trim_right(std::string_view text);
// trim_left, trim_right, then a-z to upper case.
std::string trim_upper(std::string_view text);
std::string upper_ascii(std::string_view text);

// a / b rounded to the nearest whole number, halves away from zero.
long round_div(long a, long b);

// "A number": optional leading blanks, at most one '+' or '-', then decimal
// digits to the end of the text, within signed 16 bits. Anything else,
// the empty text included, is not a number.
std::optional<int> parse_number(std::string_view text);

// The text with each byte that `escaped` picks, and every "%", written as
// %XX (two upper-case hex digits), so that it fits in one field of a line.
std::string percent_escape(std::string_view text, bool (*escaped)(unsigned char byte));
// 0 to 15 for a hex digit of either case, else -1.
int hex_value(char c);
// The reverse of percent_escape; empty when a "%" is not followed by two hex digits.
std::optional<std::string> percent_unescape(std::string_view text);

// Decimal without leading zeros or blanks.
std::string decimal(long value);
// Right-aligned in `width` columns (wider numbers are not cut).
std::string decimal_right(long value, int width);

}  // namespace mb
