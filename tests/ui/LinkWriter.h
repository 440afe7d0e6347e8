#pragma once
// Writes shell-link (.lnk) files the way Windows lays them out, so that tests
// can point shortcuts into their own folders.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct LinkInfoSpec {
    // ANSI forms are raw bytes (CP932 for non-ASCII text).
    std::string localBase;
    std::string suffix;
    // Unicode forms; when set the LinkInfo header is 0x24 bytes long.
    std::optional<std::u16string> localBaseUnicode;
    std::optional<std::u16string> suffixUnicode;
    // A network share name instead of (or besides) the local base path.
    std::optional<std::string> netName;
    bool hasLocalBase = true;
};

struct LinkSpec {
    std::uint32_t attributes = 0x20;  // archive: an ordinary file
    bool idList = false;
    std::optional<LinkInfoSpec> linkInfo;
    bool forceNoLinkInfo = false;
    bool unicodeStrings = true;
    std::optional<std::u16string> name;
    std::optional<std::u16string> relativePath;
    std::optional<std::u16string> workingDir;
};

std::vector<std::uint8_t> BuildLink(const LinkSpec& spec);
// Writes BuildLink(spec) to path and returns path.
std::string WriteLink(const std::string& path, const LinkSpec& spec);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
// ASCII and Latin-1 text widened to UTF-16 (enough for test paths).
std::u16string Widen(const std::string& text);
