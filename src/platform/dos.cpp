// The environment and the command interpreter.
#include "platform/dos.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "platform/console.h"

namespace {

const char* commandInterpreter() {
    for (const char* name : {"COMSPEC", "SHELL"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return "/bin/sh";
}

// While the interpreter has the terminal, Ctrl+C and Ctrl+\ are meant for
// it, not for the editor waiting behind it.
struct IgnoredSignals {
    struct sigaction interrupt, quit;
};

void ignoreTerminalSignals(IgnoredSignals& saved) {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &saved.interrupt);
    sigaction(SIGQUIT, &ignore, &saved.quit);
}

void restoreTerminalSignals(const IgnoredSignals& saved) {
    sigaction(SIGINT, &saved.interrupt, nullptr);
    sigaction(SIGQUIT, &saved.quit, nullptr);
}

int waitForExit(pid_t child) {
    int status;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

}  // namespace

const char* dosGetEnv(const char* name) { return name ? std::getenv(name) : nullptr; }

int dosRunCommand(const char* commandLine) {
    const char* interpreter = commandInterpreter();
    bool interactive = !commandLine || !*commandLine;
    consoleSuspend();
    std::fflush(stdout);
    std::fflush(stderr);
    IgnoredSignals saved;
    ignoreTerminalSignals(saved);
    pid_t child = fork();
    if (child == 0) {
        restoreTerminalSignals(saved);
        if (interactive)
            execlp(interpreter, interpreter, static_cast<char*>(nullptr));
        else
            execlp(interpreter, interpreter, "-c", commandLine, static_cast<char*>(nullptr));
        _exit(127);
    }
    int result = child < 0 ? -1 : waitForExit(child);
    restoreTerminalSignals(saved);
    consoleResume();
    return result;
}
