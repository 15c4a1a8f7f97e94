#include "core/json/canonical_json.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/digests.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

namespace nurv {

namespace {

constexpr char kCanonicalJsonHexDigits[] = "0123456789abcdef";

void appendUnitEscape(std::string& out, unsigned unit) {
    out += "\\u";
    out += kCanonicalJsonHexDigits[(unit >> 12) & 0xF];
    out += kCanonicalJsonHexDigits[(unit >> 8) & 0xF];
    out += kCanonicalJsonHexDigits[(unit >> 4) & 0xF];
    out += kCanonicalJsonHexDigits[unit & 0xF];
}

[[noreturn]] void throwInvalidUtf8() { throw FormatError("JSON text contains invalid UTF-8."); }

// A surrogate code unit encoded on its own as three bytes (ED A0..BF xx), or
// nothing when the bytes at `pos` are something else.
int surrogateAt(std::string_view text, std::size_t pos) {
    if (pos + 2 >= text.size() || static_cast<unsigned char>(text[pos]) != 0xED) return -1;
    const auto second = static_cast<unsigned char>(text[pos + 1]);
    const auto third = static_cast<unsigned char>(text[pos + 2]);
    if (second < 0xA0 || second > 0xBF || (third & 0xC0) != 0x80) return -1;
    return static_cast<int>(0xD000u | ((second & 0x3Fu) << 6) | (third & 0x3Fu));
}

void appendCodePointUtf8(std::string& out, char32_t cp) {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
}

// How a byte starts in a string's text: printable ASCII that goes over as
// it stands, ASCII that is escaped, the lead byte of a longer character, or
// a byte no valid character starts with.
enum class LeadKind : unsigned char { plain, escaped, multibyte, invalid };

constexpr auto kLeadKinds = [] {
    std::array<LeadKind, 256> kinds{};
    for (unsigned c = 0; c < 256; ++c) {
        if (c < 0x20 || c == '"' || c == '\\') {
            kinds[c] = LeadKind::escaped;
        } else if (c < 0x80) {
            kinds[c] = LeadKind::plain;
        } else if (c >= 0xC2 && c <= 0xF4) {
            kinds[c] = LeadKind::multibyte;
        } else {
            kinds[c] = LeadKind::invalid;
        }
    }
    return kinds;
}();

bool isUtf8Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the valid UTF-8 character at `pos` (lead byte C2..F4) that
// goes over as it stands, or 0 for an encoded surrogate or invalid bytes,
// which the character-wise path below handles.
std::size_t plainMultibyteLength(const unsigned char* bytes, std::size_t pos, std::size_t size) {
    const unsigned char lead = bytes[pos];
    const std::size_t left = size - pos;
    if (lead < 0xE0) return left >= 2 && isUtf8Continuation(bytes[pos + 1]) ? 2 : 0;
    if (lead < 0xF0) {
        if (left < 3 || !isUtf8Continuation(bytes[pos + 2])) return 0;
        const unsigned char second = bytes[pos + 1];
        // E0 needs A0..BF (no overlong form); ED needs 80..9F (no surrogate).
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return second >= low && second <= high ? 3 : 0;
    }
    if (left < 4 || !isUtf8Continuation(bytes[pos + 2]) || !isUtf8Continuation(bytes[pos + 3])) return 0;
    const unsigned char second = bytes[pos + 1];
    // F0 needs 90..BF (no overlong form); F4 needs 80..8F (up to U+10FFFF).
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
    return second >= low && second <= high ? 4 : 0;
}

// A flag in the top bit of each of eight bytes (read little-endian) that is
// not printable ASCII or is a quote or a backslash. Borrows run only towards
// the higher bytes, so the lowest flag always marks the first such byte.
std::uint64_t careFlags(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    const auto zeroBytes = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    const std::uint64_t below0x20 = (word - kOnes * 0x20) & ~word & kHighs;
    return (word & kHighs) | below0x20 | zeroBytes(word ^ (kOnes * '"')) | zeroBytes(word ^ (kOnes * '\\'));
}

// The end of the run from `pos` on that goes over unchanged.
std::size_t plainRunEnd(std::string_view text, std::size_t pos) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    while (pos < size) {
        // Eight bytes at a time up to the first that needs a closer look.
        if (std::endian::native == std::endian::little && size - pos >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes + pos, sizeof word);
            const std::uint64_t flags = careFlags(word);
            if (flags == 0) {
                pos += 8;
                continue;
            }
            pos += static_cast<std::size_t>(std::countr_zero(flags)) / 8;
        }
        const LeadKind kind = kLeadKinds[bytes[pos]];
        if (kind == LeadKind::plain) {
            ++pos;
            continue;
        }
        const std::size_t length = kind == LeadKind::multibyte ? plainMultibyteLength(bytes, pos, size) : 0;
        if (length == 0) break;
        pos += length;
    }
    return pos;
}

// Writes the one character at `pos` that does not go over as it stands and
// returns the position after it.
std::size_t appendEscapedAt(std::string& out, std::string_view text, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
        switch (lead) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case 0x08:
                out += "\\b";
                break;
            case 0x09:
                out += "\\t";
                break;
            case 0x0A:
                out += "\\n";
                break;
            case 0x0C:
                out += "\\f";
                break;
            case 0x0D:
                out += "\\r";
                break;
            default:
                if (lead < 0x20) {
                    appendUnitEscape(out, lead);
                } else {
                    out += static_cast<char>(lead);
                }
        }
        return pos + 1;
    }
    const int surrogate = surrogateAt(text, pos);
    if (surrogate >= 0) {
        // A high surrogate followed by a low one is one character of
        // UTF-16 text; only a surrogate on its own is escaped.
        const int next = surrogate < 0xDC00 ? surrogateAt(text, pos + 3) : -1;
        if (next >= 0xDC00) {
            appendCodePointUtf8(out, 0x10000 + ((static_cast<char32_t>(surrogate) - 0xD800) << 10) +
                                         (static_cast<char32_t>(next) - 0xDC00));
            return pos + 6;
        }
        appendUnitEscape(out, static_cast<unsigned>(surrogate));
        return pos + 3;
    }
    const Utf8CodePoint decoded = decodeUtf8At(text, pos);
    if (!decoded.valid) throwInvalidUtf8();
    out.append(text.substr(pos, decoded.length));
    return pos + decoded.length;
}

// Runs that need no escape are appended whole; only the characters between
// them are written one by one.
void appendString(std::string& out, std::string_view text) {
    out.reserve(out.size() + text.size() + 2);
    out += '"';
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = plainRunEnd(text, pos);
        out.append(text.data() + pos, end - pos);
        if (end == text.size()) break;
        pos = appendEscapedAt(out, text, end);
    }
    out += '"';
}

void appendReal(std::string& out, double value) {
    if (!std::isfinite(value)) throw FormatError("JSON cannot encode a non-finite number.");
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view sci(buffer, static_cast<std::size_t>(result.ptr - buffer));
    // Shortest round-trip digits d1.d2d3...e±x: split into digits and exponent.
    const std::size_t ePos = sci.find('e');
    std::string digits;
    bool negative = false;
    for (char c : sci.substr(0, ePos)) {
        if (c == '-') {
            negative = true;
        } else if (c != '.') {
            digits += c;
        }
    }
    const int exponent = std::atoi(std::string(sci.substr(ePos + 1)).c_str());
    if (negative) out += '-';
    const int k = static_cast<int>(digits.size());
    const int n = exponent + 1;  // value = 0.digits * 10^n
    if (k <= n && n <= 21) {
        out += digits;
        out.append(static_cast<std::size_t>(n - k), '0');
        out += ".0";
    } else if (0 < n && n <= 21) {
        out.append(digits, 0, static_cast<std::size_t>(n));
        out += '.';
        out.append(digits, static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out += digits;
    } else {
        out += digits[0];
        if (k > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'e';
        out += exponent < 0 ? '-' : '+';
        out += std::to_string(std::abs(exponent));
    }
}

// An integer's decimal digits, written without a temporary string.
template <typename Integer>
void appendInteger(std::string& out, Integer value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

// A list's elements in order between brackets, each written by `appendElement`.
template <typename AppendElement>
void appendList(std::string& out, const Json& list, AppendElement appendElement) {
    out += '[';
    bool first = true;
    for (const Json& element : list) {
        if (!first) out += ',';
        first = false;
        appendElement(element);
    }
    out += ']';
}

void appendValue(std::string& out, const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            out += "null";
            break;
        case Json::value_t::boolean:
            out += value.get<bool>() ? "true" : "false";
            break;
        case Json::value_t::string:
            appendString(out, value.get_ref<const std::string&>());
            break;
        case Json::value_t::number_integer:
            appendInteger(out, value.get<std::int64_t>());
            break;
        case Json::value_t::number_unsigned:
            appendInteger(out, value.get<std::uint64_t>());
            break;
        case Json::value_t::number_float:
            appendReal(out, value.get<double>());
            break;
        case Json::value_t::array:
            appendList(out, value, [&](const Json& element) { appendValue(out, element); });
            break;
        case Json::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [key, member] : value.items()) {
                if (!first) out += ',';
                first = false;
                appendString(out, key);
                out += ':';
                appendValue(out, member);
            }
            out += '}';
            break;
        }
        default:
            throw FormatError(std::string("JSON cannot encode a value of type ") + value.type_name() + ".");
    }
}

void refuseUnsupported(const Json& value, CanonicalJsonRules rules) {
    switch (rules) {
        case CanonicalJsonRules::sortedKeys:
            return;
        case CanonicalJsonRules::contract:
            throw ContractFormatError("canonical JSON contains an unsupported value");
        case CanonicalJsonRules::signedDocument:
            throw FormatError(std::string("Unsupported canonical JSON value: ") + value.type_name() + ".");
    }
}

// Signed documents hold no non-finite number and no negative zero.
void refuseUnsignableNumber(double number, CanonicalJsonRules rules) {
    if (rules != CanonicalJsonRules::signedDocument) return;
    if (!std::isfinite(number) || (number == 0.0 && std::signbit(number))) {
        throw FormatError("Canonical JSON rejects non-finite and negative-zero numbers.");
    }
}

using Member = Json::object_t::value_type;

// Sorts the members listed from `from` on by the UTF-16 code units of their
// keys (the sorted copy and the canonical writer share this order).
void sortMembers(std::vector<const Member*>& scratch, std::size_t from) {
    std::sort(scratch.begin() + static_cast<std::ptrdiff_t>(from), scratch.end(),
              [](const auto* a, const auto* b) { return compareUtf16(a->first, b->first) < 0; });
}

Json canonicalCopy(const Json& value, CanonicalJsonRules rules) {
    switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::boolean:
        case Json::value_t::string:
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return value;
        case Json::value_t::number_float:
            refuseUnsignableNumber(value.get<double>(), rules);
            return value;
        case Json::value_t::array: {
            Json list = Json::array();
            auto& elements = list.get_ref<Json::array_t&>();
            elements.reserve(value.size());
            for (const Json& element : value) elements.push_back(canonicalCopy(element, rules));
            return list;
        }
        case Json::value_t::object: {
            // Object keys of our JSON type are always strings, so the
            // "string map keys" refusals of the rule sets cannot arise here.
            const auto& members = value.get_ref<const Json::object_t&>();
            std::vector<const Member*> sorted;
            sorted.reserve(members.size());
            for (const auto& member : members) sorted.push_back(&member);
            sortMembers(sorted, 0);
            Json object = Json::object();
            auto& target = object.get_ref<Json::object_t&>();
            target.reserve(sorted.size());
            // Keys are unique already, so members are appended without the
            // ordered map's linear duplicate search.
            for (const auto* member : sorted) target.emplace_back(member->first, canonicalCopy(member->second, rules));
            return object;
        }
        default:
            refuseUnsupported(value, rules);
            return value;
    }
}

// Writes a value with every object in sorted key order, checking the rules
// on the way, without building the sorted copy. The members of the objects
// being written are sorted in one scratch list shared by every level.
class CanonicalWriter {
public:
    CanonicalWriter(std::string& out, CanonicalJsonRules rules) : out_(out), rules_(rules) {}

    void append(const Json& value) {
        switch (value.type()) {
            case Json::value_t::number_float:
                refuseUnsignableNumber(value.get<double>(), rules_);
                appendReal(out_, value.get<double>());
                return;
            case Json::value_t::array:
                appendList(out_, value, [&](const Json& element) { append(element); });
                return;
            case Json::value_t::object:
                appendObject(value.get_ref<const Json::object_t&>());
                return;
            case Json::value_t::null:
            case Json::value_t::boolean:
            case Json::value_t::string:
            case Json::value_t::number_integer:
            case Json::value_t::number_unsigned:
                appendValue(out_, value);
                return;
            default:
                refuseUnsupported(value, rules_);
                appendValue(out_, value);
        }
    }

private:
    void appendObject(const Json::object_t& members) {
        const std::size_t from = scratch_.size();
        for (const Member& member : members) scratch_.push_back(&member);
        sortMembers(scratch_, from);
        out_ += '{';
        // By index: the members of nested objects grow the list behind these.
        for (std::size_t i = from; i < from + members.size(); ++i) {
            if (i != from) out_ += ',';
            const Member& member = *scratch_[i];
            appendString(out_, member.first);
            out_ += ':';
            append(member.second);
        }
        out_ += '}';
        scratch_.resize(from);
    }

    std::string& out_;
    CanonicalJsonRules rules_;
    std::vector<const Member*> scratch_;
};

}  // namespace

Json canonicalJsonValue(const Json& value, CanonicalJsonRules rules) { return canonicalCopy(value, rules); }

std::string writeCompactJson(const Json& value) {
    std::string out;
    appendValue(out, value);
    return out;
}

std::string canonicalJsonText(const Json& value, CanonicalJsonRules rules) {
    std::string out;
    try {
        CanonicalWriter(out, rules).append(value);
    } catch (...) {
        // The rules are checked over the whole value before anything is
        // written, so a rule refusal anywhere wins over a writer refusal
        // (bad UTF-8, a non-finite number) met earlier in the text.
        if (rules != CanonicalJsonRules::sortedKeys) canonicalCopy(value, rules);
        throw;
    }
    return out;
}

Json sortJsonKeysDeep(const Json& value) { return canonicalCopy(value, CanonicalJsonRules::sortedKeys); }

Json canonicalizeJsonValue(const Json& value) { return canonicalCopy(value, CanonicalJsonRules::contract); }

std::string encodeCanonicalJson(const Json& value) { return canonicalJsonText(value, CanonicalJsonRules::contract); }

Json decodeStoredCanonicalJsonObject(std::string_view text) {
    Json decoded;
    try {
        decoded = Json::parse(text);
    } catch (const Json::exception& error) {
        // Syntax errors, and numbers beyond the range of a double (out_of_range).
        throw FormatError(error.what());
    }
    if (!decoded.is_object()) throw FormatError("Stored canonical JSON is not an object.");
    return decoded;
}

std::string canonicalJsonSha256(const Json& value) {
    return sha256HexOfText(canonicalJsonText(value, CanonicalJsonRules::sortedKeys));
}

}  // namespace nurv
