#pragma once
// Temporary directories for tests, all under one directory per test process
// that goes away when the process ends, so that runs do not fill /tmp (a
// crowded directory slows every case-insensitive name lookup in it).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace scratch {

// "/tmp/k<pid>/": a name that is a valid 8.3 name too. Only the process that
// made it removes it: a child that exits (a death test's) leaves it to the
// tests after it.
inline const std::string& root() {
    static const pid_t owner = getpid();
    static const std::string path = [] {
        std::string dir = "/tmp/k" + std::to_string(owner % 10000000) + "/";
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
        std::filesystem::create_directory(dir, ignored);
        std::atexit([] {
            std::error_code ignoredAtExit;
            if (getpid() == owner) std::filesystem::remove_all(root(), ignoredAtExit);
        });
        return dir;
    }();
    return path;
}

// A new directory named prefix followed by six random characters, with a
// trailing "/"; empty when it cannot be made.
inline std::string makeDir(const std::string& prefix) {
    std::string pattern = root() + prefix + "XXXXXX";
    if (!mkdtemp(pattern.data())) return std::string();
    return pattern + "/";
}

}  // namespace scratch
