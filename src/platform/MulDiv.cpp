/*
 * Computes MulDiv with a 64-bit product, so a*b cannot overflow, and rounds on the magnitudes.
 */
#include "platform/MulDiv.h"

#include <limits>

std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
    if (c == 0) return -1;
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    const bool negative = (product < 0) != (c < 0);
    const std::uint64_t num =
        product < 0 ? static_cast<std::uint64_t>(-product) : static_cast<std::uint64_t>(product);
    const std::uint64_t den = c < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(c))
                                    : static_cast<std::uint64_t>(c);
    // Rounding the absolute values gives halves away from zero: MulDiv(3, 1, 2) gives (3+1)/2 = 2,
    // and MulDiv(-3, 1, 2) gives -2.
    const std::uint64_t rounded = (num + den / 2) / den;
    const std::int64_t result =
        negative ? -static_cast<std::int64_t>(rounded) : static_cast<std::int64_t>(rounded);
    if (result > std::numeric_limits<std::int32_t>::max() ||
        result < std::numeric_limits<std::int32_t>::min())
        return -1;
    return static_cast<std::int32_t>(result);
}
