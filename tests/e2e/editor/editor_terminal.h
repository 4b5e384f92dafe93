#pragma once
// The real kob in a pty with a configuration of the test's own.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/support/pty_terminal.h"
#include "support/scratch_dir.h"

namespace e2e {

inline std::string makeTempDir() { return scratch::makeDir("kobe2e"); }

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The layout settings and frame characters most tests want.
inline const char* const screenSettings =
    "menuON = 1\nstatusON = 1\nborderON = 1\n"
    "topLeftCorner = 0xC9\ntopRightCorner = 0xBB\ntopBorder = 0xCD\nsideBorder = 0xBA\n"
    "ConfExit = 4 0x2D\n";

// Starts kob in dir with EPATH=dir, where dir holds e_config.dat, and the
// NAME=VALUE settings given.
inline bool startKob(PtyTerminal& terminal, const std::string& dir, const std::string& config,
                     std::vector<std::string> arguments = {}, std::vector<std::string> environment = {}) {
    writeFile(dir + "e_config.dat", config);
    std::string script = "cd '" + dir + "' && exec \"$0\" \"$@\"";
    std::vector<std::string> argv = {"/bin/sh", "-c", script, KOB_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    environment.push_back("EPATH=" + dir);
    return terminal.start(argv, environment);
}

}  // namespace e2e
