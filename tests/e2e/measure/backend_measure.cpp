// Measures the terminal backend through the probe: the CPU it uses idling in
// its key loop, and the bytes it sends for one changed cell.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "e2e/support/pty_terminal.h"

namespace {

// CPU time the process has used, in seconds (the scheduler's nanosecond count).
double cpuSeconds(pid_t pid) {
    // Only the first field of schedstat is read, the time spent on the CPU. If the file cannot be
    // opened, the extraction fails and the result is 0.
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    long long nanoseconds = 0;
    schedstat >> nanoseconds;
    return static_cast<double>(nanoseconds) / 1e9;
}

std::string visible(const std::string& bytes) {
    std::string out;
    // Taken as unsigned, so that a byte from 0x80 up is not negative: it passes the range test
    // below and prints as two hex digits.
    for (unsigned char c : bytes) {
        char hex[8];
        if (c == 0x1b) out += "\\e";
        else if (c < 0x20 || c >= 0x7f) {
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else out += static_cast<char>(c);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 10;
    PtyTerminal terminal;
    if (!terminal.start({KOB_BACKEND_PROBE}) || !terminal.waitForText("no key yet") || !terminal.waitForQuiet(300)) {
        std::fprintf(stderr, "the probe did not come up\n");
        return 1;
    }

    double before = cpuSeconds(terminal.pid());
    auto start = std::chrono::steady_clock::now();
    // The quiet time asked for is one second longer than the limit (11000 against 10000 ms for the
    // default 10), so silence alone cannot end the wait early.
    terminal.waitForQuiet(idleSeconds * 1000 + 1000, idleSeconds * 1000);  // the probe idles, its output is drained
    // The share is worked out from the time that really passed, not from the argument.
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double used = cpuSeconds(terminal.pid()) - before;
    std::printf("idle: %.4f s CPU in %.1f s = %.3f %%\n", used, seconds, 100.0 * used / seconds);

    const int changes = 20;
    size_t total = 0;
    std::string sample;
    for (int i = 0; i < changes; ++i) {
        terminal.takeOutput();
        // The probe's cell starts at '0' and steps once per '#', wrapping after '9': change 0
        // expects "1", change 9 expects "0".
        std::string expected(1, static_cast<char>('0' + (i + 1) % 10));
        terminal.send("#");
        terminal.waitFor([&] { return terminal.cell(70, 23).text == expected; });
        // The cell can be right before the last bytes have come, so the count is taken once the
        // output has settled.
        terminal.waitForQuiet(100);
        std::string output = terminal.takeOutput();
        total += output.size();
        if (i == 0) sample = output;
    }
    std::printf("one changed cell: %.1f bytes on average over %d changes; e.g. \"%s\"\n",
                static_cast<double>(total) / changes, changes, visible(sample).c_str());

    terminal.takeOutput();
    terminal.send("a");
    terminal.waitForText("ch=61");
    terminal.waitForQuiet(100);
    std::printf("one key shown (9 rows of the probe's log move): %zu bytes\n", terminal.takeOutput().size());
    // Ctrl+Q, on which the probe leaves its key loop.
    terminal.send("\x11");
    int status = 0;
    terminal.waitForExit(&status);
    return 0;
}
