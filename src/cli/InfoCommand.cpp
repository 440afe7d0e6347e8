// pdf-excisor-cli info FILE: what the window learns when it opens FILE.

#include <iostream>

#include "Commands.h"
#include "analysis/PDFAnalyst.h"
#include "platform/CodePage.h"
#include "platform/Errors.h"
#include "records/PDFInfo.h"

namespace cli {

namespace {

void PrintLine(const char* key, const std::string& value) {
    std::cout << key << ": " << value << '\n';
}

// The document information fields that are set, texts as UTF-8.
void PrintDocInfo(TPDFAnalyst& analyst) {
    TPDFDocInfo info;
    info.LoadFromAnalyst(&analyst, true);
    const std::pair<const char*, const std::string&> fields[] = {
        {"title", info.Title()},
        {"subject", info.Subject()},
        {"author", info.Author()},
        {"keywords", info.Keywords()},
        {"creator", info.Creator()},
        {"producer", info.Producer()},
        {"creation-date", info.CreationDate()},
        {"mod-date", info.ModDate()},
    };
    for (const auto& [key, value] : fields)
        if (!value.empty()) PrintLine(key, LocalToUtf8(value));
    if (info.Trapped()) PrintLine("trapped", "yes");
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
    PrintDocInfo(analyst);
    std::cout.flush();
    if (analyst.Encrypted()) {
        std::cerr << kEncryptedLine << '\n';
        return kExitRefused;
    }
    return kExitOk;
}

}  // namespace cli
