/*
 * Turns a loosely typed server map into a photo entry and writes an entry back as JSON. The
 * readers give empty text for a missing or unsuitable value, so odd input ends in defaults and not
 * in errors. The plain fields are read first, because the fallback title, subtitle and version are
 * built from the sort order and the file id.
 */
#include "core/photos/bike_photo_entry.h"

#include "core/base/text.h"

#include <algorithm>
#include <charconv>

namespace nurv {
namespace {

// A value as text: texts as they are, numbers and booleans written out,
// anything else empty.
std::string bikePhotoEntryTextOf(const Json& map, const char* key) {
    const Json* value = findMember(map, key);
    if (value == nullptr) return {};
    if (value->is_string()) return value->get<std::string>();
    if (value->is_number_integer()) return std::to_string(value->get<std::int64_t>());
    if (value->is_number() || value->is_boolean()) return value->dump();
    return {};
}

// Takes texts only: a title sent as a number counts as missing and gets the fallback title.
std::string bikePhotoEntryTextField(const Json& map, const char* key) {
    const Json* value = findMember(map, key);
    return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

int bikePhotoEntryParsedInt(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    // The whole text must be a number that fits an int: "12" gives 12, while "12a", "+5" or an
    // overflowing value gives 0.
    const auto [at, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && at == end ? value : 0;
}

}  // namespace

BikePhotoEntry bikePhotoEntryFromServerMap(const Json& map) {
    BikePhotoEntry e;
    e.id = trimText(bikePhotoEntryTextOf(map, "id"));
    e.file_id = trimText(bikePhotoEntryTextOf(map, "file_id"));
    const Json* order = findMember(map, "sort_order");
    e.sort_order = order == nullptr ? 0 : bikePhotoEntryParsedInt(trimText(bikePhotoEntryTextOf(map, "sort_order")));
    e.title = bikePhotoEntryTextField(map, "title");
    e.subtitle = bikePhotoEntryTextField(map, "subtitle");
    e.source_version = trimText(bikePhotoEntryTextOf(map, "source_version"));
    if (e.title.empty()) {
        const std::string original = bikePhotoEntryTextField(map, "original_name");
        // Counted from one for the reader: sort order 0 gives "Фото 1".
        e.title = !original.empty() ? original : "Фото " + std::to_string(e.sort_order + 1);
    }
    if (e.subtitle.empty()) {
        for (const std::string& part : {e.file_id, trimText(bikePhotoEntryTextOf(map, "mime_type"))}) {
            if (part.empty()) continue;
            // The separator comes only between two present parts: "f1" and "image/png" give "f1 ·
            // image/png", and "f1" alone stays "f1".
            e.subtitle += (e.subtitle.empty() ? "" : " · ") + part;
        }
    }
    // Without a version of its own, the entry gets one that changes with the revision, the update
    // time or the file: "3", "" and "f1" give "3||f1".
    if (e.source_version.empty())
        e.source_version =
            bikePhotoEntryTextOf(map, "revision") + "|" + bikePhotoEntryTextOf(map, "updated_at") + "|" + e.file_id;
    return e;
}

Json bikePhotoEntryToJson(const BikePhotoEntry& e) {
    Json map = Json::object();
    map["id"] = e.id;
    map["file_id"] = e.file_id;
    map["title"] = e.title;
    map["subtitle"] = e.subtitle;
    map["sort_order"] = e.sort_order;
    map["source_version"] = e.source_version;
    return map;
}

std::string photoRecordRef(const BikePhotoEntry& entry) { return !entry.id.empty() ? entry.id : entry.file_id; }

void sortBikePhotos(std::vector<BikePhotoEntry>& photos) {
    // Photos equal in both order and title keep their incoming sequence, so repeated sorting does
    // not shuffle them.
    std::stable_sort(photos.begin(), photos.end(), [](const BikePhotoEntry& a, const BikePhotoEntry& b) {
        return a.sort_order != b.sort_order ? a.sort_order < b.sort_order : a.title < b.title;
    });
}

}  // namespace nurv
