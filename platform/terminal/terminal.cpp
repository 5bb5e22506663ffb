// Placeholder until the ncursesw backend lands.
#include "platform/terminal/terminal.h"

#include <unistd.h>

#include <cstdio>

namespace mb {
namespace {

class LineTerminal : public Terminal {
public:
    void write_line(std::string_view cp437) override { std::printf("%.*s\n", int(cp437.size()), cp437.data()); }
    void begin_full_screen() override { full_ = true; }
    void end_full_screen() override { full_ = false; }
    bool in_full_screen() const override { return full_; }
    KeyEvent read_key(const ScreenBuffer&) override {
        char c = 27;
        if (::read(0, &c, 1) != 1) c = 27;
        return KeyEvent{static_cast<std::uint8_t>(c), 0};
    }
    bool key_waiting(const ScreenBuffer&) override { return false; }
    void present(const ScreenBuffer&) override {}
    void discard_typeahead() override {}
    bool colour() const override { return true; }

private:
    bool full_ = false;
};

}  // namespace

std::unique_ptr<Terminal> make_terminal() { return std::make_unique<LineTerminal>(); }

}  // namespace mb
