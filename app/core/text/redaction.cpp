#include "core/text/redaction.h"

#include <regex>

namespace nurv {

namespace {

// A secret word, optional closing quote of a JSON key, then ":" or "=".
// Groups: 1 the word with separator, 2 a double-quoted value, 3 a
// single-quoted value, 4 an authorization scheme, 5 a bare value.
const std::regex& keyedSecretPattern() {
    static const std::regex pattern(
        R"((\b(?:authorization|passw(?:or)?d|[a-z]*[_-]?password|[a-z]*[_-]?token|api[ _-]?key|device[ _-]?key)\b["']?\s*[:=]\s*))"
        R"((?:("(?:[^"\\]|\\.)*")|('[^']*')|((?:bearer|basic|token)\s+)?([^\s,;&"'}\]]+)))",
        std::regex::ECMAScript | std::regex::icase);
    return pattern;
}

const std::regex& schemeSecretPattern() {
    static const std::regex pattern(R"(\b(bearer|basic)(\s+)([^\s,;&"'}\]]+))",
                                    std::regex::ECMAScript | std::regex::icase);
    return pattern;
}

}  // namespace

std::string redactSecretText(std::string_view input) {
    const std::string text(input);
    std::string keyed;
    keyed.reserve(text.size());
    auto last = text.cbegin();
    for (std::sregex_iterator it(text.begin(), text.end(), keyedSecretPattern()), end; it != end; ++it) {
        const std::smatch& match = *it;
        keyed.append(last, match[0].first);
        keyed += match[1].str();
        if (match[2].matched) {
            keyed += "\"" + std::string(redactedMarker) + "\"";
        } else if (match[3].matched) {
            keyed += "'" + std::string(redactedMarker) + "'";
        } else {
            keyed += match[4].str();
            keyed += redactedMarker;
        }
        last = match[0].second;
    }
    keyed.append(last, text.cend());

    std::string out;
    out.reserve(keyed.size());
    auto tail = keyed.cbegin();
    for (std::sregex_iterator it(keyed.begin(), keyed.end(), schemeSecretPattern()), end; it != end; ++it) {
        const std::smatch& match = *it;
        out.append(tail, match[0].first);
        out += match[1].str() + match[2].str();
        out += redactedMarker;
        tail = match[0].second;
    }
    out.append(tail, keyed.cend());
    return out;
}

std::string redactSecretValues(std::string_view input, const std::vector<std::string>& secrets) {
    std::string text(input);
    for (const std::string& secret : secrets) {
        if (secret.empty()) continue;
        std::string out;
        std::size_t from = 0;
        for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, from)) {
            out.append(text, from, at - from);
            out += redactedMarker;
            from = at + secret.size();
        }
        out.append(text, from, std::string::npos);
        text = std::move(out);
    }
    return text;
}

}  // namespace nurv
