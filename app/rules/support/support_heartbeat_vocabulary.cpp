/*
 * Turns loosely typed JSON and names into checked values; malformed input ends as false, an empty
 * list, a skipped entry or zero. The functions share no state. parseSupportCommands keeps a
 * command word without testing it, so telling known words from unknown ones is left to
 * isSupportCommandKind.
 */
#include "rules/support/support_heartbeat_vocabulary.h"

#include "core/base/text.h"

#include <algorithm>
#include <cmath>

namespace nurv {

bool isSupportCommandKind(std::string_view word) {
    const std::string key = sanitizeIdentifierKey(word, 64);
    for (const char* known :
         {"force_sync", "authoritative_snapshot", "refresh_cash", "collect_diagnostics", "check_update"}) {
        if (key == known) return true;
    }
    return false;
}

std::vector<SupportCommand> parseSupportCommands(const Json& commands) {
    std::vector<SupportCommand> read;
    if (!commands.is_array()) return read;
    for (const Json& entry : commands) {
        if (!entry.is_object()) continue;
        // A member that is missing or no string reads as empty text, which the test below drops.
        // The const reference keeps the temporary Json alive until the lambda returns.
        const auto textOf = [&entry](const char* key) {
            const Json& value = entry.contains(key) ? entry.at(key) : Json();
            return value.is_string() ? value.get<std::string>() : std::string();
        };
        SupportCommand command{textOf("id"), textOf("command")};
        if (!command.id.empty() && !command.command.empty()) read.push_back(std::move(command));
    }
    return read;
}

std::int64_t toNonNegativeCount(const Json& value) {
    std::int64_t count = 0;
    if (value.is_number_integer()) {
        count = value.get<std::int64_t>();
    } else if (value.is_number()) {
        const double number = value.get<double>();
        count = std::isfinite(number) ? static_cast<std::int64_t>(std::trunc(number)) : 0;
    } else {
        const std::string text = value.is_string() ? trimText(value.get<std::string>()) : std::string();
        try {
            std::size_t used = 0;
            // stoll throws on text without a leading number or out of range, which gives 0. It
            // also accepts a tail, so `used` is compared: "12abc" stops after 2 of 5 characters
            // and gives 0 as well.
            count = text.empty() ? 0 : std::stoll(text, &used);
            if (used != text.size()) count = 0;
        } catch (const std::exception&) {
            count = 0;
        }
    }
    return std::max<std::int64_t>(count, 0);
}

Json cacheCountsJson(const std::map<std::string, std::int64_t>& counts) {
    Json json = Json::object();
    for (const auto& [name, count] : counts) {
        std::string slashless = name;
        std::replace(slashless.begin(), slashless.end(), '/', '_');
        const std::string key = sanitizeIdentifierKey(slashless, 64);
        if (key.empty()) continue;
        if (!json.contains(key)) {
            // Only a new key meets the limit, so a key already present still adds up at 64; one
            // new key more ends the loop. "a/b" with 3 and "a_b" with 4 share one key holding 7.
            if (json.size() >= 64) break;
            json[key] = 0;
        }
        json[key] = json[key].get<std::int64_t>() + std::max<std::int64_t>(count, 0);
    }
    return json;
}

}  // namespace nurv
