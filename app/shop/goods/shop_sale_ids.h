#pragma once
// The random operation id a shop sale makes on the spot. The legacy sale
// path's cache rows are the legacy cache's own (legacyIncomeCacheRow,
// legacyPartCacheRow), written through insertLegacyCacheRow.

#include <string>

namespace nurv {

// A random version-4 UUID from the secure source, lower-case hex 8-4-4-4-12.
std::string randomUuidV4Text();

}  // namespace nurv
