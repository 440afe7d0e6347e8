// pdf-excisor-cli info FILE: what the window learns when it opens FILE.

#include <iostream>
#include <string_view>

#include "Commands.h"
#include "analysis/PDFAnalyst.h"
#include "platform/CodePage.h"
#include "platform/Errors.h"
#include "records/PDFInfo.h"

namespace cli {

namespace {

// Control characters (C0, DEL and C1) become "?", so that text from a
// document cannot move the cursor, retitle the terminal or break a line.
std::string PrintableText(std::string_view utf8) {
    std::string shown;
    shown.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // U+0080..U+009F are C2 80..C2 9F in UTF-8.
        const bool isC1 = byte == 0xC2 && i + 1 < utf8.size() &&
                          (static_cast<unsigned char>(utf8[i + 1]) & 0xE0) == 0x80;
        if (byte < 0x20 || byte == 0x7F || isC1) {
            shown += '?';
            if (isC1) ++i;
        } else {
            shown += utf8[i];
        }
    }
    return shown;
}

void PrintLine(const char* key, std::string_view value) {
    std::cout << key << ": " << PrintableText(value) << '\n';
}

// The document information fields that are set, texts as UTF-8.
void PrintDocInfo(const TPDFDocInfo& info) {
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

int RunInfo(const std::string& path) {
    TPDFAnalyst analyst;
    // Read in full before anything is printed: a file the system fails to
    // read ends the run with its message alone, as no damaged file.
    TPDFDocInfo info;
    try {
        analyst.LoadFromFile(path);
        info.LoadFromAnalyst(&analyst, true);
    } catch (const EReadFailure& error) {
        std::cerr << error.what() << '\n';
        return kExitRefused;
    } catch (const std::exception& error) {
        std::cerr << kDamagedLine << '\n' << error.what() << '\n';
        return kExitRefused;
    }
    PrintLine("file", path);
    PrintLine("version", analyst.Version());
    PrintLine("pages", std::to_string(analyst.PageCount()));
    PrintLine("encrypted", analyst.Encrypted() ? "yes" : "no");
    PrintLine("objects", std::to_string(analyst.ObjectCount()));
    if (analyst.Repaired()) PrintLine("repaired", "yes");
    PrintDocInfo(info);
    std::cout.flush();
    if (analyst.Encrypted()) {
        std::cerr << kEncryptedLine << '\n';
        return kExitRefused;
    }
    return kExitOk;
}

}  // namespace cli
