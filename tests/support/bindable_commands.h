#pragma once
// The rows of the command table that a configuration may bind, in table
// order (ascending codes).
#include <vector>

#include "app/dispatcher.h"

inline const std::vector<const Command*>& bindableCommands() {
    static const std::vector<const Command*> rows = [] {
        std::vector<const Command*> named;
        for (const Command& row : commandTable)
            if (row.name) named.push_back(&row);
        return named;
    }();
    return rows;
}
