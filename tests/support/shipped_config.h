#pragma once
// The configuration shipped with the editor, config/e_config.dat, read the
// plain way for tests that check it.
#include <string>
#include <vector>

namespace shipped {

// The directory of the shipped file, with a trailing "/", for EPATH.
std::string configDirectory();
// A fresh directory (for EPATH) holding the shipped file with these lines
// after it, which override what it sets.
std::string configDirectoryWith(const std::string& lines);
std::vector<std::string> configLines();

struct BindingLine {
    std::string name;     // the command name
    std::string comment;  // everything after the "!"
    std::string key;      // the comment's first word: the key's name
};
// Every line that starts with a command name, in file order.
std::vector<BindingLine> bindingLines();

}  // namespace shipped
