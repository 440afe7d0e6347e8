#pragma once
// Which names of a resource dictionary a content stream uses, read from its
// operators: Do (XObject), Tf (Font), gs (ExtGState), cs and CS (ColorSpace),
// scn and SCN (Pattern), sh (Shading), BDC and DP (Properties), and the
// colour space of inline images. Operands in strings, arrays and inline
// dictionaries are passed over, and so is inline image data.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>

enum class TResourceCategory : std::uint8_t {
    XObject,
    Font,
    ExtGState,
    ColorSpace,
    Pattern,
    Shading,
    Properties
};
inline constexpr std::size_t kResourceCategoryCount = 7;
// The resource dictionary's key of each category ("/XObject", ...).
std::string_view ResourceCategoryKey(TResourceCategory category);

// Names as read, #xx escapes decoded, with their slash ("/Im1").
struct TUsedNames {
    std::array<std::unordered_set<std::string>, kResourceCategoryCount> Names;

    std::unordered_set<std::string>& operator[](TResourceCategory category) {
        return Names[static_cast<std::size_t>(category)];
    }
    const std::unordered_set<std::string>& operator[](TResourceCategory category) const {
        return Names[static_cast<std::size_t>(category)];
    }
};

// Adds the names `content` uses to `used`. False when the content cannot be
// read to its end (an inline image whose end is not found): what it uses
// after that point is unknown.
bool ScanContentResources(std::string_view content, TUsedNames& used);
