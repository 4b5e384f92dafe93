/*
 * Hands tests the shipped e_config.dat as plain text, without going through the editor's own
 * parser, so that their checks do not rest on it. Both readers build on configDirectory, and
 * bindingLines keeps those of configLines' lines whose first word is a name in commandTable.
 */
#include "support/shipped_config.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "app/dispatcher.h"
#include "support/scratch_dir.h"
#include "vocabulary/commands.h"

namespace shipped {

std::string configDirectory() { return std::string(KOB_SOURCE_DIR) + "/config/"; }

std::string configDirectoryWith(const std::string& lines) {
    std::string dir = scratch::makeDir("kobconfig");
    std::ifstream in(configDirectory() + "e_config.dat", std::ios::binary);
    std::ofstream out(dir + "e_config.dat", std::ios::binary);
    out << in.rdbuf() << lines;
    chmod(dir.c_str(), 0755);  // tests that drop their privileges read it too
    return dir;
}

std::vector<std::string> configLines() {
    std::ifstream in(configDirectory() + "e_config.dat");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<BindingLine> bindingLines() {
    std::vector<BindingLine> result;
    for (const std::string& line : configLines()) {
        // Cuts at the first blank, "=" or "!", so "curUp = 0 72 ! Up" gives "curUp".
        std::string name = line.substr(0, line.find_first_of(" =!"));
        bool isCommand = false;
        // Some rows have no name, and comparing a string with a null pointer would be undefined.
        for (const Command& entry : commandTable) isCommand |= entry.name && name == entry.name;
        if (!isCommand) continue;
        size_t bang = line.find('!');
        std::string comment = bang == std::string::npos ? "" : line.substr(bang + 1);
        std::istringstream words(comment);
        std::string key;
        words >> key;
        result.push_back({name, comment, key});
    }
    return result;
}

}  // namespace shipped
