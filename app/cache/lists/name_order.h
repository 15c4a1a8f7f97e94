#pragma once
// The name order and the blank-name test of the cached lists, for any record
// with a `name` text.

#include "core/base/text.h"

#include <concepts>
#include <string>

namespace nurv {

template <typename R>
concept NamedListRecord = requires(const R& r) {
    { r.name } -> std::convertible_to<std::string>;
};

// Code unit by code unit in UTF-16, no case folding and no collation: a
// prefix first, equal names zero.
template <NamedListRecord R>
int compareByName(const R& a, const R& b) {
    return compareUtf16(a.name, b.name);
}

template <NamedListRecord R>
bool hasNonBlankName(const R& record) {
    return !isBlank(record.name);
}

}  // namespace nurv
