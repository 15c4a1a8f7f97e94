#pragma once
// Ids that travel in a request path: only a canonical UUID, percent-encoded,
// enters a path, and a path is checked against its route prefix only after
// its dot segments are resolved, so that no id can point a request
// elsewhere.

#include <string>

namespace nurv {

// The id trimmed and lower-cased as a percent-encoded path segment when it
// is a canonical UUID; else the StateError "<label> must have a valid server
// UUID.".
std::string uuidPathSegment(const std::string& id, const std::string& label);
// The path with "." and ".." segments resolved (a ".." above the root is
// dropped); the query is not part of it.
std::string removeDotSegments(const std::string& path);
// The normalised path when it is the prefix or lies below it; else the
// ArgumentError "<what>".
std::string requireRoutePath(const std::string& path, const std::string& prefix, const std::string& what);

}  // namespace nurv
