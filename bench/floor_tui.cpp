// The floor of a full-screen program, the yardstick of mbell's first
// screen: into raw mode and the alternate screen, one write of a whole
// 80 x 25 screen (each row placed and coloured), one key read, the terminal
// restored. Plain libc, so that its start-up is the least a program's is.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main() {
    termios saved{};
    if (::tcgetattr(0, &saved) != 0) return 1;
    termios raw = saved;
    ::cfmakeraw(&raw);
    ::tcsetattr(0, TCSANOW, &raw);
    char screen[4096];
    int n = std::snprintf(screen, sizeof screen, "\x1b[?1049h\x1b[H");
    for (int row = 1; row <= 25; ++row) {
        n += std::snprintf(screen + n, sizeof screen - static_cast<std::size_t>(n), "\x1b[%d;1H\x1b[37;44m", row);
        const int cells = row == 25 ? 79 : 80;  // the last cell would scroll
        std::memset(screen + n, 'x', static_cast<std::size_t>(cells));
        n += cells;
    }
    n += std::snprintf(screen + n, sizeof screen - static_cast<std::size_t>(n), "\x1b[0m");
    if (::write(1, screen, static_cast<std::size_t>(n)) != n) return 1;
    char key = 0;
    if (::read(0, &key, 1) != 1) return 1;
    const char restore[] = "\x1b[?1049l";
    if (::write(1, restore, sizeof restore - 1) < 0) return 1;
    ::tcsetattr(0, TCSANOW, &saved);
    return 0;
}
