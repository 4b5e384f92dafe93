#include "platform/terminal/terminal_session.h"

#include <langinfo.h>
#include <ncursesw/curses.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/terminal/terminal_keys.h"
#include "platform/terminal/terminal_screen.h"
#include "platform/terminal/terminal_timer.h"
#include "platform/video.h"

// Last: its capability macros would clash with names above.
#include <ncursesw/term.h>

namespace {

// Button-event tracking with SGR coordinates.
constexpr char mouseOn[] = "\033[?1002h\033[?1006h";
constexpr char mouseOff[] = "\033[?1006l\033[?1002l";
// Bracketed paste: the terminal marks pasted text (platform/paste.h).
constexpr char pasteMarksOn[] = "\033[?2004h";
constexpr char pasteMarksOff[] = "\033[?2004l";

struct TerminalSession {
    bool started = false;
    bool suspended = false;
    bool ended = false;
    bool mouseReporting = false;
    bool bracketedPaste = false;
    termios userModes;
    // What a signal handler writes to give the terminal back; built at the
    // start so that the handler only calls write().
    char restoreBytes[512];
    size_t restoreLength = 0;
    std::string keptStdout;
};
TerminalSession session;
volatile sig_atomic_t resizeSignalled = 0;
// Set by the handlers, acted on by the input poll (terminalActOnSignals).
volatile sig_atomic_t stopSignalled = 0;
volatile sig_atomic_t continueSignalled = 0;
void (*endAction)() = nullptr;
// A byte for each signal that the input poll must act on: its wait, which
// may have no end, ends even when the signal came just before it began.
int wakePipe[2] = {-1, -1};

// A fault of the editor's own ends it at once, the terminal given back: its
// data cannot be trusted. The same signals sent from outside are requests to
// end like the others below.
constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
// Every other signal whose default would end the process ends the session
// through the end action, which writes what would be lost; so do the
// real-time signals.
constexpr int endSignals[] = {
    SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// Ctrl+C is a key (ISIG is off): a SIGINT sent from outside cannot end the
// editor unasked. A write past the file-size limit or into a closed pipe
// fails instead, and the save says so.
constexpr int ignoredSignals[] = {SIGINT, SIGXFSZ, SIGPIPE};

// Input still waiting when the editor ends is the rest of a paste or keys
// typed ahead, which the shell would run as commands. What keeps arriving
// without a pause of quietMilliseconds is more of the same.
constexpr int quietMilliseconds = 50;
constexpr int64_t discardLimitMilliseconds = 2000;

// Copies a terminfo string without its padding ("$<5>"), which only the
// terminfo output routines understand; returns the new length.
size_t appendWithoutPadding(const char* text, char* out, size_t length, size_t size) {
    if (!text) return length;
    for (const char* p = text; *p; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* end = std::strchr(p, '>');
            if (end) {
                p = end;
                continue;
            }
        }
        if (length + 1 < size) out[length++] = *p;
    }
    return length;
}

void appendRestore(const char* text) {
    session.restoreLength =
        appendWithoutPadding(text, session.restoreBytes, session.restoreLength, sizeof session.restoreBytes);
}

void writeAll(const char* bytes, size_t length) {
    while (length > 0) {
        ssize_t written = write(STDOUT_FILENO, bytes, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes += written;
        length -= static_cast<size_t>(written);
    }
}

void buildRestoreBytes() {
    session.restoreLength = 0;
    if (session.mouseReporting) appendRestore(mouseOff);
    if (session.bracketedPaste) appendRestore(pasteMarksOff);
    appendRestore(terminalCursorStyleReset());
    appendRestore(terminalCapability("sgr0"));
    appendRestore(terminalCapability("cnorm"));
    appendRestore(terminalCapability("rmcup"));
}

// After a crash or a fatal signal: only async-signal-safe calls. The signal,
// raised again with its default action, ends the process once the handler
// returns.
void restoreOnSignal(int signalNumber) {
    signal(signalNumber, SIG_DFL);
    if (session.started && !session.ended) {
        if (!session.suspended) {
            ssize_t written = write(STDOUT_FILENO, session.restoreBytes, session.restoreLength);
            (void)written;
            tcflush(STDIN_FILENO, TCIFLUSH);
        }
        tcsetattr(STDIN_FILENO, TCSANOW, &session.userModes);
        session.ended = true;
    }
    raise(signalNumber);
}

// Async-signal-safe; a full pipe already wakes the poll.
void wakeInputPoll() {
    if (wakePipe[1] < 0) return;
    int saved = errno;
    ssize_t written = write(wakePipe[1], "", 1);
    (void)written;
    errno = saved;
}

void noteResize(int) {
    resizeSignalled = 1;
    wakeInputPoll();
}

// The editor's data may be half changed when a signal arrives, so the end
// action runs later, from the input poll or between two steps of a long
// operation. A second request, or one before the editor has a screen, ends
// the process at once.
void noteEndRequest(int signalNumber) {
    if (consoleEndRequested || !session.started || session.ended) {
        restoreOnSignal(signalNumber);
        return;
    }
    consoleEndRequested = signalNumber;
    wakeInputPoll();
}

// A fault signal raised by the kernel for a fault of the editor's, or by the
// editor itself (abort), is a crash; one sent by another process (kill,
// sigqueue, tgkill) is a request to end.
void noteCrashSignal(int signalNumber, siginfo_t* info, void*) {
    bool fromOutside = info && info->si_code <= 0 && info->si_pid != getpid();
    if (fromOutside) noteEndRequest(signalNumber);
    else restoreOnSignal(signalNumber);
}

void noteStop(int) {
    stopSignalled = 1;
    wakeInputPoll();
}

void noteContinue(int) {
    continueSignalled = 1;
    wakeInputPoll();
}
void ignoreSignal(int) {}  // a handler, not SIG_IGN: the shell escape's children get the default

// Installed before ncurses starts, so that it leaves these signals to us.
void installSignalHandlers() {
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    sigemptyset(&action.sa_mask);
    action.sa_sigaction = noteCrashSignal;
    action.sa_flags = SA_SIGINFO;
    for (int signalNumber : crashSignals) sigaction(signalNumber, &action, nullptr);
    action.sa_flags = 0;  // no SA_RESTART: these end the idle wait
    action.sa_handler = noteEndRequest;
    for (int signalNumber : endSignals) sigaction(signalNumber, &action, nullptr);
    for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
        sigaction(signalNumber, &action, nullptr);
    action.sa_handler = noteResize;
    sigaction(SIGWINCH, &action, nullptr);
    action.sa_handler = noteStop;
    sigaction(SIGTSTP, &action, nullptr);
    action.sa_handler = noteContinue;
    sigaction(SIGCONT, &action, nullptr);
    action.sa_handler = ignoreSignal;
    for (int signalNumber : ignoredSignals) sigaction(signalNumber, &action, nullptr);
}

void runEndAction() {
    void (*action)() = endAction;
    endAction = nullptr;
    if (action) action();
}

// ncursesw draws the code page's glyphs only in a UTF-8 locale; when the
// environment chose none (C, POSIX) take C.UTF-8, as terminals today expect
// UTF-8. A locale of another character set says the terminal uses that one:
// it is kept, and what it cannot show is drawn in ASCII.
void chooseUtf8Locale() {
    const char* chosen = std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
    if (!chosen || std::strcmp(chosen, "C") == 0 || std::strcmp(chosen, "POSIX") == 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

void writeKeptStdout() {
    if (session.keptStdout.empty()) return;
    std::fwrite(session.keptStdout.data(), 1, session.keptStdout.size(), stdout);
    std::fflush(stdout);
    session.keptStdout.clear();
}

// The terminal's modes the editor turns on, and back off.
void writeInputModes(bool on) {
    if (session.mouseReporting) terminalWriteControl(on ? mouseOn : mouseOff);
    if (session.bracketedPaste) terminalWriteControl(on ? pasteMarksOn : pasteMarksOff);
}

void giveTerminalBack() {
    writeInputModes(false);
    terminalWriteControl(terminalCursorStyleReset());
    terminalScreenNormalRendition();
    endwin();
}

bool inputWaiting() {
    int waiting = 0;
    return !biosKeyBufferEmpty() || keyDecoderPending() ||
           (ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting > 0);
}

// Read and dropped while the terminal is still raw, so that nothing of it is
// echoed either.
void discardPendingInput() {
    bool waiting = inputWaiting();
    tcflush(STDIN_FILENO, TCIFLUSH);
    if (!waiting) return;
    int64_t until = monotonicMilliseconds() + discardLimitMilliseconds;
    char bytes[4096];
    pollfd terminal{STDIN_FILENO, POLLIN, 0};
    while (monotonicMilliseconds() < until && poll(&terminal, 1, quietMilliseconds) > 0 &&
           read(STDIN_FILENO, bytes, sizeof bytes) > 0) {
    }
}

void restoreAtExit() {
    if (!session.started || session.ended) return;
    if (!session.suspended) {
        videoFlush();  // the last screen, for terminals without an alternate screen
        discardPendingInput();
        giveTerminalBack();
    }
    tcsetattr(STDIN_FILENO, TCSADRAIN, &session.userModes);
    if (!session.suspended) tcflush(STDIN_FILENO, TCIFLUSH);
    session.ended = true;
    writeKeptStdout();
}

[[noreturn]] void endOnSignal(int signalNumber) {
    runEndAction();
    restoreAtExit();
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
    std::_Exit(128 + signalNumber);
}

// The screen needs a terminal that places the cursor: none when TERM is
// missing or names one that cannot (dumb).
const char* unusableTerminal() {
    const char* type = std::getenv("TERM");
    if (!type || !*type) return "TERM is not set";
    int status = 0;
    if (setupterm(type, STDOUT_FILENO, &status) == OK) {
        bool addressable = terminalCapability("cup") != nullptr;
        del_curterm(cur_term);
        if (!addressable) return "the terminal cannot place the cursor (TERM)";
    }
    return nullptr;
}

bool openTerminal() {
    if (newterm(nullptr, stdout, stdin)) return true;
    // An unknown TERM: most terminals today understand xterm's controls.
    return newterm("xterm", stdout, stdin) != nullptr;
}

}  // namespace

volatile std::sig_atomic_t consoleEndRequested = 0;

const char* terminalCapability(const char* name) {
    char* value = tigetstr(name);
    return value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

void consoleStart() {
    if (session.started || session.ended) return;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fputs("The editor needs a terminal for its input and output.\n", stderr);
        std::exit(1);
    }
    if (const char* reason = unusableTerminal()) {
        std::fprintf(stderr, "KOB-Editor needs a full-screen terminal: %s.\n", reason);
        std::exit(1);
    }
    session.started = true;
    tcgetattr(STDIN_FILENO, &session.userModes);
    chooseUtf8Locale();
    installSignalHandlers();
    if (!openTerminal()) {
        std::fputs("The terminal type is not known (TERM).\n", stderr);
        std::exit(1);
    }
    raw();  // no signals from Ctrl+C, no flow control from Ctrl+S and Ctrl+Q
    noecho();
    nonl();
    typeahead(-1);
    terminalScreenOpen();
    keyDecoderStart(termname());
    terminalLoadKeyStrings();
    session.mouseReporting = terminalCapability("kmous") && !std::getenv("KOB_NOMOUSE");
    mouseDriverSetAvailable(session.mouseReporting);
    writeInputModes(true);
    buildRestoreBytes();
    std::atexit(restoreAtExit);
}

void terminalWriteBytes(const char* bytes, size_t length) { writeAll(bytes, length); }

void terminalWriteControl(const char* text) {
    char bytes[256];
    writeAll(bytes, appendWithoutPadding(text, bytes, 0, sizeof bytes));
}

bool terminalActive() { return session.started && !session.suspended && !session.ended; }

int terminalWakeDescriptor() { return wakePipe[0]; }

void terminalTakeWakes() {
    char bytes[64];
    while (read(wakePipe[0], bytes, sizeof bytes) > 0) {
    }
}

bool terminalTakeResize() {
    if (!resizeSignalled) return false;
    resizeSignalled = 0;
    return true;
}

void terminalHangUp() { endOnSignal(SIGHUP); }

void consoleEndAsRequested() { endOnSignal(consoleEndRequested); }

void terminalActOnSignals() {
    if (consoleEndRequested) endOnSignal(consoleEndRequested);
    if (stopSignalled) {
        stopSignalled = 0;
        consoleSuspend();
        raise(SIGSTOP);
        consoleResume();
        continueSignalled = 0;
    }
    if (continueSignalled && terminalActive()) {
        // Stopped from outside: whatever ran meanwhile may have drawn over us.
        continueSignalled = 0;
        writeInputModes(true);
        terminalScreenResize();
    }
}

void consoleSetEndAction(void (*action)()) { endAction = action; }

void consoleEndSession(const char* message, int status) {
    runEndAction();
    restoreAtExit();
    std::fputs(message, stderr);
    std::exit(status);
}

void consoleSuspend() {
    if (!terminalActive()) return;
    videoFlush();
    giveTerminalBack();
    session.suspended = true;
}

void consoleResume() {
    if (!session.started || session.ended || !session.suspended) return;
    session.suspended = false;
    writeInputModes(true);
    terminalScreenResize();  // the size may have changed meanwhile
    videoFlush();
}

void consoleSetBracketedPaste(bool on) {
    if (on == session.bracketedPaste) return;
    if (terminalActive()) terminalWriteControl(on ? pasteMarksOn : pasteMarksOff);
    session.bracketedPaste = on;
    if (session.started && !session.ended) buildRestoreBytes();
}

void consoleWriteStdout(const char* text) {
    if (terminalActive()) {
        session.keptStdout += text;
        return;
    }
    std::fputs(text, stdout);
    std::fflush(stdout);
}
