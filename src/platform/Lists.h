#pragma once
// Indexed access to the standard containers that stand in for string and
// pointer lists: an index outside the list raises the list index error.

#include <cstddef>
#include <vector>

#include "platform/Errors.h"

template <typename T>
const T& ItemAt(const std::vector<T>& list, long long index) {
    if (index < 0 || static_cast<unsigned long long>(index) >= list.size())
        RaiseListIndexError(index);
    return list[static_cast<std::size_t>(index)];
}

template <typename T>
T& ItemAt(std::vector<T>& list, long long index) {
    if (index < 0 || static_cast<unsigned long long>(index) >= list.size())
        RaiseListIndexError(index);
    return list[static_cast<std::size_t>(index)];
}
