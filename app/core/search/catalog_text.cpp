#include "core/search/catalog_text.h"

#include "core/base/text.h"
#include "core/search/search_text_normalization.h"

namespace nurv {

std::string normalizeCatalogText(std::string_view text) {
    std::string words = searchWordText(text);
    if (utf16Length(words) > kCatalogTextLimit) words = trimText(truncateUtf16(words, kCatalogTextLimit));
    return words;
}

}  // namespace nurv
