#pragma once
// Helpers for the file dialog tests: what a grid holds, the drives setting,
// and an order of entries that makes every partition of the sort lopsided.
#include <numeric>
#include <string>
#include <vector>

#include "config/settings.h"
#include "ui/file_dialogs.h"

namespace filedialogs {

inline std::vector<std::string> entries(const ItemGrid& grid) {
    std::vector<std::string> names;
    int stride = grid.entrySize ? grid.entrySize : grid.itemWidth + 1;
    for (int i = 0; i < grid.count; ++i) names.emplace_back(grid.items + i * stride);
    return names;
}

// The drives setting, as the configuration file would leave it.
inline void useDrives(const std::vector<std::string>& drives) {
    static std::vector<DriveEntry> kept;
    kept.assign(drives.size(), DriveEntry{});
    for (size_t i = 0; i < drives.size(); ++i) drives[i].copy(kept[i].text, sizeof kept[i].text - 1);
    driveEntries = kept.data();
    driveCount = static_cast<int32_t>(kept.size());
}

// rank[p]: the place in sorted order of the entry at position p, chosen so
// that the middle entry of each range the sort partitions is the largest left
// in it. A sort that works on the left part first then keeps one range per
// entry waiting; sorting the smaller part first keeps it at two.
inline std::vector<int> middleIsLargestOrder(int n) {
    std::vector<int> at(static_cast<size_t>(n));  // which entry stands at each position
    std::iota(at.begin(), at.end(), 0);
    std::vector<int> rank(static_cast<size_t>(n));
    for (int hi = n - 1; hi >= 1; --hi) {
        int m = hi / 2;
        rank[static_cast<size_t>(at[static_cast<size_t>(m)])] = hi;
        at[static_cast<size_t>(m)] = at[static_cast<size_t>(hi)];  // the pivot travels to the end
    }
    rank[static_cast<size_t>(at[0])] = 0;
    return rank;
}

// Three characters whose byte order is the order of the numbers (0..46655).
inline std::string base36(int n) {
    const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    return {digits[n / 1296 % 36], digits[n / 36 % 36], digits[n % 36]};
}

}  // namespace filedialogs
