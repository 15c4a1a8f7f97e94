/*
 * Builds and checks request paths in two steps that meet at the prefix test: uuidPathSegment turns
 * an id into one segment, and requireRoutePath normalises a whole path through removeDotSegments
 * before comparing it with its prefix.
 */
#include "rentals/operations/inputs/uuid_path_segment.h"

#include "core/base/errors.h"
#include "rentals/operations/store/require_server_uuid.h"

#include <QByteArray>

#include <optional>
#include <vector>

namespace nurv {

std::string uuidPathSegment(const std::string& id, const std::string& label) {
    const std::string canonical = requireServerUuid(std::optional<std::string>(id), label);
    return QByteArray::fromStdString(canonical).toPercentEncoding().toStdString();
}

// Walks the path slash by slash and keeps a stack of segments, so "/a/b/../c" keeps a and b, drops
// b at "..", and gives "/a/c". Empty segments inside the path vanish: "/a//b" becomes "/a/b".
std::string removeDotSegments(const std::string& path) {
    std::vector<std::string> kept;
    std::size_t start = 0;
    bool trailingSlash = false;
    while (start <= path.size()) {
        const std::size_t end = path.find('/', start);
        const std::string segment = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const bool last = end == std::string::npos;
        if (segment == "..") {
            if (!kept.empty()) kept.pop_back();
            // A ".." at the very end still names a directory, so "/a/b/.." gives "/a/" with its
            // slash.
            trailingSlash = last;
        } else if (segment == ".") {
            trailingSlash = last;
        } else if (!segment.empty() || (last && start > 0)) {
            if (!segment.empty()) kept.push_back(segment);
            trailingSlash = last && segment.empty();
        }
        if (last) break;
        start = end + 1;
    }
    std::string normalised;
    for (const std::string& segment : kept) normalised += "/" + segment;
    if (normalised.empty() || trailingSlash) normalised += "/";
    return normalised;
}

std::string requireRoutePath(const std::string& path, const std::string& prefix, const std::string& what) {
    if (path.empty() || path.front() != '/') throw ArgumentError(what);
    const std::string normalised = removeDotSegments(path);
    // The character after the prefix must be a slash; otherwise "/items2" would pass as lying
    // below "/items".
    const bool below = normalised.size() > prefix.size() && normalised.compare(0, prefix.size(), prefix) == 0 &&
                       normalised[prefix.size()] == '/';
    if (normalised != prefix && !below) throw ArgumentError(what);
    return normalised;
}

}  // namespace nurv
