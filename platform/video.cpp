/*
 * Turns the cell buffer into text: to_utf8 takes the CP437 bytes of each row from row_chars and
 * trims them before converting, leaving out attributes and cursor.
 */
#include "platform/video.h"

#include "base/cp437.h"

namespace mb {

std::string ScreenBuffer::row_chars(int row) const {
    std::string out;
    out.reserve(kCols);
    for (int col = 1; col <= kCols; ++col) out.push_back(static_cast<char>(at(row, col).ch));
    return out;
}

std::string ScreenBuffer::to_utf8() const {
    std::string out;
    for (int row = 1; row <= kRows; ++row) {
        std::string line = row_chars(row);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += cp437_to_utf8(line);
        out += '\n';
    }
    return out;
}

}  // namespace mb
