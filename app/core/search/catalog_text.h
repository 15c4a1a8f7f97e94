#pragma once
// The normal form of catalogue search texts (service and part queries and
// names): the key part that learned matches and part ids are compared by.

#include <cstddef>
#include <string>
#include <string_view>

namespace nurv {

inline constexpr std::size_t kCatalogTextLimit = 160;

// Trimmed, lower-cased, "ё" folded, every run of characters outside a-z, а-я
// and 0-9 one blank, cut to 160 characters and trimmed again.
std::string normalizeCatalogText(std::string_view text);

}  // namespace nurv
