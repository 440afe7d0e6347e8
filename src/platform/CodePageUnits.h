#pragma once
// What both systems' code-page conversions share. Only the platform layer
// includes this header.

#include <cstddef>
#include <string_view>

// The bytes of the UTF-8 character that `rest` (not empty) begins with: a
// whole character, or the longest start of one that is well formed (at
// least one byte), so that one character, or one broken piece, becomes one
// "?".
std::size_t Utf8UnitSize(std::string_view rest);
