#pragma once
// A program in a pseudo-terminal, its output fed into a terminal emulator
// (libvterm) so that tests read the screen back cell by cell.
#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct VTerm;
struct VTermScreen;

struct TerminalCell {
    std::string text;  // UTF-8, "" for a cell nothing was written to
    int foreground;    // palette index, -1 for the terminal's default
    int background;
    bool bold, blink, reverse;
};

class PtyTerminal {
public:
    explicit PtyTerminal(int rows = 25, int columns = 80);
    ~PtyTerminal();
    PtyTerminal(const PtyTerminal&) = delete;
    PtyTerminal& operator=(const PtyTerminal&) = delete;

    // Runs the program with TERM=xterm-256color (unless a TERM is given) and
    // the NAME=VALUE settings given added to the environment (a setting
    // "NAME" alone removes NAME).
    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {});
    void send(const std::string& bytes);
    void resize(int rows, int columns);
    void signal(int signalNumber);
    // Closes the master side, as a terminal window that is closed does: the
    // program's terminal hangs up. Nothing more can be sent or read.
    void hangUp();

    // Each wait feeds the program's output to the emulator until the
    // condition holds or the time is up; false when the time is up.
    bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000);
    bool waitForText(const std::string& text, int timeoutMs = 10000);
    // No output for quietMs.
    bool waitForQuiet(int quietMs = 150, int timeoutMs = 10000);
    // The wait status (as waitpid reports it) once the program has ended.
    bool waitForExit(int* status, int timeoutMs = 10000);

    std::string rowText(int row) const;  // UTF-8, trailing blanks removed
    std::string screenText() const;      // the rows, one per line
    bool shows(const std::string& text) const;
    TerminalCell cell(int column, int row) const;
    int rows() const { return rows_; }
    int columns() const { return columns_; }

    int cursorColumn() const;
    int cursorRow() const;
    bool cursorVisible() const { return cursorVisible_; }
    int cursorShape() const { return cursorShape_; }  // VTERM_PROP_CURSORSHAPE_*
    bool cursorBlinks() const { return cursorBlink_; }
    bool altScreen() const { return altScreen_; }
    int mouseMode() const { return mouseMode_; }  // VTERM_PROP_MOUSE_*
    // The terminal's modes (the pty's termios) as the program left them.
    termios modes() const;
    size_t bytesReceived() const { return bytesReceived_; }
    // The bytes received since the last call.
    std::string takeOutput();
    pid_t pid() const { return pid_; }

private:
    bool pump(int timeoutMs);  // true when output arrived

    int rows_, columns_;
    int master_ = -1, slave_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = 0;
    VTerm* vterm_ = nullptr;
    VTermScreen* screen_ = nullptr;
    size_t bytesReceived_ = 0;
    std::string output_;
    bool cursorVisible_ = true;
    int cursorShape_ = 1;
    bool cursorBlink_ = true;
    bool altScreen_ = false;
    int mouseMode_ = 0;
    friend struct PtyTerminalCallbacks;
};

// A character of the screen as UTF-8 (the screen's characters all lie below U+10000).
inline std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}
