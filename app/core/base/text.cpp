/*
 * Works on UTF-8 bytes, passing through QString only for the edge conversions and for case mapping
 * beyond the fast path. decodeUtf8At is the strict decoder at the base; a lenient wrapper drops
 * its valid flag, so trimming, splitting, counting and comparison read an ill-formed byte as one
 * U+FFFD and still move forward. The functions keep no state between calls.
 */
#include "core/base/text.h"

#include <algorithm>
#include <optional>

#include <QStringView>

namespace nurv {

// The size is passed explicitly, so a view needs no terminating zero and zero bytes inside it are
// kept.
QString toQString(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

std::string toStdString(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool isUnicodeWhiteSpace(char32_t c) {
    switch (c) {
        case 0x0009:
        case 0x000A:
        case 0x000B:
        case 0x000C:
        case 0x000D:
        case 0x0020:
        case 0x0085:
        case 0x00A0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
        case 0xFEFF:
            return true;
        default:
            // The run of typographic spaces, U+2000 to U+200A; the zero-width space U+200B just
            // after it counts as text.
            return c >= 0x2000 && c <= 0x200A;
    }
}

// `pos` must lie inside the text, since the lead byte is read without a check. The lead byte tells
// how many continuation bytes follow, and each adds six bits: D0 96 gives 0x10, then (0x10 << 6) |
// 0x16 = U+0416. Failures report length 1, so a caller's loop steps over one bad byte and tries
// again at the next.
Utf8CodePoint decodeUtf8At(std::string_view text, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const Utf8CodePoint invalid{0xFFFD, 1, false};
    const unsigned char lead = byte(pos);
    std::size_t need = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        return {lead, 1, true};
    } else if ((lead & 0xE0) == 0xC0) {
        need = 1;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        need = 2;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        need = 3;
        cp = lead & 0x07;
    } else {
        return invalid;
    }
    for (std::size_t i = 1; i <= need; ++i) {
        if (pos + i >= text.size() || (byte(pos + i) & 0xC0) != 0x80) return invalid;
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    // Indexed by the number of continuation bytes: the smallest code point that needs that many.
    // C0 AF would decode to 0x2F, below 0x80, and is refused as overlong.
    static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[need] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return invalid;
    return {cp, need + 1, true};
}

bool readFixedDigits(std::string_view text, std::size_t& pos, std::size_t count, int& out) {
    if (pos + count > text.size()) return false;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    // Both outputs are written only once every digit has been read, so a failed read leaves them
    // untouched.
    out = value;
    pos += count;
    return true;
}

namespace {

// Lenient decoding for counting and trimming: ill-formed bytes count as one
// U+FFFD each.
char32_t decodeUtf8(std::string_view text, std::size_t pos, std::size_t& length) {
    const Utf8CodePoint decoded = decodeUtf8At(text, pos);
    length = decoded.length;
    return decoded.codePoint;
}

}  // namespace

std::string trimText(std::string_view text) { return std::string(trimmedView(text)); }

std::string_view trimmedView(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end) {
        std::size_t length = 0;
        if (!isUnicodeWhiteSpace(decodeUtf8(text, begin, length))) break;
        begin += length;
    }
    // Walk back from the end one code point at a time; a malformed tail
    // counts as text and stops the walk.
    while (end > begin) {
        // Steps back over at most three continuation bytes to a possible lead byte, then decodes
        // forwards from there. Unless the decoded character ends exactly at `end`, the tail is
        // malformed: for "a" followed by a stray A0, the walk reaches "a", whose length 1 stops
        // short of `end`, and the stray byte stays.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && end - start < 4) --start;
        std::size_t length = 0;
        const char32_t cp = decodeUtf8(text, start, length);
        if (start + length != end || !isUnicodeWhiteSpace(cp)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

// The same answer as trimText(text).empty() without building the copy.
bool isBlank(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t length = 0;
        if (!isUnicodeWhiteSpace(decodeUtf8(text, pos, length))) return false;
        pos += length;
    }
    return true;
}

std::string joinTexts(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Empty parts keep their separators: "a", "" and "b" joined with "," give "a,,b".
        if (i > 0) text += separator;
        text += parts[i];
    }
    return text;
}

std::vector<std::string> splitAtWhiteSpace(std::string_view text) {
    std::vector<std::string> words;
    std::size_t wordBegin = 0;
    bool inWord = false;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t length = 0;
        const bool space = isUnicodeWhiteSpace(decodeUtf8(text, pos, length));
        // A word is stored at the first white space after it; further white space in the same run
        // finds inWord false and adds nothing. A word that reaches the end of the text is stored
        // after the loop.
        if (space && inWord) words.emplace_back(text.substr(wordBegin, pos - wordBegin));
        if (!space && !inWord) wordBegin = pos;
        inWord = !space;
        pos += length;
    }
    if (inWord) words.emplace_back(text.substr(wordBegin));
    return words;
}

namespace {

// Lower case of text made only of ASCII and the basic Cyrillic block
// (U+0400..U+045F), byte by byte, as Qt maps those letters; nothing for any
// other text. Names and search texts are nearly always of this kind, and the
// SQL case fold runs once per row of a search.
std::optional<std::string> lowerAsciiCyrillic(std::string_view text) {
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto byte = static_cast<unsigned char>(out[i]);
        if (byte < 0x80) {
            if (byte >= 'A' && byte <= 'Z') out[i] = static_cast<char>(byte + 32);
            continue;
        }
        // A lone byte above ASCII at the very end cannot be a whole letter, so the text is left to
        // the Qt path.
        if (i + 1 >= out.size()) return std::nullopt;
        const auto next = static_cast<unsigned char>(out[i + 1]);
        // The lower-case letters straddle the lead bytes D0 and D1, hence three shifts: Ё D0 81
        // becomes D1 91, П D0 9F becomes D0 BF, and Р D0 A0 becomes D1 80. Second bytes from B0 up
        // are lower case already and stay. Every result is two bytes long, so the text can be
        // changed in place.
        if (byte == 0xD0 && next >= 0x80 && next <= 0xBF) {
            if (next <= 0x8F) {  // Ѐ..Џ -> ѐ..џ
                out[i] = static_cast<char>(0xD1);
                out[i + 1] = static_cast<char>(next + 0x10);
            } else if (next <= 0x9F) {  // А..П -> а..п
                out[i + 1] = static_cast<char>(next + 0x20);
            } else if (next <= 0xAF) {  // Р..Я -> р..я
                out[i] = static_cast<char>(0xD1);
                out[i + 1] = static_cast<char>(next - 0x20);
            }
        } else if (!(byte == 0xD1 && next >= 0x80 && next <= 0x9F)) {
            // D1 80 to D1 9F are lower-case letters already and pass unchanged; anything else
            // drops the partial result.
            return std::nullopt;
        }
        // Skips the second byte of the pair, which the loop would otherwise take for a lead byte.
        ++i;
    }
    return out;
}

}  // namespace

std::string toLowerText(std::string_view text) {
    // The fast path must give what Qt would, because the text alone decides which of the two runs
    // and their results are compared as keys.
    if (std::optional<std::string> fast = lowerAsciiCyrillic(text)) return std::move(*fast);
    return toStdString(toQString(text).toLower());
}

std::string toUpperText(std::string_view text) { return toStdString(toQString(text).toUpper()); }

std::string normalizedKey(std::string_view text) { return toLowerText(trimText(text)); }

std::string toLowerAscii(std::string_view text) {
    // Bytes of multi-byte characters are all 0x80 or above, so testing single bytes for A to Z
    // cannot damage them.
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string foldYo(std::string_view text) {
    std::string out;
    // Each replacement is as long as the letter it replaces, so the result has exactly the input's
    // size.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "ё" is D1 91, "Ё" is D0 81; "е" is D0 B5, "Е" is D0 95.
        if (i + 1 < text.size() && static_cast<unsigned char>(text[i]) == 0xD1 &&
            static_cast<unsigned char>(text[i + 1]) == 0x91) {
            out += "\xD0\xB5";
            ++i;
        } else if (i + 1 < text.size() && static_cast<unsigned char>(text[i]) == 0xD0 &&
                   static_cast<unsigned char>(text[i + 1]) == 0x81) {
            out += "\xD0\x95";
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::size_t utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t length = 0;
        const char32_t cp = decodeUtf8(text, pos, length);
        pos += length;
        // Code points from U+10000 up take a surrogate pair: "a", "ё" and U+1F600 are 7 bytes but
        // 1 + 1 + 2 = 4 units.
        units += cp >= 0x10000 ? 2 : 1;
    }
    return units;
}

std::size_t codePointCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) {
        std::size_t length = 0;
        decodeUtf8(text, pos, length);
        pos += length;
    }
    return count;
}

int compareUtf16(std::string_view a, std::string_view b) {
    // UTF-8 byte order equals code point order; UTF-16 order differs only
    // where a supplementary character (surrogates D800-DFFF) meets a BMP
    // character in E000-FFFF, so compare code points mapped to UTF-16 keys.
    // Equal leading bytes are equal characters: skip them at once, then go
    // back to the start of the character in which the texts first differ.
    std::size_t common = 0;
    // П (D0 9F) and Я (D0 AF) share their first byte and differ in the second, so the position
    // moves back from 1 to 0 and both letters are decoded whole. Three steps suffice, as a
    // character has at most three continuation bytes.
    const std::size_t shorter = std::min(a.size(), b.size());
    while (common < shorter && a[common] == b[common]) ++common;
    const auto isContinuation = [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; };
    for (int back = 0;
         back < 3 && common > 0 && common < shorter && (isContinuation(a[common]) || isContinuation(b[common]));
         ++back) {
        --common;
    }
    std::size_t i = common;
    std::size_t j = common;
    while (i < a.size() && j < b.size()) {
        const auto ba = static_cast<unsigned char>(a[i]);
        const auto bb = static_cast<unsigned char>(b[j]);
        if (ba < 0x80 && bb < 0x80) {  // ASCII on both sides: the byte is the code unit
            if (ba != bb) return ba < bb ? -1 : 1;
            ++i;
            ++j;
            continue;
        }
        std::size_t la = 0;
        std::size_t lb = 0;
        const char32_t ca = decodeUtf8(a, i, la);
        const char32_t cb = decodeUtf8(b, j, lb);
        if (ca != cb) {
            // The first UTF-16 unit decides the order: U+1F600 starts with D83D and so sorts
            // before U+FF01, although its code point is larger.
            const auto firstUnit = [](char32_t cp) -> char32_t {
                return cp >= 0x10000 ? 0xD800 + ((cp - 0x10000) >> 10) : cp;
            };
            const char32_t ua = firstUnit(ca);
            const char32_t ub = firstUnit(cb);
            if (ua != ub) return ua < ub ? -1 : 1;
            return ca < cb ? -1 : 1;  // same lead surrogate: low surrogates order as code points
        }
        i += la;
        j += lb;
    }
    // No difference was found before one text ran out, so the longer one sorts after its own
    // prefix.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

std::string truncateUtf16(std::string_view text, std::size_t units) {
    std::size_t used = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t length = 0;
        const char32_t cp = decodeUtf8(text, pos, length);
        const std::size_t width = cp >= 0x10000 ? 2 : 1;
        // A pair counts as 2 at once, so "a" and U+1F600 cut to 2 units give "a" alone: 1 + 2
        // exceeds 2.
        if (used + width > units) break;
        used += width;
        pos += length;
    }
    return std::string(text.substr(0, pos));
}

// Returns a reference to one of the three arguments, so a form passed as a temporary must not be
// kept beyond the full expression.
const std::string& russianPlural(long long count, const std::string& one, const std::string& few,
                                 const std::string& many) {
    // Unsigned, so that the most negative count has a magnitude too.
    const unsigned long long n =
        count < 0 ? 0ULL - static_cast<unsigned long long>(count) : static_cast<unsigned long long>(count);
    const unsigned long long lastTwo = n % 100;
    const unsigned long long last = n % 10;
    // The teens go first, since their last digit would mislead: 111 has lastTwo 11 and takes
    // `many`, while 21 goes on to last 1 and takes `one`.
    if (lastTwo >= 11 && lastTwo <= 14) return many;
    if (last == 1) return one;
    if (last >= 2 && last <= 4) return few;
    return many;
}

void appendUtf8(std::string& out, char32_t codePoint) {
    const auto c = static_cast<std::uint32_t>(codePoint);
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // The three-byte form carries 4 + 6 + 6 bits: U+20AC becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8CodePoint decoded = decodeUtf8At(text, pos);
        // Uses the strict decoder directly, because the lenient wrapper could not tell a bad byte
        // from a real U+FFFD in the text.
        if (!decoded.valid) return false;
        pos += decoded.length;
    }
    return true;
}

std::string digitsOnly(std::string_view text) {
    std::string digits;
    for (char c : text) {
        // Only ASCII digits match, so "+7 (912)" gives "7912" and digits of other scripts are
        // dropped.
        if (c >= '0' && c <= '9') digits += c;
    }
    return digits;
}

}  // namespace nurv
