#include "rules/support/support_heartbeat_vocabulary.h"

#include "core/base/text.h"

#include <algorithm>
#include <cmath>

namespace nurv {

namespace {

bool supportVocabularyIdChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == ':' || c == '-';
}

}  // namespace

std::string sanitizeSupportId(std::string_view text) {
    std::string id = trimText(text);
    if (id.empty() || !std::all_of(id.begin(), id.end(), supportVocabularyIdChar)) return {};
    id.resize(std::min<std::size_t>(id.size(), 128));
    return id;
}

bool isKnownSupportCommand(std::string_view word) {
    const std::string key = sanitizeIdentifierKey(word, 128);
    for (const char* known :
         {"force_sync", "authoritative_snapshot", "refresh_cash", "collect_diagnostics", "check_update"}) {
        if (key == known) return true;
    }
    return false;
}

std::vector<SupportCommand> readSupportCommands(const Json& commands) {
    std::vector<SupportCommand> read;
    if (!commands.is_array()) return read;
    for (const Json& entry : commands) {
        if (!entry.is_object()) continue;
        const auto textOf = [&entry](const char* key) {
            const Json& value = entry.contains(key) ? entry.at(key) : Json();
            return value.is_string() ? value.get<std::string>() : std::string();
        };
        SupportCommand command{textOf("id"), textOf("command")};
        if (!command.id.empty() && !command.command.empty()) read.push_back(std::move(command));
    }
    return read;
}

std::int64_t nonNegativeCount(const Json& value) {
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
        const std::string key = sanitizeIdentifierKey(slashless, 128);
        if (key.empty()) continue;
        if (!json.contains(key)) {
            if (json.size() >= 64) break;
            json[key] = 0;
        }
        json[key] = json[key].get<std::int64_t>() + std::max<std::int64_t>(count, 0);
    }
    return json;
}

}  // namespace nurv
