#pragma once
#include <cstdint>

// a * b / c rounded to the nearest integer, halves away from zero; -1 when c
// is 0 or the result does not fit in 32 bits (the Windows contract).
std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c);
