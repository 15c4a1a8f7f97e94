#include "core/search/catalog_record_reference.h"

#include <vector>

namespace nurv {

namespace {

std::vector<std::string_view> referenceParts(std::string_view reference) {
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t colon = reference.find(':');
        parts.push_back(reference.substr(0, colon));
        if (colon == std::string_view::npos) break;
        reference.remove_prefix(colon + 1);
    }
    return parts;
}

}  // namespace

bool isCatalogRecordFromNextEngine(std::string_view reference) {
    const std::vector<std::string_view> parts = referenceParts(reference);
    return parts.size() >= 3 && parts[1] == "next";
}

std::string catalogRecordIdFromReference(std::string_view reference) {
    const std::vector<std::string_view> parts = referenceParts(reference);
    const std::size_t first = parts.size() >= 3 ? 2 : (parts.size() == 2 ? 1 : parts.size());
    std::string id;
    for (std::size_t i = first; i < parts.size(); ++i) {
        if (i > first) id += ':';
        id += parts[i];
    }
    return id;
}

}  // namespace nurv
