// pdf-excisor-cli info FILE [--json]: what the window learns when it opens
// FILE, as key: value lines or as one JSON object. Its output is its whole
// result, so a failed write to standard output fails the run. A protected
// file is opened with its password first (Password.h), as delete opens it.

#include <cstdio>
#include <iostream>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "Commands.h"
#include "Password.h"
#include "analysis/PDFAnalyst.h"
#include "analysis/PDFModel.h"
#include "platform/CodePage.h"
#include "platform/Console.h"
#include "platform/Errors.h"
#include "records/PDFInfo.h"
#include "text/Messages.h"
#include "text/PDFCode.h"

namespace cli {

namespace {

constexpr TMessage kWriteFailed{"標準出力に書き込めません。", "Cannot write to standard output."};

bool IsC1Control(std::string_view utf8, std::size_t i) {
    // U+0080..U+009F are C2 80..C2 9F in UTF-8.
    return static_cast<unsigned char>(utf8[i]) == 0xC2 && i + 1 < utf8.size() &&
           (static_cast<unsigned char>(utf8[i + 1]) & 0xE0) == 0x80;
}

// Control characters (C0, DEL and C1) become "?", so that text from a
// document cannot move the cursor, retitle the terminal or break a line.
std::string PrintableText(std::string_view utf8) {
    std::string shown;
    shown.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        const bool isC1 = IsC1Control(utf8, i);
        if (byte < 0x20 || byte == 0x7F || isC1) {
            shown += '?';
            if (isC1) ++i;
        } else {
            shown += utf8[i];
        }
    }
    return shown;
}

// A JSON string: control characters escaped, the rest as UTF-8.
std::string JsonString(std::string_view utf8) {
    std::string json = "\"";
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte == '"' || byte == '\\') {
            json += '\\';
            json += static_cast<char>(byte);
        } else if (byte < 0x20 || byte == 0x7F || IsC1Control(utf8, i)) {
            const unsigned code =
                IsC1Control(utf8, i) ? static_cast<unsigned char>(utf8[++i]) : byte;
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
            json += escaped;
        } else {
            json += static_cast<char>(byte);
        }
    }
    return json + "\"";
}

// Bytes that are not UTF-8 (a name, a value as written) become U+FFFD, as
// JSON must be UTF-8.
std::string ValidUtf8(std::string_view bytes) {
    return Utf16ToUtf8(Utf8ToUtf16(bytes));
}

// The text of an information entry as written: a string decoded with every
// character kept, anything else (a name, a number) as written.
std::string EntryText(const TPDFInfoEntry& entry) {
    if (entry.Value.starts_with("(") || entry.Value.starts_with("<"))
        return TextStringToUtf8(entry.Value, true);
    return entry.Value;
}

// The entry of the information dictionary for `key` ("/Title"), if any.
const TPDFInfoEntry* FindEntry(const TPDFDocInfo& info, std::string_view key) {
    for (const TPDFInfoEntry& entry : info.SourceEntries())
        if (DecodeName(entry.Key) == key) return &entry;
    return nullptr;
}

struct TField {
    const char* Key;
    std::string Value;  // UTF-8
};

// The document information fields that are set. Texts are read from the
// source's own strings so that no character is lost; the record's local
// text is the fallback.
std::vector<TField> DocInfoFields(const TPDFDocInfo& info) {
    const std::tuple<const char*, const char*, const std::string&> texts[] = {
        {"title", "/Title", info.Title()},       {"subject", "/Subject", info.Subject()},
        {"author", "/Author", info.Author()},    {"keywords", "/Keywords", info.Keywords()},
        {"creator", "/Creator", info.Creator()}, {"producer", "/Producer", info.Producer()},
    };
    std::vector<TField> fields;
    for (const auto& [key, name, local] : texts) {
        if (local.empty()) continue;
        const TPDFInfoEntry* entry = FindEntry(info, name);
        const bool isString =
            entry != nullptr && (entry->Value.starts_with("(") || entry->Value.starts_with("<"));
        fields.push_back({key, isString ? EntryText(*entry) : LocalToUtf8(local)});
    }
    if (!info.CreationDate().empty())
        fields.push_back({"creation-date", LocalToUtf8(info.CreationDate())});
    if (!info.ModDate().empty()) fields.push_back({"mod-date", LocalToUtf8(info.ModDate())});
    if (info.Trapped()) fields.push_back({"trapped", "yes"});
    return fields;
}

void PrintLines(const std::string& file, const TPDFAnalyst& analyst, const TPDFDocInfo& info) {
    auto line = [](const char* key, std::string_view value) {
        std::cout << key << ": " << PrintableText(value) << '\n';
    };
    line("file", file);
    line("version", analyst.Version());
    line("pages", std::to_string(analyst.PageCount()));
    line("encrypted", analyst.Encrypted() ? "yes" : "no");
    if (const TSecurityHandler* security = analyst.Security()) {
        line("encryption", security->MethodName());
        line("permissions", PermissionWords(security->Permissions()));
    }
    line("objects", std::to_string(analyst.ObjectCount()));
    if (analyst.Repaired()) line("repaired", "yes");
    for (const TField& field : DocInfoFields(info)) line(field.Key, field.Value);
}

// The same facts as one object; "info" holds every key of the document
// information as the source has it, strings decoded.
void PrintJson(const std::string& file, const TPDFAnalyst& analyst, const TPDFDocInfo& info) {
    std::cout << "{\n  \"file\": " << JsonString(ValidUtf8(file))
              << ",\n  \"version\": " << JsonString(analyst.Version())
              << ",\n  \"pages\": " << analyst.PageCount()
              << ",\n  \"encrypted\": " << (analyst.Encrypted() ? "true" : "false");
    if (const TSecurityHandler* security = analyst.Security())
        std::cout << ",\n  \"encryption\": " << JsonString(security->MethodName())
                  << ",\n  \"permissions\": "
                  << JsonString(PermissionWords(security->Permissions()));
    std::cout << ",\n  \"objects\": " << analyst.ObjectCount()
              << ",\n  \"repaired\": " << (analyst.Repaired() ? "true" : "false");
    std::cout << ",\n  \"info\": {";
    const char* separator = "\n";
    for (const TPDFInfoEntry& entry : info.SourceEntries()) {
        const std::string key = DecodeName(entry.Key);
        std::cout << separator << "    " << JsonString(ValidUtf8(key.substr(1))) << ": "
                  << JsonString(ValidUtf8(EntryText(entry)));
        separator = ",\n";
    }
    std::cout << (info.SourceEntries().empty() ? "}" : "\n  }") << "\n}\n";
}

}  // namespace

int RunInfo(const TInfoArguments& arguments) {
    const std::string& path = arguments.Path;
    std::optional<TStandardInputFile> standardInput;
    TPDFAnalyst analyst;
    // Read in full before anything is printed: a file the system fails to
    // read ends the run with its message alone, as no damaged file.
    TPDFDocInfo info;
    try {
        if (path == "-") standardInput.emplace();
        analyst.LoadFromFile(standardInput ? standardInput->Path() : path);
        // A file no password opens still shows what its unencrypted parts tell.
        if (analyst.EncryptionRefusal().empty()) {
            if (const std::optional<int> refused =
                    OpenWithPassword(analyst, arguments.PasswordFile, nullptr))
                return *refused;
            info.LoadFromAnalyst(&analyst, true);
        }
    } catch (const EReadFailure& error) {
        return Refuse(error.what());
    } catch (const EFCreateError& error) {
        return Refuse(error.what());  // standard input could not be kept
    } catch (const std::exception& error) {
        return Refuse(Say(msg::Damaged) + "\n" + error.what());
    }
    if (arguments.Json)
        PrintJson(path, analyst, info);
    else
        PrintLines(path, analyst, info);
    std::cout.flush();
    if (!std::cout) return Refuse(Say(kWriteFailed));
    if (!analyst.EncryptionRefusal().empty()) return Refuse(analyst.EncryptionRefusal());
    return kExitOk;
}

}  // namespace cli
