#pragma once
// pdf-excisor-cli delete FILE PAGES (-o OUT | --replace-input) [--force] [--page-bookmarks]
//                        [--pages-only] [--password-file PWFILE] [--decrypt] [--quiet]

#include <string>

namespace cli {

struct TDeleteArguments {
    std::string Source;
    std::string Range;
    std::string Output;  // "-": standard output
    bool ReplaceInput = false;
    bool Force = false;
    bool PageBookmarks = false;
    bool PagesOnly = false;
    std::string PasswordFile;  // "-": standard input; empty: none given
    // An encrypted source is written without its protection.
    bool Decrypt = false;
    bool Quiet = false;
};

// Returns the exit code.
int RunDelete(const TDeleteArguments& arguments);

}  // namespace cli
