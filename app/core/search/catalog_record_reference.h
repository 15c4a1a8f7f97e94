#pragma once
// The ":"-separated reference of a global search result ("client:next:<id>",
// "part:legacy:<id>"): whether it names a record of the next catalogue engine
// and which record id it carries.

#include <string>
#include <string_view>

namespace nurv {

// At least three parts, the second one "next".
bool isCatalogRecordFromNextEngine(std::string_view reference);

// The parts after the second joined again with ":" (an id holding colons
// survives) for three parts or more, the second part for exactly two, the
// empty text for one.
std::string catalogRecordIdFromReference(std::string_view reference);

}  // namespace nurv
