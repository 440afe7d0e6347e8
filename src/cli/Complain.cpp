// Errors of pdf-excisor-cli on standard error, each line after the
// program's name so that a log shows where it came from.

#include <iostream>

#include "Commands.h"
#include "text/Messages.h"

namespace cli {

void Complain(const std::string& message) {
    const std::string text = Localize(message);
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find('\n', start);
        std::cerr << "pdf-excisor-cli: " << text.substr(start, end - start) << '\n';
        if (end == std::string::npos) break;
        start = end + 1;
    }
    std::cerr.flush();
}

int Refuse(const std::string& message) {
    Complain(message);
    return kExitRefused;
}

}  // namespace cli
