// The console of the mbpath program: plain lines on a stream, with the
// control characters of the lines shown as text, so that a line copied from
// AUTOEXEC.BAT cannot retitle the window or clear the screen.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "autoexec/autoexec.h"

namespace mbpath {

// `text` as a terminal may show it: control characters in caret notation
// (ESC is ^[, DEL ^?), other bytes that are not printable characters of the
// terminal's charset as M- and the notation of the byte less 128, as
// `cat -v` shows them. With `utf8`, valid UTF-8 of printable characters
// stays as it is; otherwise bytes from 160 on (Latin-1 letters) do.
std::string visible_text(std::string_view text, bool utf8);

class StreamConsole : public Console {
  public:
    // `can_clear`: the stream is a terminal that takes the clear-screen
    // sequence; else redirected output holds nothing but the lines.
    StreamConsole(std::FILE* out, bool can_clear, bool utf8)
        : out_(out), can_clear_(can_clear), utf8_(utf8) {}
    void clear_screen() override;
    void line(const std::string& text) override;

  private:
    std::FILE* out_;
    bool can_clear_;
    bool utf8_;
};

}  // namespace mbpath
