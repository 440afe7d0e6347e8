#include "ui/m_Link.h"

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "platform/CodePage.h"

namespace {

// Shell-link header: size 0x4C, then the class identifier of the shell's
// link object {00021401-0000-0000-C000-000000000046} in its stored byte order.
constexpr std::uint32_t kHeaderSize = 0x4C;
constexpr std::array<std::uint8_t, 16> kLinkClassId = {
    0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr std::size_t kFlagsOffset = 20;
constexpr std::size_t kAttributesOffset = 24;

// Link flags.
constexpr std::uint32_t kHasTargetIdList = 0x1;
constexpr std::uint32_t kHasLinkInfo = 0x2;
constexpr std::uint32_t kHasName = 0x4;
constexpr std::uint32_t kHasRelativePath = 0x8;
constexpr std::uint32_t kIsUnicode = 0x80;
constexpr std::uint32_t kForceNoLinkInfo = 0x100;

constexpr std::uint32_t kFileAttributeDirectory = 0x10;

// LinkInfo flags and layout.
constexpr std::uint32_t kVolumeIdAndLocalBasePath = 0x1;
constexpr std::uint32_t kCommonNetworkRelativeLinkAndPathSuffix = 0x2;
constexpr std::uint32_t kLinkInfoMinHeader = 0x1C;
constexpr std::uint32_t kLinkInfoUnicodeHeader = 0x24;
constexpr std::uint32_t kNetworkLinkUnicodeOffsets = 0x14;

// A shortcut is a few kilobytes; what lies beyond this is never needed to
// find the target, and a bound keeps a huge file named .lnk harmless.
constexpr std::size_t kReadLimit = 1 << 20;

// Bounds-checked little-endian access to the bytes of one structure.
class Bytes {
  public:
    Bytes(const std::vector<std::uint8_t>& data, std::size_t begin, std::size_t end)
        : data_(data), begin_(begin), end_(std::min(end, data.size())) {}

    std::size_t Size() const { return end_ > begin_ ? end_ - begin_ : 0; }
    Bytes Sub(std::size_t offset, std::size_t size) const {
        const std::size_t b = offset > Size() ? end_ : begin_ + offset;
        const std::size_t e = size > end_ - b ? end_ : b + size;
        return Bytes(data_, b, e);
    }
    std::optional<std::uint16_t> U16(std::size_t offset) const {
        if (offset > Size() || Size() - offset < 2) return std::nullopt;
        const std::size_t p = begin_ + offset;
        return static_cast<std::uint16_t>(data_[p] | (data_[p + 1] << 8));
    }
    std::optional<std::uint32_t> U32(std::size_t offset) const {
        if (offset > Size() || Size() - offset < 4) return std::nullopt;
        const std::size_t p = begin_ + offset;
        return static_cast<std::uint32_t>(data_[p]) |
               (static_cast<std::uint32_t>(data_[p + 1]) << 8) |
               (static_cast<std::uint32_t>(data_[p + 2]) << 16) |
               (static_cast<std::uint32_t>(data_[p + 3]) << 24);
    }
    std::uint8_t At(std::size_t offset) const { return data_[begin_ + offset]; }

    // A NUL-terminated string of bytes starting at offset; none when the
    // terminator lies outside the structure.
    std::optional<std::string> AnsiZ(std::size_t offset) const {
        std::string text;
        for (std::size_t i = offset; i < Size(); ++i) {
            if (At(i) == 0) return text;
            text.push_back(static_cast<char>(At(i)));
        }
        return std::nullopt;
    }
    std::optional<std::u16string> Utf16Z(std::size_t offset) const {
        std::u16string text;
        for (std::size_t i = offset; i + 1 < Size(); i += 2) {
            const auto unit = static_cast<char16_t>(At(i) | (At(i + 1) << 8));
            if (unit == 0) return text;
            text.push_back(unit);
        }
        return std::nullopt;
    }

  private:
    const std::vector<std::uint8_t>& data_;
    std::size_t begin_;
    std::size_t end_;
};

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// UTF-16 as the link stores it; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit < 0xE000) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

// A string of the structure at `offset`, Unicode when `unicodeOffset` is
// given (non-zero), else in the ANSI code page; none when missing.
std::optional<std::string> ReadString(const Bytes& bytes, std::uint32_t ansiOffset,
                                      std::uint32_t unicodeOffset) {
    if (unicodeOffset != 0) {
        const auto text = bytes.Utf16Z(unicodeOffset);
        if (!text) return std::nullopt;
        return Utf16ToUtf8(*text);
    }
    if (ansiOffset == 0) return std::nullopt;
    const auto text = bytes.AnsiZ(ansiOffset);
    if (!text) return std::nullopt;
    return LocalToUtf8(*text);
}

std::string JoinWindowsPath(const std::string& base, const std::string& suffix) {
    if (suffix.empty()) return base;
    if (base.empty() || base.back() == '\\' || base.back() == '/') return base + suffix;
    // A base written on this system ("/home/...") keeps its own separator.
    return base + (base.front() == '/' ? '/' : '\\') + suffix;
}

// The target named by LinkInfo: local base path and suffix, else the network
// share's name and suffix. Empty when it names neither.
std::optional<std::string> LinkInfoTarget(const Bytes& info) {
    const auto headerSize = info.U32(4);
    const auto flags = info.U32(8);
    const auto localBaseOffset = info.U32(16);
    const auto networkOffset = info.U32(20);
    const auto suffixOffset = info.U32(24);
    if (!headerSize || !flags || !localBaseOffset || !networkOffset || !suffixOffset ||
        *headerSize < kLinkInfoMinHeader) {
        return std::nullopt;
    }
    std::uint32_t localBaseUnicode = 0;
    std::uint32_t suffixUnicode = 0;
    if (*headerSize >= kLinkInfoUnicodeHeader) {
        const auto a = info.U32(28);
        const auto b = info.U32(32);
        if (!a || !b) return std::nullopt;
        localBaseUnicode = *a;
        suffixUnicode = *b;
    }
    const std::string suffix = ReadString(info, *suffixOffset, suffixUnicode).value_or("");

    if ((*flags & kVolumeIdAndLocalBasePath) != 0) {
        const auto base = ReadString(info, *localBaseOffset, localBaseUnicode);
        if (base && !base->empty()) return JoinWindowsPath(*base, suffix);
    }
    if ((*flags & kCommonNetworkRelativeLinkAndPathSuffix) != 0 && *networkOffset != 0) {
        const auto networkSize = info.U32(*networkOffset);
        if (!networkSize) return std::nullopt;
        const Bytes network = info.Sub(*networkOffset, *networkSize);
        const auto netNameOffset = network.U32(8);
        if (!netNameOffset) return std::nullopt;
        std::uint32_t netNameUnicode = 0;
        if (*netNameOffset > kNetworkLinkUnicodeOffsets) {
            const auto u = network.U32(20);
            if (!u) return std::nullopt;
            netNameUnicode = *u;
        }
        const auto netName = ReadString(network, *netNameOffset, netNameUnicode);
        if (netName && !netName->empty()) {
            std::string base = *netName;
            if (!suffix.empty() && base.back() != '\\') base.push_back('\\');
            return base + suffix;
        }
    }
    return std::nullopt;
}

// A relative path as Windows writes it (".\a.pdf", "..\docs\a.pdf"), taken
// from the folder that holds the link.
std::string ResolveRelative(const std::string& linkFile, std::string relative) {
    for (char& c : relative) {
        if (c == '\\') c = '/';
    }
    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::absolute(std::filesystem::path(linkFile), error).parent_path();
    if (error) return {};
    const std::filesystem::path target(relative);
    if (target.is_absolute()) return target.lexically_normal().string();
    return (folder / target).lexically_normal().string();
}

std::optional<std::vector<std::uint8_t>> ReadLinkFile(const std::string& fileName) {
    struct stat st {};
    // Only a regular file: opening a FIFO named .lnk would block the window.
    if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> data(
        static_cast<std::size_t>(std::min<long long>(st.st_size, kReadLimit)));
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    data.resize(static_cast<std::size_t>(in.gcount()));
    return data;
}

// The relative path of the string data: after the name, when there is one.
std::optional<std::string> RelativePathString(const Bytes& file, std::size_t position,
                                              std::uint32_t flags) {
    const std::size_t unitSize = (flags & kIsUnicode) != 0 ? 2 : 1;
    if ((flags & kHasName) != 0) {
        const auto count = file.U16(position);
        if (!count) return std::nullopt;
        position += 2 + *count * unitSize;
    }
    const auto count = file.U16(position);
    if (!count || position + 2 + *count * unitSize > file.Size()) return std::nullopt;
    const Bytes chars = file.Sub(position + 2, *count * unitSize);
    if (unitSize == 2) {
        std::u16string text;
        for (std::size_t i = 0; i < *count; ++i) {
            text.push_back(static_cast<char16_t>(*chars.U16(2 * i)));
        }
        return Utf16ToUtf8(text);
    }
    std::string text;
    for (std::size_t i = 0; i < *count; ++i) text.push_back(static_cast<char>(chars.At(i)));
    return LocalToUtf8(text);
}

// Both targets a link names; none at all when the file is no shell link or
// the link names a folder.
std::optional<TShortcutTargets> ReadTargets(const std::string& fileName) {
    const auto data = ReadLinkFile(fileName);
    if (!data) return std::nullopt;
    const Bytes file(*data, 0, data->size());

    const auto headerSize = file.U32(0);
    if (!headerSize || *headerSize != kHeaderSize || file.Size() < kHeaderSize) return std::nullopt;
    for (std::size_t i = 0; i < kLinkClassId.size(); ++i) {
        if (file.At(4 + i) != kLinkClassId[i]) return std::nullopt;
    }
    const std::uint32_t flags = *file.U32(kFlagsOffset);
    const std::uint32_t attributes = *file.U32(kAttributesOffset);
    // A folder is no file to open.
    if ((attributes & kFileAttributeDirectory) != 0) return std::nullopt;

    std::size_t position = kHeaderSize;
    if ((flags & kHasTargetIdList) != 0) {
        const auto idListSize = file.U16(position);
        if (!idListSize) return std::nullopt;
        position += 2 + *idListSize;
    }
    TShortcutTargets targets;
    if ((flags & kHasLinkInfo) != 0) {
        const auto linkInfoSize = file.U32(position);
        if (!linkInfoSize || *linkInfoSize < kLinkInfoMinHeader ||
            *linkInfoSize > file.Size() - std::min(position, file.Size())) {
            return std::nullopt;
        }
        if ((flags & kForceNoLinkInfo) == 0) {
            targets.LinkInfo = LinkInfoTarget(file.Sub(position, *linkInfoSize)).value_or("");
        }
        position += *linkInfoSize;
    }
    if ((flags & kHasRelativePath) != 0) {
        const auto relative = RelativePathString(file, position, flags);
        // A cut string data section leaves only what LinkInfo gave.
        if (!relative && targets.LinkInfo.empty()) return std::nullopt;
        if (relative && !relative->empty()) targets.Relative = ResolveRelative(fileName, *relative);
    }
    return targets;
}

// The first target that exists: LinkInfo's, then the relative path's. A
// link made on Windows names a drive path that never exists here, while
// its relative path still finds a target copied along with the link.
std::string ExistingTarget(const TShortcutTargets& targets) {
    for (const std::string* target : {&targets.LinkInfo, &targets.Relative}) {
        std::error_code error;
        if (target->empty() || !std::filesystem::exists(*target, error)) continue;
        // A folder is no file to open.
        if (std::filesystem::is_directory(*target, error)) return {};
        return *target;
    }
    return {};
}

bool SameTextAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

std::string_view ExtractFileExt(std::string_view name) {
    const auto dot = name.find_last_of(".");
    if (dot == std::string_view::npos) return {};
    if (name.find_first_of("/\\:", dot) != std::string_view::npos) return {};
    return name.substr(dot);
}

bool HasFileExt(std::string_view name, std::string_view ext) {
    return SameTextAscii(ExtractFileExt(name), ext);
}

TShortcutTargets ReadShortcutTargets(const std::string& fileName) {
    try {
        return ReadTargets(fileName).value_or(TShortcutTargets{});
    } catch (...) {
        return {};
    }
}

std::string ResolveShortcut(const std::string& fileName) {
    if (!HasFileExt(fileName, ".lnk")) return fileName;
    try {
        const auto targets = ReadTargets(fileName);
        return targets ? ExistingTarget(*targets) : std::string();
    } catch (...) {
        // Out of memory or a conversion failure: the shortcut counts as
        // unresolvable, which the caller ignores silently.
        return {};
    }
}
