#include "core/text/redaction.h"

#include "core/base/text.h"
#include "core/text/base64.h"
#include "core/text/json_escapes.h"

#include <algorithm>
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

// --- Secrets echoed inside JSON text ---
//
// A server that echoes a request value puts it into a JSON string, where
// each character may be spelled raw or as an escape: \" \\ \/ and the short
// control escapes, \uXXXX in either letter case for any character below
// U+10000, and a pair of surrogate escapes above it. A secret is found in
// every mix of these spellings, so no encoding choice of the server lets it
// through.
//
// An echo of a form or query value is URL-encoded: any byte may be spelled
// %XX in either letter case, and a space also as "+"; these mix with the
// JSON spellings too.

struct EchoUnit {
    std::string raw;         // the character's UTF-8 bytes (one byte when malformed)
    char32_t codePoint = 0;  // unset (0xFFFFFFFF) for a malformed byte
};

struct EchoPattern {
    std::string text;
    std::vector<EchoUnit> units;
    // The fewest leading units that count as a spelling: all of them, or,
    // for a secret itself, a prefix long enough to tell (a server that
    // cuts an echoed value short shows its beginning).
    std::size_t leadingUnits = 0;
};

constexpr char32_t kMalformedUnit = 0xFFFFFFFF;

EchoPattern echoPatternOf(const std::string& text) {
    EchoPattern pattern;
    pattern.text = text;
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8CodePoint unit = decodeUtf8At(text, pos);
        pattern.units.push_back({text.substr(pos, unit.length), unit.valid ? unit.codePoint : kMalformedUnit});
        pos += unit.length;
    }
    pattern.leadingUnits = pattern.units.size();
    return pattern;
}

void appendUnicodeEscape(std::string& out, unsigned value) {
    static constexpr char digits[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += digits[(value >> shift) & 0xF];
}

// The text as the inside of a JSON string: quotes, backslashes and control
// characters escaped; with `asciiOnly` every other character as \u escapes.
std::string jsonStringEscaped(const std::string& text, bool asciiOnly) {
    std::string out;
    for (const EchoUnit& unit : echoPatternOf(text).units) {
        const char32_t c = unit.codePoint;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            appendUnicodeEscape(out, static_cast<unsigned>(c));
        } else if (asciiOnly && c >= 0x80 && c != kMalformedUnit) {
            if (c < 0x10000) {
                appendUnicodeEscape(out, static_cast<unsigned>(c));
            } else {
                const char32_t offset = c - 0x10000;
                appendUnicodeEscape(out, static_cast<unsigned>(0xD800 + (offset >> 10)));
                appendUnicodeEscape(out, static_cast<unsigned>(0xDC00 + (offset & 0x3FF)));
            }
        } else {
            out += unit.raw;
        }
    }
    return out;
}

std::optional<unsigned> hexDigitOf(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    return std::nullopt;
}

// The four hexadecimal digits of a \u escape at `pos` (pointing at the
// backslash), in either case; nothing when they do not read.
std::optional<unsigned> unicodeEscapeAt(std::string_view text, std::size_t pos) {
    if (text.size() - pos < 6 || text[pos] != '\\' || text[pos + 1] != 'u') return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = pos + 2; i < pos + 6; ++i) {
        const std::optional<unsigned> digit = hexDigitOf(text[i]);
        if (!digit) return std::nullopt;
        value = value * 16 + *digit;
    }
    return value;
}

char shortEscapeOf(char32_t c) {
    switch (c) {
        case '"':
            return '"';
        case '\\':
            return '\\';
        case '/':
            return '/';
        case '\b':
            return 'b';
        case '\f':
            return 'f';
        case '\n':
            return 'n';
        case '\r':
            return 'r';
        case '\t':
            return 't';
        default:
            return 0;
    }
}

// True when `%XX` at `pos` spells the byte `byte`.
bool percentByteAt(std::string_view text, std::size_t pos, unsigned char byte) {
    if (pos + 3 > text.size() || text[pos] != '%') return false;
    const std::optional<unsigned> high = hexDigitOf(text[pos + 1]);
    const std::optional<unsigned> low = hexDigitOf(text[pos + 2]);
    return high && low && (*high << 4 | *low) == static_cast<unsigned>(byte);
}

// Adds the ends of the URL-encoded spellings of `unit` at `pos`: each byte
// raw or %XX, a space also "+".
void addPercentEnds(std::string_view text, std::size_t pos, const EchoUnit& unit, std::vector<std::size_t>& ends) {
    std::vector<std::size_t> reached{pos};
    std::vector<std::size_t> next;
    for (const char c : unit.raw) {
        const auto byte = static_cast<unsigned char>(c);
        next.clear();
        for (const std::size_t at : reached) {
            if (at < text.size() && (text[at] == c || (c == ' ' && text[at] == '+'))) next.push_back(at + 1);
            if (percentByteAt(text, at, byte)) next.push_back(at + 3);
        }
        if (next.empty()) return;
        reached.swap(next);
    }
    ends.insert(ends.end(), reached.begin(), reached.end());
}

// Adds the ends of every spelling of `unit` that starts at `pos`.
void addSpellingEnds(std::string_view text, std::size_t pos, const EchoUnit& unit, std::vector<std::size_t>& ends) {
    if (text.compare(pos, unit.raw.size(), unit.raw) == 0) ends.push_back(pos + unit.raw.size());
    if (pos < text.size() && (text[pos] == '%' || text[pos] == '+')) {
        addPercentEnds(text, pos, unit, ends);
    }
    if (pos >= text.size() || text[pos] != '\\' || unit.codePoint == kMalformedUnit) return;
    const char escape = shortEscapeOf(unit.codePoint);
    if (escape != 0 && pos + 1 < text.size() && text[pos + 1] == escape) ends.push_back(pos + 2);
    const std::optional<unsigned> first = unicodeEscapeAt(text, pos);
    if (!first) return;
    if (unit.codePoint < 0x10000) {
        if (*first == unit.codePoint) ends.push_back(pos + 6);
        return;
    }
    const char32_t offset = unit.codePoint - 0x10000;
    const std::optional<unsigned> second = unicodeEscapeAt(text, pos + 6);
    if (*first == 0xD800 + (offset >> 10) && second && *second == 0xDC00 + (offset & 0x3FF)) {
        ends.push_back(pos + 12);
    }
}

// The end of the longest spelling of the whole pattern that starts at
// `start`, or nothing. The set of reachable ends stays small: only a
// backslash has more than one spelling that can start with the same byte.
std::optional<std::size_t> echoEndAt(std::string_view text, std::size_t start, const EchoPattern& pattern) {
    std::vector<std::size_t> reached{start};
    std::vector<std::size_t> next;
    for (std::size_t spelled = 0; spelled < pattern.units.size(); ++spelled) {
        next.clear();
        for (std::size_t pos : reached) addSpellingEnds(text, pos, pattern.units[spelled], next);
        if (next.empty()) {
            if (spelled >= pattern.leadingUnits) return reached.back();
            return std::nullopt;
        }
        std::sort(next.begin(), next.end());
        next.erase(std::unique(next.begin(), next.end()), next.end());
        reached.swap(next);
    }
    return reached.back();
}

// A stretch of the original text that spells a secret.
struct SpelledRange {
    std::size_t start = 0;
    std::size_t end = 0;
};

// Adds the stretches of `text` that spell the pattern, longest from each
// start, one after the other.
void findEchoes(std::string_view text, const EchoPattern& pattern, std::vector<SpelledRange>& found) {
    if (pattern.units.empty()) return;
    const char first = pattern.units.front().raw.front();
    for (std::size_t pos = 0; pos < text.size();) {
        if (text[pos] == first || text[pos] == '\\' || text[pos] == '%' || text[pos] == '+') {
            if (const std::optional<std::size_t> end = echoEndAt(text, pos, pattern)) {
                found.push_back({pos, *end});
                pos = *end;
                continue;
            }
        }
        ++pos;
    }
}

// --- Secrets nested deeper ---
//
// A JSON text quoted inside another JSON string (or URL-encoded, or both)
// escapes each escape once more: a level that the one-level spellings above
// do not reach. The text is decoded a level at a time, its JSON escapes or
// its %XX bytes (wherever they stand; each way on its own, so that a
// secret's own "%20" or "\u0041" stays as it is on the other way), and each
// level is searched; every byte of a level knows the stretch of the
// original text it came from, and that stretch is what is redacted.

struct EchoLevel {
    std::string text;
    std::vector<std::size_t> from;   // per byte: where its spelling starts in the original
    std::vector<std::size_t> until;  // per byte: where it ends there
};

// Enough for any nesting a server builds: a deeper chain of escapes is no
// echo.
constexpr std::size_t kMostEchoLevels = 64;

char32_t shortEscapeValue(char c) {
    switch (c) {
        case '"':
        case '\\':
        case '/':
            return static_cast<char32_t>(c);
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        default:
            return 0;
    }
}

// The escape at `pos` decoded: its character and its length; nothing when
// no escape stands there (or a lone surrogate).
std::optional<std::pair<char32_t, std::size_t>> escapeAt(std::string_view text, std::size_t pos, bool percent) {
    if (percent) {
        if (text[pos] != '%') return std::nullopt;
        if (pos + 3 > text.size()) return std::nullopt;
        const std::optional<unsigned> high = hexDigitOf(text[pos + 1]);
        const std::optional<unsigned> low = hexDigitOf(text[pos + 2]);
        if (!high || !low) return std::nullopt;
        return std::pair<char32_t, std::size_t>{static_cast<char32_t>(*high << 4 | *low), 3};
    }
    if (text[pos] != '\\' || pos + 1 >= text.size()) return std::nullopt;
    if (const char32_t value = shortEscapeValue(text[pos + 1]); value != 0) return std::pair{value, std::size_t{2}};
    const std::optional<unsigned> first = unicodeEscapeAt(text, pos);
    if (!first) return std::nullopt;
    if (*first < 0xD800 || *first > 0xDFFF) return std::pair{static_cast<char32_t>(*first), std::size_t{6}};
    const std::optional<unsigned> second = pos + 6 < text.size() ? unicodeEscapeAt(text, pos + 6) : std::nullopt;
    if (*first > 0xDBFF || !second || *second < 0xDC00 || *second > 0xDFFF) return std::nullopt;
    return std::pair{static_cast<char32_t>(0x10000 + ((*first - 0xD800) << 10) + (*second - 0xDC00)), std::size_t{12}};
}

// The level below `level`: every JSON escape (or every %XX byte) decoded,
// everything else as it stands; nothing when none was found.
std::optional<EchoLevel> decodedLevel(const EchoLevel& level, bool percent) {
    const std::string_view text = level.text;
    EchoLevel next;
    bool decoded = false;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t length = 1;
        const std::size_t before = next.text.size();
        if (const auto escape = text[pos] == (percent ? '%' : '\\') ? escapeAt(text, pos, percent) : std::nullopt) {
            // A %XX byte is one byte of a character; an escape a whole one.
            if (percent) {
                next.text += static_cast<char>(escape->first);
            } else {
                appendUtf8(next.text, escape->first);
            }
            length = escape->second;
            decoded = true;
        } else {
            next.text += text[pos];
        }
        for (std::size_t i = before; i < next.text.size(); ++i) {
            next.from.push_back(level.from[pos]);
            next.until.push_back(level.until[pos + length - 1]);
        }
        pos += length;
    }
    if (!decoded) return std::nullopt;
    return next;
}

// The original text as redaction gives it: each stretch that spells a
// secret at any level of nesting replaced by one marker.
std::string redactSpelledRanges(std::string_view text, const std::vector<EchoPattern>& patterns) {
    EchoLevel level;
    level.text = std::string(text);
    for (std::size_t i = 0; i < text.size(); ++i) {
        level.from.push_back(i);
        level.until.push_back(i + 1);
    }
    std::vector<SpelledRange> ranges;
    std::vector<SpelledRange> found;
    // The levels still to search, and the texts already met on another way.
    std::vector<EchoLevel> open{std::move(level)};
    std::vector<std::string> seen;
    for (std::size_t searched = 0; !open.empty() && searched < kMostEchoLevels; ++searched) {
        EchoLevel current = std::move(open.front());
        open.erase(open.begin());
        for (const EchoPattern& pattern : patterns) {
            found.clear();
            findEchoes(current.text, pattern, found);
            for (const SpelledRange& range : found)
                ranges.push_back({current.from[range.start], current.until[range.end - 1]});
        }
        for (const bool percent : {false, true}) {
            std::optional<EchoLevel> next = decodedLevel(current, percent);
            if (!next || std::find(seen.begin(), seen.end(), next->text) != seen.end()) continue;
            seen.push_back(next->text);
            open.push_back(std::move(*next));
        }
    }
    if (ranges.empty()) return std::string(text);
    std::sort(ranges.begin(), ranges.end(), [](const SpelledRange& a, const SpelledRange& b) {
        return a.start < b.start || (a.start == b.start && a.end > b.end);
    });
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    for (std::size_t i = 0; i < ranges.size();) {
        std::size_t end = ranges[i].end;
        std::size_t j = i + 1;
        while (j < ranges.size() && ranges[j].start < end) end = std::max(end, ranges[j++].end);
        out.append(text, copied, ranges[i].start - copied);
        out += redactedMarker;
        copied = end;
        i = j;
    }
    out.append(text, copied, std::string_view::npos);
    return out;
}

// The shortest base64 piece that is taken for a secret inside a longer
// base64 text: shorter pieces would match ordinary words.
constexpr std::size_t kShortestBase64Piece = 6;

// The base64 spellings of `secret`: its own encoding in both alphabets, with
// and without padding, and, for a secret inside a longer encoded text, the
// characters that depend on its bytes alone at each of the three byte
// offsets the secret can start at.
std::vector<std::string> base64Spellings(const std::string& secret) {
    std::vector<std::string> forms;
    for (const bool urlSafe : {false, true}) {
        const auto encode = [urlSafe](std::string_view bytes) {
            return urlSafe ? encodeBase64Url(bytes) : toBase64(bytes);
        };
        const std::string whole = encode(secret);
        forms.push_back(whole);
        forms.push_back(whole.substr(0, whole.find('=')));
        for (std::size_t offset = 0; offset < 3; ++offset) {
            const std::string encoded = encode(std::string(offset, '\0') + secret);
            const std::size_t first = (8 * offset + 5) / 6;
            const std::size_t end = 8 * (offset + secret.size()) / 6;
            if (end >= first + kShortestBase64Piece) forms.push_back(encoded.substr(first, end - first));
        }
    }
    return forms;
}

// Every character as a \u escape (a pair for one above U+FFFF), ASCII
// letters too, as a JSON writer that escapes everything spells it; its
// hexadecimal digits in the given case.
std::string allUnicodeEscaped(const std::string& text, bool upper) {
    std::string out;
    for (const EchoUnit& unit : echoPatternOf(text).units) {
        const char32_t c = unit.codePoint;
        if (c == kMalformedUnit) {
            out += unit.raw;
        } else if (c < 0x10000) {
            appendUnicodeEscape(out, static_cast<unsigned>(c));
        } else {
            appendUnicodeEscape(out, static_cast<unsigned>(0xD800 + ((c - 0x10000) >> 10)));
            appendUnicodeEscape(out, static_cast<unsigned>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
    if (upper) {
        for (char& c : out)
            if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// The text's UTF-16 bytes in either byte order (what a Windows program or
// a .NET service encodes before it spells bytes in base64 or hex).
std::vector<std::string> utf16Forms(const std::string& text) {
    std::string little;
    std::string big;
    const auto addUnit = [&](unsigned unit) {
        little += static_cast<char>(unit & 0xFF);
        little += static_cast<char>(unit >> 8);
        big += static_cast<char>(unit >> 8);
        big += static_cast<char>(unit & 0xFF);
    };
    for (const EchoUnit& unit : echoPatternOf(text).units) {
        const char32_t c = unit.codePoint;
        if (c == kMalformedUnit) return {};
        if (c < 0x10000) {
            addUnit(static_cast<unsigned>(c));
        } else {
            addUnit(static_cast<unsigned>(0xD800 + ((c - 0x10000) >> 10)));
            addUnit(static_cast<unsigned>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
    return {little, big};
}

// The shortest hexadecimal spelling taken for a secret: shorter ones would
// match ordinary numbers.
constexpr std::size_t kShortestHexSpelling = 8;

// The secret's bytes as hexadecimal digits, in lower and in upper case.
std::vector<std::string> hexSpellings(const std::string& secret) {
    if (2 * secret.size() < kShortestHexSpelling) return {};
    static constexpr char lower[] = "0123456789abcdef";
    static constexpr char upper[] = "0123456789ABCDEF";
    std::string low;
    std::string up;
    for (const char c : secret) {
        const auto byte = static_cast<unsigned char>(c);
        low += lower[byte >> 4];
        low += lower[byte & 0xF];
        up += upper[byte >> 4];
        up += upper[byte & 0xF];
    }
    return {low, up};
}

}  // namespace

std::string redactSecretText(std::string_view input) { return redactSchemeCredentials(redactKeyedSecrets(input)); }

std::string withoutJsonEscapes(std::string_view input) {
    std::string text(input);
    for (std::size_t level = 0; level < kMostEchoLevels; ++level) {
        std::string decoded;
        decoded.reserve(text.size());
        bool found = false;
        for (std::size_t pos = 0; pos < text.size();) {
            const auto escape = text[pos] == '\\' ? escapeAt(text, pos, false) : std::nullopt;
            if (!escape) {
                decoded += text[pos++];
                continue;
            }
            appendUtf8(decoded, escape->first < 0x20 ? U' ' : escape->first);
            pos += escape->second;
            found = true;
        }
        if (!found) break;
        text = std::move(decoded);
    }
    return text;
}

// The shortest prefix of a secret taken for the secret cut short.
constexpr std::size_t kShortestSecretPrefix = 6;

std::string redactSecretValues(std::string_view input, const std::vector<std::string>& secrets) {
    std::vector<EchoPattern> patterns;
    const auto add = [&patterns](const std::string& form, std::size_t leadingUnits) {
        EchoPattern pattern = echoPatternOf(form);
        pattern.leadingUnits = std::min(pattern.units.size(), leadingUnits);
        const auto known = std::find_if(patterns.begin(), patterns.end(),
                                        [&](const EchoPattern& other) { return other.text == pattern.text; });
        if (known == patterns.end()) {
            patterns.push_back(std::move(pattern));
        } else {
            known->leadingUnits = std::min(known->leadingUnits, pattern.leadingUnits);
        }
    };
    for (const std::string& secret : secrets) {
        if (secret.empty()) continue;
        // The secret itself, and cut short to a prefix. The encodings a
        // server or a proxy may put it through, one on the other up to two
        // deep: its escaped forms as a JSON text that quotes the request
        // body inside a string would carry them, every character as a \u
        // escape, its UTF-16 bytes, base64 and hexadecimal. Each found in
        // every JSON and URL spelling, and inside a longer base64 text.
        add(secret, kShortestSecretPrefix);
        std::vector<std::string> inner{secret, jsonStringEscaped(secret, false), jsonStringEscaped(secret, true),
                                       allUnicodeEscaped(secret, false), allUnicodeEscaped(secret, true)};
        for (std::string& form : utf16Forms(secret)) inner.push_back(std::move(form));
        for (const bool urlSafe : {false, true}) {
            const std::string whole = urlSafe ? encodeBase64Url(secret) : toBase64(secret);
            inner.push_back(whole);
            inner.push_back(whole.substr(0, whole.find('=')));
        }
        for (std::string& form : hexSpellings(secret)) inner.push_back(std::move(form));
        for (const std::string& form : inner) {
            add(form, std::string::npos);
            for (const std::string& outer : base64Spellings(form)) add(outer, std::string::npos);
            for (const std::string& outer : hexSpellings(form)) add(outer, std::string::npos);
        }
    }
    return redactSpelledRanges(input, patterns);
}

}  // namespace nurv
