#pragma once
// The menu catalogue records of the default navigation: the groups of the
// default table in order, each with its sections. A server that starts its
// menu catalogue from them lays the window out as it is without one.

#include "core/base/json.h"

namespace nurv {

// The records ("records" of a "nurv.catalog.v1" document of kind menu): a
// group entry per table group, then its sections as entries under it with
// the property screen. Sections are system entries: the program needs them.
Json defaultMenuCatalogueRecords();

}  // namespace nurv
