#pragma once
// A repair's id lists ("3,3,5"): the works and parts it counts, as the repair
// editor and the older server's repair saves and issues read them.

#include <cstdint>
#include <map>
#include <string>

namespace nurv {

// The most one line of a repair counts: what a person may type in the
// editor, and what a server's id list or text counts at most.
inline constexpr std::int64_t kRepairLineMaxCount = 99;

using RepairQuantities = std::map<std::int64_t, std::int64_t>;

// Every comma-separated piece that parses to an integer above 0 counts once
// for that id: "3,3, 5,x,-1" gives 3 -> 2 and 5 -> 1. The list is a
// server's, so an id counts at most kRepairLineMaxCount times.
RepairQuantities countIdList(const std::string& text);

}  // namespace nurv
