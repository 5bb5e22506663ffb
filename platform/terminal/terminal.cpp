// The real terminal. Before full-screen mode: plain UTF-8 lines on stdout,
// and keys read with the terminal in raw mode for the moment of the read.
// In full-screen mode the 80 x 25 buffer is shown where place_screen puts
// it (24 rows of it in a window of 24, centred in a larger one), only the
// cells that changed: by our own frame writer on the terminals whose
// description it matches, else by ncursesw. Curses sets the terminal up and
// never reads input: the bytes are read from
// fd 0 with poll and turned into PC keys by the key decoder. Resizes arrive
// through a self-pipe polled beside fd 0, and a fatal signal restores the
// terminal before the program dies. Where the terminal cannot go on, it
// throws SessionEnded and leaves the shut-down to the program.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "base/cp437.h"
#include "platform/key_decoder.h"
#include "platform/render_plan.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminfo.h"

namespace mb {
namespace {

// What the signal handlers restore. Written only while no signal can need
// it (before the flag that enables it is set).
namespace restore {
volatile std::sig_atomic_t tty_raw = 0;      // put `tty_mode` back
volatile std::sig_atomic_t full_screen = 0;  // write `sequence`, put `screen_mode` back
termios tty_mode{};
// The modes of the terminal curses draws on (stdout) before it took them;
// stdin need not be that terminal (mbell < file).
termios screen_mode{};
char sequence[256];
std::size_t sequence_length = 0;
int resize_pipe[2] = {-1, -1};

void on_fatal_signal(int signo) {
    if (full_screen != 0) {
        if (::write(STDOUT_FILENO, sequence, sequence_length) < 0) {
        }
        ::tcsetattr(STDOUT_FILENO, TCSANOW, &screen_mode);
    }
    if (tty_raw != 0) ::tcsetattr(STDIN_FILENO, TCSANOW, &tty_mode);
    // The handler was installed with SA_RESETHAND: the signal, raised again,
    // ends the program as it would have without us.
    ::raise(signo);
}

void on_resize(int) {
    int saved = errno;
    if (::write(resize_pipe[1], "r", 1) < 0) {
    }
    errno = saved;
}
}  // namespace restore

constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT};

// A dead terminal reads as Esc, which ends every key loop; a program that
// still asks after this many is not ending, and goes as on a hang-up.
constexpr int kEndOfInputKeys = 100;

// How often a too-small terminal is measured again without a resize signal.
constexpr int kSizeRecheckMs = 1000;

std::int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int esc_timeout_ms() {
    // ESCDELAY is curses' own setting for the same wait.
    if (const char* s = std::getenv("ESCDELAY")) {
        char* end = nullptr;
        long v = std::strtol(s, &end, 10);
        if (end != s && *end == '\0' && v >= 1 && v <= 10000) return static_cast<int>(v);
    }
    return KeyDecoder::kDefaultEscTimeoutMs;
}

bool utf8_ctype() { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; }

// Box drawing and the PC's symbols need a UTF-8 character type for curses.
void use_utf8_ctype() {
    std::setlocale(LC_CTYPE, "");
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
        if (utf8_ctype()) return;
        std::setlocale(LC_CTYPE, name);
    }
}

// A standard descriptor that came closed (mbell <&-) would be handed to the
// next file opened: the resize pipe would be read as the keyboard, with no
// key that ends the wait. /dev/null stands in: no keys, nothing shown.
void open_closed_standard_descriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open gives the lowest free descriptor, which is fd itself.
        int null_fd = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (null_fd >= 0 && null_fd != fd) {
            ::dup2(null_fd, fd);
            ::close(null_fd);
        }
    }
}

// The capability, without its padding (without_padding).
void append_capability(std::string& out, const char* name) {
    const char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return;
    out += without_padding(s);
}

// All of `bytes` to `fd`, through interruptions and short writes; a
// terminal that has gone away takes nothing more.
void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

enum class Wait { kNothing, kInput, kResized, kClosed };

class CursesTerminal final : public Terminal {
public:
    CursesTerminal();
    ~CursesTerminal() override;
    CursesTerminal(const CursesTerminal&) = delete;
    CursesTerminal& operator=(const CursesTerminal&) = delete;

    void write_line(std::string_view cp437, std::uint8_t attribute) override;
    void begin_full_screen() override;
    void end_full_screen() override;
    bool in_full_screen() const override { return full_; }
    KeyEvent read_key(const ScreenBuffer& screen) override;
    bool key_waiting(const ScreenBuffer& screen) override;
    void present(const ScreenBuffer& screen) override;
    void discard_typeahead() override;
    bool colour() const override { return colours_ >= 8; }
    void bell() override;
    void require_full_screen() override;

private:
    // Raw input for the length of one read, when curses does not hold the
    // terminal in raw mode already.
    class RawInput {
    public:
        explicit RawInput(CursesTerminal& t);
        ~RawInput();
        RawInput(const RawInput&) = delete;
        RawInput& operator=(const RawInput&) = delete;

    private:
        CursesTerminal& t_;
        bool set_ = false;
    };

    Wait wait_for_input(int timeout_ms);
    KeyEvent end_of_input();
    void open_screen();
    void wait_until_big_enough();
    void apply_resize();
    void draw(const ScreenBuffer& screen);
    void put_cell(int index, Cell cell);
    void write_frame(const ScreenBuffer& screen);
    void hand_back_to_curses();
    short colour_pair(int fg, int bg);

    bool is_tty_ = false;
    bool can_address_ = true;  // false: $TERM cannot move the cursor (dumb)
    // Frames written by ansi_frame rather than by curses' refresh.
    bool ecma48_ = false;
    AnsiTerminal ansi_;
    AnsiPen pen_;
    std::string cursor_visible_seq_;
    std::string cursor_invisible_seq_;
    termios saved_mode_{};  // the terminal as the program found it
    KeyDecoder decoder_;
    int end_of_input_keys_ = 0;
    int colours_ = 0;
    StyleCapabilities styles_;
    // Written on leaving when the terminal has no alternate screen (the Linux
    // console, vt100): there the picture would stay under the shell's prompt.
    std::string clear_on_leaving_;

    SCREEN* screen_ = nullptr;
    bool full_ = false;
    bool resize_pending_ = false;
    int rows_ = 0;
    int cols_ = 0;
    ScreenBuffer shown_;
    bool shown_valid_ = false;  // false: repaint everything
    Placement place_;           // where shown_ lies in the window
    int cursor_state_ = -1;     // what curs_set was last given
    short pairs_[16][8] = {};
    short next_pair_ = 1;
};

CursesTerminal::RawInput::RawInput(CursesTerminal& t) : t_(t) {
    if (t_.full_ || !t_.is_tty_) return;
    termios raw = t_.saved_mode_;
    ::cfmakeraw(&raw);
    raw.c_oflag = t_.saved_mode_.c_oflag;  // keep output as it was: nothing is drawn raw
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    restore::tty_raw = 1;
    set_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
}

CursesTerminal::RawInput::~RawInput() {
    if (!set_) return;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &t_.saved_mode_);
    restore::tty_raw = 0;
}

CursesTerminal::CursesTerminal() : decoder_(esc_timeout_ms()) {
    open_closed_standard_descriptors();
    is_tty_ = ::isatty(STDIN_FILENO) == 1 && ::tcgetattr(STDIN_FILENO, &saved_mode_) == 0;
    restore::tty_mode = saved_mode_;

    TerminfoFacts facts = read_terminfo();
    colours_ = facts.colours;
    styles_ = facts.styles;
    can_address_ = !facts.found || facts.moves_cursor;  // without a description, vt100 is tried
    for (const auto& [bytes, key] : facts.keys) decoder_.add_sequence(bytes, key);
    ecma48_ = facts.ecma48 && std::getenv("MBELL_CURSES_FRAMES") == nullptr;
    ansi_ = facts.ansi;
    cursor_visible_seq_ = facts.cnorm;
    cursor_invisible_seq_ = facts.civis;

    // Ours before curses looks: it installs its own only where it finds the
    // default, and a signal ignored at start (nohup) stays ignored.
    struct sigaction fatal {};
    fatal.sa_handler = restore::on_fatal_signal;
    fatal.sa_flags = SA_RESETHAND;
    sigemptyset(&fatal.sa_mask);
    for (int s : kFatalSignals) {
        struct sigaction old {};
        if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) ::sigaction(s, &fatal, nullptr);
    }
    if (::pipe2(restore::resize_pipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        struct sigaction resize {};
        resize.sa_handler = restore::on_resize;
        resize.sa_flags = SA_RESTART;
        sigemptyset(&resize.sa_mask);
        ::sigaction(SIGWINCH, &resize, nullptr);
    }
}

CursesTerminal::~CursesTerminal() {
    end_full_screen();
    if (screen_ != nullptr) delscreen(screen_);
}

void CursesTerminal::write_line(std::string_view cp437, std::uint8_t attribute) {
    std::string line = cp437_to_utf8(cp437);
    // In its colours on a colour terminal only: a file or a pipe gets the
    // plain text, and the line ends in the terminal's own colours.
    if (colours_ >= 8 && ::isatty(STDOUT_FILENO) == 1) {
        std::string style = style_sequence(styles_, terminal_style(attribute, colours_));
        if (!style.empty()) line = style + line + styles_.sgr0;
    }
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// The full screen cannot be drawn: say why and end the session, before any
// of it is written.
[[noreturn]] void refuse_full_screen(const std::string& why) {
    std::fflush(stdout);
    std::fprintf(stderr, "mbell: %s\n", why.c_str());
    throw SessionEnded(1);
}

std::string cannot_use_terminal() {
    const char* term = std::getenv("TERM");
    return std::string("cannot use the terminal \"") + (term ? term : "") + "\" for the full screen";
}

void CursesTerminal::require_full_screen() {
    // Drawn into a file or a pipe, the screen would be escape sequences that
    // nobody sees, on a terminal left echoing typed keys.
    if (::isatty(STDOUT_FILENO) != 1 || ::tcgetattr(STDOUT_FILENO, &restore::screen_mode) != 0)
        refuse_full_screen("the full screen needs a terminal, and standard output is not one");
    if (!can_address_) refuse_full_screen(cannot_use_terminal());
}

void CursesTerminal::open_screen() {
    require_full_screen();
    const std::string cannot = cannot_use_terminal();
    use_utf8_ctype();
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) screen_ = newterm("vt100", stdout, stdin);
    if (screen_ == nullptr) refuse_full_screen(cannot);
    set_term(screen_);
    raw();
    noecho();
    nonl();
    keypad(stdscr, FALSE);
    intrflush(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    typeahead(-1);  // we read the input; curses must not cut a refresh short on it
    colours_ = 0;
    if (has_colors() && start_color() == OK && COLORS >= 8) colours_ = COLORS;
    if (ansi_.colours != colours_) ecma48_ = false;  // curses sees the terminal otherwise

    std::string seq;
    append_capability(seq, "sgr0");
    append_capability(seq, "cnorm");
    append_capability(seq, "rmcup");
    std::string alternate;
    append_capability(alternate, "rmcup");
    if (alternate.empty()) append_capability(clear_on_leaving_, "clear");
    seq += clear_on_leaving_;
    restore::sequence_length = std::min(seq.size(), sizeof restore::sequence);
    std::memcpy(restore::sequence, seq.data(), restore::sequence_length);
}

void CursesTerminal::begin_full_screen() {
    if (full_) return;
    std::fflush(stdout);
    if (screen_ == nullptr) {
        open_screen();
    } else {
        reset_prog_mode();
        clearok(curscr, TRUE);
    }
    restore::tty_raw = is_tty_ ? 1 : 0;
    restore::full_screen = 1;
    full_ = true;
    shown_valid_ = false;
    cursor_state_ = -1;
    rows_ = LINES;
    cols_ = COLS;
    resize_pending_ = true;  // read the real size at the first draw
}

void CursesTerminal::end_full_screen() {
    if (!full_) return;
    hand_back_to_curses();
    curs_set(1);
    endwin();
    if (!clear_on_leaving_.empty()) std::fwrite(clear_on_leaving_.data(), 1, clear_on_leaving_.size(), stdout);
    if (is_tty_) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode_);
    restore::full_screen = 0;
    restore::tty_raw = 0;
    full_ = false;
    std::fflush(stdout);
}

void CursesTerminal::bell() {
    if (full_) {
        beep();
    } else {
        std::fputc('\a', stdout);
        std::fflush(stdout);
    }
}

Wait CursesTerminal::wait_for_input(int timeout_ms) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {restore::resize_pipe[0], POLLIN, 0}};
    nfds_t count = restore::resize_pipe[0] >= 0 ? 2 : 1;
    if (::poll(fds, count, timeout_ms) <= 0) return Wait::kNothing;
    if (count == 2 && (fds[1].revents & POLLIN) != 0) {
        char buf[64];
        while (::read(restore::resize_pipe[0], buf, sizeof buf) > 0) {
        }
        resize_pending_ = true;
        return Wait::kResized;
    }
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) return Wait::kNothing;
    char buf[256];
    ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n > 0) {
        decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n)), now_ms());
        return Wait::kInput;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return Wait::kNothing;
    return Wait::kClosed;
}

KeyEvent CursesTerminal::end_of_input() {
    if (++end_of_input_keys_ > kEndOfInputKeys) throw SessionEnded(128 + SIGHUP);
    return key_esc();
}

KeyEvent CursesTerminal::read_key(const ScreenBuffer& screen) {
    present(screen);
    RawInput raw(*this);
    for (;;) {
        decoder_.expire(now_ms());
        if (decoder_.has_key()) {
            end_of_input_keys_ = 0;
            return decoder_.take();
        }
        int timeout = -1;
        if (auto d = decoder_.deadline()) timeout = static_cast<int>(std::max<std::int64_t>(0, *d - now_ms()));
        switch (wait_for_input(timeout)) {
            case Wait::kClosed: return end_of_input();
            case Wait::kResized: present(screen); break;
            case Wait::kInput: case Wait::kNothing: break;
        }
    }
}

bool CursesTerminal::key_waiting(const ScreenBuffer& screen) {
    present(screen);
    if (decoder_.has_key()) return true;
    RawInput raw(*this);
    for (;;) {
        Wait w = wait_for_input(0);
        if (w == Wait::kClosed) return true;  // the read that follows sees the end
        if (w == Wait::kResized) present(screen);
        if (w == Wait::kNothing) break;
    }
    decoder_.expire(now_ms());
    return decoder_.has_key();
}

void CursesTerminal::discard_typeahead() {
    if (is_tty_) {
        ::tcflush(STDIN_FILENO, TCIFLUSH);
        RawInput raw(*this);
        while (wait_for_input(0) == Wait::kInput) {
        }
    }
    decoder_.clear();
}

void CursesTerminal::present(const ScreenBuffer& screen) {
    if (!full_) return;
    wait_until_big_enough();
    draw(screen);
}

void CursesTerminal::apply_resize() {
    resize_pending_ = false;
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rows_ = ws.ws_row;
        cols_ = ws.ws_col;
        if (rows_ != LINES || cols_ != COLS) resizeterm(rows_, cols_);
    }
    clear();
    shown_valid_ = false;
}

// While the terminal is smaller than the screen it shows what it needs and
// waits. Keys typed meanwhile are dropped, since nobody could see where they
// would go; only Esc and Ctrl-C are heard, and end the session, so that a
// window that cannot grow is no trap.
void CursesTerminal::wait_until_big_enough() {
    for (;;) {
        if (resize_pending_) apply_resize();
        if (window_fits(rows_, cols_)) return;
        hand_back_to_curses();
        erase();
        attrset(A_NORMAL);
        const std::string lines[] = {
            "Mindbell needs a window of " + std::to_string(kCols) + " x " + std::to_string(kMinRows) + ".",
            "This one is " + std::to_string(cols_) + " x " + std::to_string(rows_) + ".",
            "Please make it larger, or press Esc to leave Mindbell.",
        };
        for (int i = 0; i < 3 && i < rows_; ++i) mvaddnstr(i, 0, lines[i].c_str(), cols_);
        curs_set(0);
        cursor_state_ = 0;
        refresh();
        shown_valid_ = false;
        // Also look again now and then, should a resize signal be missed; a
        // lone Esc is settled when its wait runs out.
        int timeout = kSizeRecheckMs;
        if (auto d = decoder_.deadline())
            timeout = static_cast<int>(std::clamp<std::int64_t>(*d - now_ms(), 0, kSizeRecheckMs));
        Wait w = wait_for_input(timeout);
        if (w == Wait::kNothing && !decoder_.deadline()) resize_pending_ = true;
        if (w == Wait::kClosed) throw SessionEnded(128 + SIGHUP);
        decoder_.expire(now_ms());
        while (decoder_.has_key()) {
            const KeyEvent k = decoder_.take();
            if (k.ch == 27 || k.ch == 3) throw SessionEnded(k.ch == 27 ? 0 : 128 + SIGINT);
        }
    }
}

// Everything curses believes of the terminal is stale after frames of our
// own: its style, its cursor, what the cells hold. It starts from a cleared
// screen in the plain style.
void CursesTerminal::hand_back_to_curses() {
    if (!ecma48_ || !pen_.style_known) return;
    write_all(STDOUT_FILENO, "\x1b[m");
    pen_ = AnsiPen{};
    clearok(curscr, TRUE);
}

void CursesTerminal::write_frame(const ScreenBuffer& screen) {
    std::string out;
    // The screen's rows move (another row left out): everything again.
    if (place_ != ansi_.place) shown_valid_ = false;
    ansi_.place = place_;
    ansi_.rows = rows_;
    ansi_.cols = cols_;
    out += ansi_frame(shown_valid_ ? &shown_ : nullptr, screen, ansi_, pen_);
    const int visible = screen.cursor_visible ? 1 : 0;
    if (visible != cursor_state_) {
        out += visible != 0 ? cursor_visible_seq_ : cursor_invisible_seq_;
        cursor_state_ = visible;
    }
    write_all(STDOUT_FILENO, out);
    shown_ = screen;
    shown_valid_ = true;
}

void CursesTerminal::draw(const ScreenBuffer& screen) {
    const Placement place = place_screen(screen, rows_, cols_);
    if (ecma48_) {
        place_ = place;
        write_frame(screen);
        return;
    }
    if (place != place_) {
        place_ = place;
        shown_valid_ = false;
    }
    if (!shown_valid_) {
        // The window around the screen on the screen's background.
        if (colours_ >= 8) {
            const TerminalStyle blank = terminal_style(0x07, colours_);
            bkgdset(static_cast<chtype>(COLOR_PAIR(colour_pair(blank.fg, blank.bg))) | ' ');
        }
        erase();
        for (int i = 0; i < kRows * kCols; ++i) put_cell(i, screen.cells[static_cast<std::size_t>(i)]);
    } else {
        for (int i : changed_cells(shown_, screen)) put_cell(i, screen.cells[static_cast<std::size_t>(i)]);
    }
    shown_ = screen;
    shown_valid_ = true;
    int visible = screen.cursor_visible ? 1 : 0;
    if (visible != cursor_state_) {
        curs_set(visible);
        cursor_state_ = visible;
    }
    int row = std::clamp(screen.cursor_row, 1, kRows);
    if (row == place_.dropped) row += row == 1 ? 1 : -1;
    move(place_.terminal_row(row), place_.left + std::clamp(screen.cursor_col, 1, kCols) - 1);
    refresh();
}

void CursesTerminal::put_cell(int index, Cell cell) {
    TerminalStyle style = terminal_style(cell.attr, colours_);
    attr_t attrs = A_NORMAL;
    if (style.bold) attrs |= A_BOLD;
    if (style.blink) attrs |= A_BLINK;
    if (style.reverse) attrs |= A_REVERSE;
    short pair = style.fg >= 0 ? colour_pair(style.fg, style.bg) : 0;
    wchar_t text[2] = {static_cast<wchar_t>(cp437_to_unicode(cell.ch)), L'\0'};
    cchar_t cc{};
    setcchar(&cc, text, attrs, pair, nullptr);
    // The bottom right cell cannot move the cursor on and reports so; it is
    // drawn all the same.
    const int row = place_.terminal_row(index / kCols + 1);
    if (row >= 0) mvadd_wch(row, place_.left + index % kCols, &cc);
}

// Pairs are made as colours are first used; MBELL uses few, so even a
// terminal with 64 pairs has enough.
short CursesTerminal::colour_pair(int fg, int bg) {
    short& p = pairs_[fg & 15][bg & 7];
    if (p == 0 && next_pair_ < COLOR_PAIRS && init_pair(next_pair_, static_cast<short>(fg), static_cast<short>(bg)) == OK)
        p = next_pair_++;
    return p;
}

}  // namespace

std::unique_ptr<Terminal> make_terminal() { return std::make_unique<CursesTerminal>(); }

}  // namespace mb
