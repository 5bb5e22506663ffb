// The floor of a full-screen program, the yardstick of mbell's first
// screen: into raw mode and the alternate screen, one write of a whole
// 80 x 25 screen (each row placed and coloured), one key read, the terminal
// restored. Its own ncursesw-free minimum of start-up and output.
#include <termios.h>
#include <unistd.h>

#include <string>

int main() {
    termios saved{};
    if (::tcgetattr(0, &saved) != 0) return 1;
    termios raw = saved;
    ::cfmakeraw(&raw);
    ::tcsetattr(0, TCSANOW, &raw);
    std::string screen = "\x1b[?1049h\x1b[H";
    for (int row = 1; row <= 25; ++row) {
        screen += "\x1b[" + std::to_string(row) + ";1H\x1b[37;44m";
        screen += std::string(row == 25 ? 79 : 80, 'x');  // the last cell would scroll
    }
    screen += "\x1b[0m";
    if (::write(1, screen.data(), screen.size()) != static_cast<ssize_t>(screen.size())) return 1;
    char key = 0;
    if (::read(0, &key, 1) != 1) return 1;
    const char restore[] = "\x1b[?1049l";
    if (::write(1, restore, sizeof restore - 1) < 0) return 1;
    ::tcsetattr(0, TCSANOW, &saved);
    return 0;
}
