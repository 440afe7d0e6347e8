/*
 * Lays out a shell link as bytes: a 0x4C-byte header whose flags come from which LinkSpec parts
 * are set, then an optional ID list, an optional LinkInfo block, optional counted strings and a
 * zero terminal block. Small helpers append little-endian values. Set32 patches offsets and sizes
 * in place once they are known. WriteLink and WriteBytes put the result on disk.
 */
#include "LinkWriter.h"

#include <fstream>

namespace {

// Low byte first; bits above 16 are dropped.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Overwrites four bytes in place; at+4 must not pass out.size().
void Set32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

void PutAnsiZ(std::vector<std::uint8_t>& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

void PutUnicodeZ(std::vector<std::uint8_t>& out, const std::u16string& text) {
    for (const char16_t c : text) Put16(out, c);
    Put16(out, 0);
}

// Header fields sit at fixed offsets measured from the block's start: 0 size, 4 header size, 8
// flags, 12 volume ID, 16 local base, 20 network, 24 suffix, and 28 and 32 for the Unicode forms.
std::vector<std::uint8_t> BuildLinkInfo(const LinkInfoSpec& info) {
    const bool unicode = info.localBaseUnicode || info.suffixUnicode;
    // The longer header is chosen when either Unicode form is set, to make room for the offsets at
    // 28 and 32.
    const std::uint32_t headerSize = unicode ? 0x24 : 0x1C;
    std::vector<std::uint8_t> out(headerSize, 0);
    Set32(out, 4, headerSize);
    std::uint32_t flags = 0;
    if (info.hasLocalBase) {
        flags |= 1;
        // VolumeID: size, drive type (fixed), serial number, label offset, empty label.
        Set32(out, 12, static_cast<std::uint32_t>(out.size()));
        // 0x11 counts the four 32-bit fields plus the one-byte empty label: 16 + 1 = 17.
        Put32(out, 0x11);
        Put32(out, 3);
        Put32(out, 0x12345678);
        // Label offset 0x10 is relative to the VolumeID and points just past its four fields.
        Put32(out, 0x10);
        out.push_back(0);
        Set32(out, 16, static_cast<std::uint32_t>(out.size()));
        PutAnsiZ(out, info.localBase);
    }
    if (info.netName) {
        flags |= 2;
        const std::size_t start = out.size();
        Set32(out, 20, static_cast<std::uint32_t>(start));
        Put32(out, 0);  // size, patched below
        Put32(out, 0);  // no device, no provider type
        // 0x14 is where the name starts in this block, after its five 32-bit fields (20 bytes).
        Put32(out, 0x14);
        Put32(out, 0);
        Put32(out, 0);
        PutAnsiZ(out, *info.netName);
        Set32(out, start, static_cast<std::uint32_t>(out.size() - start));
    }
    // The suffix is always written after the optional blocks, even when it is empty.
    Set32(out, 24, static_cast<std::uint32_t>(out.size()));
    PutAnsiZ(out, info.suffix);
    if (unicode) {
        if (info.localBaseUnicode) {
            // Unicode offsets are set only for forms that are present; an absent one stays 0.
            Set32(out, 28, static_cast<std::uint32_t>(out.size()));
            PutUnicodeZ(out, *info.localBaseUnicode);
        }
        if (info.suffixUnicode) {
            Set32(out, 32, static_cast<std::uint32_t>(out.size()));
            PutUnicodeZ(out, *info.suffixUnicode);
        }
    }
    // Flags and total size are written last, once every part has been appended.
    Set32(out, 8, flags);
    Set32(out, 0, static_cast<std::uint32_t>(out.size()));
    return out;
}

// The count is in characters, cut to 16 bits. Without Unicode, only the low byte of each unit is
// kept.
void PutCountedString(std::vector<std::uint8_t>& out, const std::u16string& text, bool unicode) {
    Put16(out, static_cast<std::uint32_t>(text.size()));
    for (const char16_t c : text) {
        if (unicode) {
            Put16(out, c);
        } else {
            out.push_back(static_cast<std::uint8_t>(c));
        }
    }
}

}  // namespace

std::vector<std::uint8_t> BuildLink(const LinkSpec& spec) {
    std::vector<std::uint8_t> out;
    Put32(out, 0x4C);
    const std::uint8_t classId[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                      0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    out.insert(out.end(), classId, classId + 16);
    std::uint32_t flags = 0;
    if (spec.idList) flags |= 0x1;
    if (spec.linkInfo) flags |= 0x2;
    if (spec.name) flags |= 0x4;
    if (spec.relativePath) flags |= 0x8;
    if (spec.workingDir) flags |= 0x10;
    if (spec.unicodeStrings) flags |= 0x80;
    if (spec.forceNoLinkInfo) flags |= 0x100;
    Put32(out, flags);
    Put32(out, spec.attributes);
    // Fills the rest of the header with zeros. Flags land at 0x14 and attributes at 0x18, after
    // the size (4 bytes) and the 16-byte class identifier.
    out.resize(0x4C, 0);
    out[0x3C] = 1;  // show command: normal window

    if (spec.idList) {
        // One opaque item, then the terminating empty item.
        const std::vector<std::uint8_t> item = {0x14, 0x00, 0x1F, 0x50, 0xE0, 0x4F, 0xD0,
                                                0x20, 0xEA, 0x3A, 0x69, 0x10, 0xA2, 0xD8,
                                                0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D};
        // The size covers the item plus the 2-byte empty terminator: 20 + 2 = 22.
        Put16(out, static_cast<std::uint32_t>(item.size() + 2));
        out.insert(out.end(), item.begin(), item.end());
        Put16(out, 0);
    }
    if (spec.linkInfo) {
        const auto info = BuildLinkInfo(*spec.linkInfo);
        out.insert(out.end(), info.begin(), info.end());
    }
    // Strings follow in the fixed order name, relative path, working folder, the same order as
    // their flag bits.
    if (spec.name) PutCountedString(out, *spec.name, spec.unicodeStrings);
    if (spec.relativePath) PutCountedString(out, *spec.relativePath, spec.unicodeStrings);
    if (spec.workingDir) PutCountedString(out, *spec.workingDir, spec.unicodeStrings);
    Put32(out, 0);  // terminal block
    return out;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // Any earlier file is truncated; a failed open or write is not reported.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::string WriteLink(const std::string& path, const LinkSpec& spec) {
    WriteBytes(path, BuildLink(spec));
    return path;
}

std::u16string Widen(const std::string& text) {
    std::u16string out;
    // Each byte is widened by its unsigned value, so bytes above 0x7F become U+0080 to U+00FF
    // rather than being read as UTF-8.
    for (const char c : text) out.push_back(static_cast<unsigned char>(c));
    return out;
}
