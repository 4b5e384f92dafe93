#pragma once
// Drives, the current directory of each drive, and DOS paths resolved to
// host paths.
#include <string>
#include <vector>

struct DosLocation {
    int drive;                       // 1 = A:
    std::vector<std::string> parts;  // host names below the drive's root
};

// The host directory a drive's root is; false when the drive has none.
bool dosDriveRoot(int drive, std::string& root);
// Each component matched against the host directory; components that do
// not exist yet are kept in lower case, or as given (asGiven, or with the
// long-name services). False for a drive that is not ready, ".." above the
// root, a new name DOS refuses, or a path too long.
bool resolveDosPath(const char* dosPath, DosLocation& location, bool asGiven = false);
bool hostPathOf(const DosLocation& location, std::string& hostPath);
bool resolveHostPath(const char* dosPath, std::string& hostPath, bool asGiven = false);
