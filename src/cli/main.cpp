// pdf-excisor-cli: the engine of the window program without a window.

#include <iostream>
#include <string>
#include <vector>

#include "Commands.h"
#include "DeleteCommand.h"

namespace {

int Usage() {
    std::cerr << "usage: pdf-excisor-cli info FILE\n"
                 "       pdf-excisor-cli delete FILE RANGE -o OUT [--force] [--page-bookmarks] "
                 "[--quiet]\n";
    return cli::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "info") return cli::RunInfo(args);
    if (command == "delete") return cli::RunDelete(args);
    return Usage();
}
