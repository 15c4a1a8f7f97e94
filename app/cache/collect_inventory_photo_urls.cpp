/*
 * Gathers photo URLs from three fields of a row through one helper that trims them and drops empty
 * and repeated ones. The order of the calls therefore sets the order of the result, and a URL
 * found in several fields keeps its earliest place.
 */
#include "cache/collect_inventory_photo_urls.h"

#include "cache/row_text_form.h"
#include "core/text.h"

#include <algorithm>

namespace nurv {

namespace {

void addUrl(std::vector<std::string>& urls, const Json& value) {
    std::string url = trimText(rowTextForm(value));
    if (!url.empty() && std::find(urls.begin(), urls.end(), url) == urls.end()) urls.push_back(std::move(url));
}

}  // namespace

std::vector<std::string> collectInventoryPhotoUrls(const Json& row) {
    std::vector<std::string> urls;
    addUrl(urls, rowValue(row, "photo_url"));
    if (const Json& list = rowValue(row, "photo_urls"); list.is_array()) {
        for (const Json& element : list) addUrl(urls, element);
    }
    if (const Json& list = rowValue(row, "photos"); list.is_array()) {
        for (const Json& element : list) {
            if (element.is_object()) {
                const Json* url = nullptr;
                for (const char* key : {"url", "photo_url", "public_url"}) {
                    // Only a null value passes the turn to the next key. A blank "url" ends the
                    // search, and the element then adds nothing.
                    if (const Json& candidate = rowValue(element, key); !candidate.is_null()) {
                        url = &candidate;
                        break;
                    }
                }
                if (url) addUrl(urls, *url);
            } else {
                addUrl(urls, element);
            }
        }
    }
    return urls;
}

}  // namespace nurv
