#pragma once
// The spellings in which a server may echo a secret back: JSON-escaped (as
// the writer gives it, every character as a \u escape in either letter
// case, "/" as "\/"), URL-encoded and base64-encoded; and each of them
// nested once more inside a JSON string, as a server that quotes a JSON
// text inside its own answer spells it.

#include "core/base/json.h"

#include <QByteArray>
#include <QString>

#include <cctype>
#include <string>
#include <vector>

namespace nurv::testing {

// The inside of a JSON string that holds `value`, as the JSON writer gives
// it: quotes and backslashes escaped; with `asciiOnly` every other
// character as a lower-case \u escape.
inline std::string jsonInside(const std::string& value, bool asciiOnly) {
    const std::string quoted = Json(value).dump(-1, ' ', asciiOnly, Json::error_handler_t::replace);
    return quoted.substr(1, quoted.size() - 2);
}

inline std::string upperHexEscapes(std::string text) {
    for (std::size_t at = text.find("\\u"); at != std::string::npos; at = text.find("\\u", at + 2)) {
        for (std::size_t i = at + 2; i < at + 6 && i < text.size(); ++i) {
            text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
        }
    }
    return text;
}

inline std::string escapedSlashes(const std::string& text) {
    std::string out;
    for (const char c : text) out += c == '/' ? std::string("\\/") : std::string(1, c);
    return out;
}

// Every UTF-16 unit as an upper-case \u escape, ASCII letters too.
inline std::string allUnicodeEscapes(const std::string& value) {
    std::string out;
    for (const QChar unit : QString::fromStdString(value)) {
        out += "\\u" + QString("%1").arg(unit.unicode(), 4, 16, QLatin1Char('0')).toUpper().toStdString();
    }
    return out;
}

// The value as a form field carries it: unreserved characters raw, every
// other byte %XX, a space "+" (or %20 when `plus` is off).
inline std::string urlEncoded(const std::string& value, bool upper, bool plus) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else if (c == ' ' && plus) {
            out += '+';
        } else {
            out += '%';
            out += digits[byte >> 4];
            out += digits[byte & 0xF];
        }
    }
    return out;
}

inline std::string base64Of(const std::string& bytes, QByteArray::Base64Options options = QByteArray::Base64Encoding) {
    return QByteArray::fromStdString(bytes).toBase64(options).toStdString();
}

// The secret's spellings at the first level of nesting.
inline std::vector<std::string> firstLevelSpellings(const std::string& secret) {
    const std::string escaped = jsonInside(secret, false);
    const std::string ascii = jsonInside(secret, true);
    return {escaped,
            ascii,
            upperHexEscapes(ascii),
            escapedSlashes(escaped),
            allUnicodeEscapes(secret),
            urlEncoded(secret, true, true),
            urlEncoded(secret, false, false),
            base64Of(secret),
            base64Of(secret, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)};
}

// A first-level spelling nested once more: put inside a JSON string (in
// each of the JSON spellings above) or URL-encoded.
inline std::vector<std::string> nestedOnceMore(const std::string& spelling) {
    const std::string escaped = jsonInside(spelling, false);
    return {escaped, upperHexEscapes(jsonInside(spelling, true)), escapedSlashes(escaped), allUnicodeEscapes(spelling),
            urlEncoded(spelling, false, true)};
}

// Every spelling at the first and the second level.
inline std::vector<std::string> spellingsAtTwoLevels(const std::string& secret) {
    std::vector<std::string> all;
    for (const std::string& first : firstLevelSpellings(secret)) {
        all.push_back(first);
        for (std::string& second : nestedOnceMore(first)) all.push_back(std::move(second));
    }
    return all;
}

}  // namespace nurv::testing
