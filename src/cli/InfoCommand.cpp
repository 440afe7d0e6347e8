// pdf-excisor-cli info FILE: what the window learns when it opens FILE.

#include <iostream>

#include "Commands.h"
#include "analysis/PDFAnalyst.h"
#include "platform/Errors.h"

namespace cli {

namespace {

void PrintLine(const char* key, const std::string& value) {
    std::cout << key << ": " << value << '\n';
}

}  // namespace

int RunInfo(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::cerr << "usage: pdf-excisor-cli info FILE\n";
        return kExitUsage;
    }
    const std::string& path = args[0];
    TPDFAnalyst analyst;
    try {
        analyst.LoadFromFile(path);
    } catch (const std::exception& error) {
        std::cerr << kDamagedLine << '\n' << error.what() << '\n';
        return kExitRefused;
    }
    PrintLine("file", path);
    PrintLine("version", analyst.Version());
    PrintLine("pages", std::to_string(analyst.PageCount()));
    PrintLine("encrypted", analyst.Encrypted() ? "yes" : "no");
    PrintLine("objects", std::to_string(analyst.ObjectCount()));
    std::cout.flush();
    if (analyst.Encrypted()) {
        std::cerr << kEncryptedLine << '\n';
        return kExitRefused;
    }
    return kExitOk;
}

}  // namespace cli
