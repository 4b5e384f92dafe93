/*
 * Starts a program on a pseudo-terminal and plays the terminal's part for it, with libvterm
 * interpreting the output. Everything read from the master goes through pump, which keeps the raw
 * bytes and feeds the emulator; the emulator's callbacks then update the cached cursor, screen and
 * mouse properties. The waits drive pump, so the readers of screen and properties see nothing new
 * until a wait has run. start comes before sending and waiting, and the parent keeps both ends of
 * the pty open.
 */
#include "e2e/support/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstring>

extern char** environ;

namespace {

// The steady clock keeps deadlines right when the system time is changed.
int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// U+20AC, for example, takes the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Inherited variables come first, less the names that settings mention, so no name appears both
// inherited and set. A name without "=" therefore just drops out.
std::vector<std::string> childEnvironment(const std::vector<std::string>& settings) {
    std::vector<std::string> result;
    auto nameOf = [](const std::string& s) { return s.substr(0, s.find('=')); };
    auto overridden = [&](const std::string& name) {
        // Inherited LINES and COLUMNS would describe the test runner's terminal, not this pty's
        // size.
        if (name == "TERM" || name == "LINES" || name == "COLUMNS" || name == "KOB_NOMOUSE") return true;
        for (const std::string& s : settings)
            if (nameOf(s) == name) return true;
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!overridden(nameOf(*e))) result.push_back(*e);
    bool termGiven = false;
    // A bare "TERM" counts as given too, so the child then gets no TERM at all.
    for (const std::string& s : settings) termGiven |= nameOf(s) == "TERM";
    if (!termGiven) result.push_back("TERM=xterm-256color");
    for (const std::string& s : settings)
        if (s.find('=') != std::string::npos) result.push_back(s);
    return result;
}

// Continues after short writes and retries when interrupted or when the descriptor is full; any
// other error drops the rest without a report.
void writeAll(int fd, const char* bytes, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, bytes, length);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return;
        }
        bytes += n;
        length -= static_cast<size_t>(n);
    }
}

}  // namespace

struct PtyTerminalCallbacks {
    static int settermprop(VTermProp prop, VTermValue* value, void* user) {
        auto* t = static_cast<PtyTerminal*>(user);
        switch (prop) {
        case VTERM_PROP_CURSORVISIBLE: t->cursorVisible_ = value->boolean; break;
        case VTERM_PROP_CURSORBLINK: t->cursorBlink_ = value->boolean; break;
        case VTERM_PROP_CURSORSHAPE: t->cursorShape_ = value->number; break;
        case VTERM_PROP_ALTSCREEN: t->altScreen_ = value->boolean; break;
        case VTERM_PROP_MOUSE: t->mouseMode_ = value->number; break;
        default: break;
        }
        return 1;
    }
    // Carries the emulator's answers to terminal queries back to the program as input, as a real
    // terminal would. After hangUp there is no master to write to.
    static void output(const char* bytes, size_t length, void* user) {
        auto* t = static_cast<PtyTerminal*>(user);
        if (t->master_ >= 0) writeAll(t->master_, bytes, length);
    }
};

PtyTerminal::PtyTerminal(int rows, int columns) : rows_(rows), columns_(columns) {
    vterm_ = vterm_new(rows, columns);
    vterm_set_utf8(vterm_, 1);
    vterm_output_set_callback(vterm_, PtyTerminalCallbacks::output, this);
    screen_ = vterm_obtain_screen(vterm_);
    // libvterm keeps the pointer, so the table must outlive the constructor. Instances can share
    // it because each passes itself as the user pointer.
    static VTermScreenCallbacks callbacks{};
    callbacks.settermprop = PtyTerminalCallbacks::settermprop;
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    // Without this libvterm refuses the switch to the alternate screen, and altScreen_ would stay
    // false.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
}

PtyTerminal::~PtyTerminal() {
    // A child already reaped must not be signalled: its pid may belong to another process by now.
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    vterm_free(vterm_);
}

bool PtyTerminal::start(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(columns_);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return false;
    // A copy of the master left in the child would keep the pty alive after hangUp closes this
    // one.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    std::vector<std::string> env = childEnvironment(environment);
    // Both arrays point into the strings of argv and env, which must stay unchanged until execve.
    // They are built before the fork, leaving the child little to do.
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        // Only a session leader without a controlling terminal can acquire one, so setsid has to
        // precede TIOCSCTTY.
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        rlimit noCore{0, 0};  // crash tests leave no core files behind
        setrlimit(RLIMIT_CORE, &noCore);
        dup2(slave_, 0);
        dup2(slave_, 1);
        dup2(slave_, 2);
        // If the slave is itself one of descriptors 0 to 2, closing it would take away a standard
        // stream.
        if (slave_ > 2) close(slave_);
        execve(args[0], args.data(), envp.data());
        // Reached when execve fails. _exit skips the exit handlers and stdio buffers copied from
        // the test process.
        _exit(127);
    }
    // The test keeps the slave open: the pty outlives the program, so that
    // its modes and its last output can still be read after the exit.
    return true;
}

void PtyTerminal::send(const std::string& bytes) { writeAll(master_, bytes.data(), bytes.size()); }

void PtyTerminal::resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    vterm_set_size(vterm_, rows, columns);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    // The kernel sends SIGWINCH to the foreground process group when the size changes; the
    // emulator already has the new size when the redraw comes.
    ioctl(master_, TIOCSWINSZ, &size);
}

void PtyTerminal::signal(int signalNumber) {
    if (pid_ > 0 && !exited_) kill(pid_, signalNumber);
}

void PtyTerminal::hangUp() {
    if (master_ >= 0) close(master_);
    // poll ignores a negative descriptor, so later pumps just time out and return false.
    master_ = -1;
}

bool PtyTerminal::pump(int timeoutMs) {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, timeoutMs) <= 0 || !(fd.revents & POLLIN)) return false;
    char buffer[65536];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    bytesReceived_ += static_cast<size_t>(n);
    output_.append(buffer, static_cast<size_t>(n));
    vterm_input_write(vterm_, buffer, static_cast<size_t>(n));
    return true;
}

bool PtyTerminal::waitFor(const std::function<bool()>& condition, int timeoutMs) {
    int64_t deadline = nowMs() + timeoutMs;
    for (;;) {
        // Takes in all pending output first, so the condition judges the latest screen; it is
        // tested at least once, even with a timeout of 0.
        while (pump(0)) {
        }
        if (condition()) return true;
        int64_t left = deadline - nowMs();
        if (left <= 0) return false;
        // Sleeps at most 20 ms, because a condition such as the program's exit can come true
        // without any output.
        pump(static_cast<int>(left < 20 ? left : 20));
    }
}

bool PtyTerminal::waitForText(const std::string& text, int timeoutMs) {
    return waitFor([&] { return shows(text); }, timeoutMs);
}

bool PtyTerminal::waitForQuiet(int quietMs, int timeoutMs) {
    int64_t deadline = nowMs() + timeoutMs;
    // The silence is counted from the call at the earliest, so even an idle program costs the full
    // quietMs.
    int64_t lastOutput = nowMs();
    while (nowMs() < deadline) {
        if (pump(10))
            lastOutput = nowMs();
        else if (nowMs() - lastOutput >= quietMs)
            return true;
    }
    return false;
}

bool PtyTerminal::waitForExit(int* status, int timeoutMs) {
    bool ended = waitFor(
        [&] {
            // waitpid reports an ended child just once; exited_ and status_ keep the result for
            // later calls and for the destructor.
            if (!exited_ && waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
            return exited_;
        },
        timeoutMs);
    // Output written just before the exit may still be in the pty.
    while (pump(0)) {
    }
    if (ended && status) *status = status_;
    return ended;
}

std::string PtyTerminal::rowText(int row) const {
    std::string text;
    // The length in bytes up to the last non-blank cell: "a", blank, "é", blank gives 5 bytes of
    // text and a keep of 4.
    size_t keep = 0;
    for (int column = 0; column < columns_; ++column) {
        TerminalCell c = cell(column, row);
        text += c.text.empty() ? " " : c.text;
        if (!c.text.empty() && c.text != " ") keep = text.size();
    }
    text.resize(keep);
    return text;
}

std::string PtyTerminal::screenText() const {
    std::string text;
    for (int row = 0; row < rows_; ++row) text += rowText(row) + "\n";
    return text;
}

// Searches row by row, so text that wraps onto the next row is not found.
bool PtyTerminal::shows(const std::string& text) const {
    for (int row = 0; row < rows_; ++row)
        if (rowText(row).find(text) != std::string::npos) return true;
    return false;
}

TerminalCell PtyTerminal::cell(int column, int row) const {
    VTermScreenCell c;
    VTermPos pos{row, column};
    TerminalCell result{"", -1, -1, false, false, false};
    if (!vterm_screen_get_cell(screen_, pos, &c)) return result;
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i) appendUtf8(result.text, c.chars[i]);
    auto index = [](const VTermColor& colour, bool isDefault) {
        // RGB colours have no palette index and give -1 as well, just like the default.
        if (isDefault || !VTERM_COLOR_IS_INDEXED(&colour)) return -1;
        return static_cast<int>(colour.indexed.idx);
    };
    result.foreground = index(c.fg, VTERM_COLOR_IS_DEFAULT_FG(&c.fg));
    result.background = index(c.bg, VTERM_COLOR_IS_DEFAULT_BG(&c.bg));
    result.bold = c.attrs.bold;
    result.blink = c.attrs.blink;
    result.reverse = c.attrs.reverse;
    return result;
}

int PtyTerminal::cursorColumn() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
    return pos.col;
}

int PtyTerminal::cursorRow() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
    return pos.row;
}

// The swap leaves output_ empty for the next call; bytesReceived_ keeps counting the total.
std::string PtyTerminal::takeOutput() {
    std::string output;
    output.swap(output_);
    return output;
}

termios PtyTerminal::modes() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
}
