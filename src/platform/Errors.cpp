#include "platform/Errors.h"

void RaiseListIndexError(long long index) {
    throw EListError("リスト インデックスが範囲を超えています (" + std::to_string(index) + ")");
}
