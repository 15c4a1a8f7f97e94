#include "core/text/redaction.h"

#include <optional>
#include <string_view>
#include <vector>

namespace nurv {

namespace {

// The text is scanned by hand rather than with a regular expression: the
// library's backtracking matcher recurses once per character of a repeated
// token, so a long run of letters or a long value overflowed the stack.
// Memory stays linear and the work stays about linear in the text length.
//
// Word characters, blanks and case folding are those of ASCII, as in
// ECMAScript patterns under the classic locale.

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool redactionIsWordChar(char c) { return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_'; }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A bare value runs up to a blank, a separator, a quote or a closing bracket.
bool endsBareValue(char c) {
    return isBlank(c) || c == ',' || c == ';' || c == '&' || c == '"' || c == '\'' || c == '}' || c == ']';
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool wordBoundaryAt(std::string_view text, std::size_t pos) {
    const bool before = pos > 0 && redactionIsWordChar(text[pos - 1]);
    const bool after = pos < text.size() && redactionIsWordChar(text[pos]);
    return before != after;
}

// `word` (lower case) at `pos`, in any case.
bool hasWordAt(std::string_view text, std::size_t pos, std::string_view word) {
    if (pos > text.size() || text.size() - pos < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (lowerAscii(text[pos + i]) != word[i]) return false;
    }
    return true;
}

std::size_t skipBlanks(std::string_view text, std::size_t pos) {
    while (pos < text.size() && isBlank(text[pos])) ++pos;
    return pos;
}

std::size_t bareValueEnd(std::string_view text, std::size_t pos) {
    while (pos < text.size() && !endsBareValue(text[pos])) ++pos;
    return pos;
}

// The backslashes that end a bare value from `start` to `end`. They stay
// after the marker: the last one escapes the character after the value, so
// dropping them would change where an open quote around the value closes
// (and a second redaction would then find another value there).
std::string_view trailingBackslashes(std::string_view text, std::size_t start, std::size_t end) {
    std::size_t from = end;
    while (from > start && text[from - 1] == '\\') --from;
    return text.substr(from, end - from);
}

// A word that ends in `tail`, led by letters and one optional "_" or "-"
// (new_password, accessToken): the ends of the candidates at `pos`, longest
// lead first, the separated form before the plain one.
void appendLedWordEnds(std::string_view text, std::size_t pos, std::string_view tail, std::vector<std::size_t>& ends) {
    std::size_t letters = 0;
    while (pos + letters < text.size() && isAsciiLetter(text[pos + letters])) ++letters;
    for (std::size_t lead = letters + 1; lead-- > 0;) {
        const std::size_t at = pos + lead;
        if (at < text.size() && (text[at] == '_' || text[at] == '-') && hasWordAt(text, at + 1, tail)) {
            ends.push_back(at + 1 + tail.size());
        }
        if (hasWordAt(text, at, tail)) ends.push_back(at + tail.size());
    }
}

// "api key", "api_key", "apikey", ...: `first`, one optional separator, `second`.
void appendPairEnds(std::string_view text, std::size_t pos, std::string_view first, std::string_view second,
                    std::vector<std::size_t>& ends) {
    if (!hasWordAt(text, pos, first)) return;
    const std::size_t at = pos + first.size();
    if (at < text.size() && (text[at] == ' ' || text[at] == '_' || text[at] == '-') &&
        hasWordAt(text, at + 1, second)) {
        ends.push_back(at + 1 + second.size());
    }
    if (hasWordAt(text, at, second)) ends.push_back(at + second.size());
}

// The ends of the secret words that may start at `pos`, in the order they
// are tried; the first whose word, separator and value all read wins.
void secretWordEnds(std::string_view text, std::size_t pos, std::vector<std::size_t>& ends) {
    ends.clear();
    for (std::string_view word :
         {std::string_view("authorization"), std::string_view("password"), std::string_view("passwd")}) {
        if (hasWordAt(text, pos, word)) ends.push_back(pos + word.size());
    }
    appendLedWordEnds(text, pos, "password", ends);
    appendLedWordEnds(text, pos, "token", ends);
    appendPairEnds(text, pos, "api", "key", ends);
    appendPairEnds(text, pos, "device", "key", ends);
}

enum class ValueKind { doubleQuoted, singleQuoted, bare };

struct KeyedSecret {
    std::size_t valueStart = 0;  // after the word, its separator and blanks
    std::size_t schemeEnd = 0;   // bare values: after "Bearer " and the like
    std::size_t end = 0;         // after the value
    ValueKind kind = ValueKind::bare;
};

// Where a quoted value was last found unclosed: from its opening quote to
// the point where the scan gave up. A quote inside that span was passed over
// as an escaped character, so a scan from it runs in step with the failed
// one and fails too; the span is not scanned again.
struct UnclosedQuotes {
    std::size_t doubleFrom = 0;
    std::size_t doubleUntil = 0;
    std::size_t singleFrom = 0;
    std::size_t singleUntil = 0;
};

// The end of a double-quoted value opened at `pos` (backslash escapes, not
// of a line break), or nothing when it is not closed.
std::optional<std::size_t> doubleQuotedEnd(std::string_view text, std::size_t pos, UnclosedQuotes& unclosed) {
    if (pos >= unclosed.doubleFrom && pos < unclosed.doubleUntil) return std::nullopt;
    std::size_t at = pos + 1;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"') return at + 1;
        if (c == '\\') {
            if (at + 1 >= text.size() || text[at + 1] == '\n' || text[at + 1] == '\r') break;
            at += 2;
        } else {
            ++at;
        }
    }
    unclosed.doubleFrom = pos;
    unclosed.doubleUntil = at;
    return std::nullopt;
}

std::optional<std::size_t> singleQuotedEnd(std::string_view text, std::size_t pos, UnclosedQuotes& unclosed) {
    if (pos >= unclosed.singleFrom && pos < unclosed.singleUntil) return std::nullopt;
    const std::size_t close = text.find('\'', pos + 1);
    if (close != std::string_view::npos) return close + 1;
    unclosed.singleFrom = pos;
    unclosed.singleUntil = text.size();
    return std::nullopt;
}

// Where the value after a secret word that ends at `wordEnd` starts: past
// the word's separator and blanks; nothing without a separator or value.
std::optional<std::size_t> valueStartAfterWord(std::string_view text, std::size_t wordEnd) {
    if (!wordBoundaryAt(text, wordEnd)) return std::nullopt;
    std::size_t at = wordEnd;
    if (at < text.size() && (text[at] == '"' || text[at] == '\'')) ++at;  // a JSON key's closing quote
    at = skipBlanks(text, at);
    if (at >= text.size() || (text[at] != ':' && text[at] != '=')) return std::nullopt;
    at = skipBlanks(text, at + 1);
    if (at >= text.size()) return std::nullopt;
    return at;
}

// A secret word with its separator and a value begins at `pos`.
bool startsKeyedSecret(std::string_view text, std::size_t pos) {
    if (!wordBoundaryAt(text, pos)) return false;
    std::vector<std::size_t> ends;
    secretWordEnds(text, pos, ends);
    for (std::size_t end : ends) {
        if (valueStartAfterWord(text, end)) return true;
    }
    return false;
}

// The separator and value after a secret word that ends at `wordEnd`.
std::optional<KeyedSecret> valueAfterWord(std::string_view text, std::size_t wordEnd, UnclosedQuotes& unclosed) {
    const std::optional<std::size_t> start = valueStartAfterWord(text, wordEnd);
    if (!start) return std::nullopt;
    const std::size_t at = *start;

    KeyedSecret secret;
    secret.valueStart = at;
    if (text[at] == '"') {
        const auto end = doubleQuotedEnd(text, at, unclosed);
        if (!end) return std::nullopt;
        secret.kind = ValueKind::doubleQuoted;
        secret.end = *end;
        return secret;
    }
    if (text[at] == '\'') {
        const auto end = singleQuotedEnd(text, at, unclosed);
        if (!end) return std::nullopt;
        secret.kind = ValueKind::singleQuoted;
        secret.end = *end;
        return secret;
    }
    for (std::string_view scheme : {std::string_view("bearer"), std::string_view("basic"), std::string_view("token")}) {
        if (!hasWordAt(text, at, scheme)) continue;
        const std::size_t credential = skipBlanks(text, at + scheme.size());
        if (credential > at + scheme.size() && credential < text.size() && !endsBareValue(text[credential])) {
            if (startsKeyedSecret(text, credential)) return std::nullopt;  // as for a bare value below
            secret.schemeEnd = credential;
            secret.end = bareValueEnd(text, credential);
            return secret;
        }
    }
    if (endsBareValue(text[at])) return std::nullopt;
    // A bare "value" that is itself the next secret word with its separator
    // ("api_key: token: t") is no value: the scan goes on to that pair, so
    // that its value is the one replaced.
    if (startsKeyedSecret(text, at)) return std::nullopt;
    secret.schemeEnd = at;
    secret.end = bareValueEnd(text, at);
    return secret;
}

std::string redactKeyedSecrets(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::vector<std::size_t> ends;
    UnclosedQuotes unclosed;
    std::size_t copied = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::optional<KeyedSecret> secret;
        if (wordBoundaryAt(text, pos)) {
            secretWordEnds(text, pos, ends);
            for (std::size_t end : ends) {
                if ((secret = valueAfterWord(text, end, unclosed))) break;
            }
        }
        if (!secret) {
            ++pos;
            continue;
        }
        out.append(text, copied, secret->valueStart - copied);
        switch (secret->kind) {
            case ValueKind::doubleQuoted:
                out += '"';
                out += redactedMarker;
                out += '"';
                break;
            case ValueKind::singleQuoted:
                out += '\'';
                out += redactedMarker;
                out += '\'';
                break;
            case ValueKind::bare:
                out.append(text, secret->valueStart, secret->schemeEnd - secret->valueStart);
                out += redactedMarker;
                out += trailingBackslashes(text, secret->schemeEnd, secret->end);
                break;
        }
        copied = pos = secret->end;
    }
    out.append(text, copied, std::string_view::npos);
    return out;
}

// The credential after a "Bearer" or "Basic" word anywhere in the text.
std::string redactSchemeCredentials(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t credential = 0;
        if (wordBoundaryAt(text, pos)) {
            for (std::string_view scheme : {std::string_view("bearer"), std::string_view("basic")}) {
                if (!hasWordAt(text, pos, scheme)) continue;
                const std::size_t at = skipBlanks(text, pos + scheme.size());
                if (at > pos + scheme.size() && at < text.size() && !endsBareValue(text[at])) credential = at;
                break;
            }
        }
        if (credential == 0) {
            ++pos;
            continue;
        }
        out.append(text, copied, credential - copied);
        out += redactedMarker;
        copied = pos = bareValueEnd(text, credential);
        out += trailingBackslashes(text, credential, copied);
    }
    out.append(text, copied, std::string_view::npos);
    return out;
}

}  // namespace

std::string redactSecretText(std::string_view input) { return redactSchemeCredentials(redactKeyedSecrets(input)); }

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
