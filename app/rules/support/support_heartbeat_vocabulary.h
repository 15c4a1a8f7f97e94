#pragma once
// The shared vocabulary of the support heartbeat: the support command words
// and the commands read from its answer, and the identifier and count
// normalisations of the device report.

#include "core/base/json.h"
#include "core/text/identifier_key.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

struct SupportCommand {
    std::string id;
    std::string command;
};

// The word made a safe key of at most 64 characters is one of the five
// support command words.
bool isSupportCommandKind(std::string_view word);
// The commands with both an id and a word, in order; none unless a list.
std::vector<SupportCommand> parseSupportCommands(const Json& commands);
// A number's integer part, a text parsed as an integer (0 when it is not
// one); negatives as 0.
std::int64_t toNonNegativeCount(const Json& value);
// Names sorted, "/" as "_", sanitised to 64; counts under one key added;
// at most 64 keys.
Json cacheCountsJson(const std::map<std::string, std::int64_t>& counts);

}  // namespace nurv
