#pragma once
// pdf-excisor-cli delete FILE RANGE -o OUT [--force] [--page-bookmarks] [--quiet]

#include <string>
#include <vector>

namespace cli {

// Takes the arguments after "delete"; returns the exit code.
int RunDelete(const std::vector<std::string>& args);

}  // namespace cli
