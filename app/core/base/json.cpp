/*
 * Reads JSON text into values and looks up object members with type checks. Parsing runs in two
 * stages: a fast reader walks one cursor forward through the text, with value() choosing a branch
 * by the first character and recursing through object() and array(), and when it gives up
 * tryParseJson hands the whole text to the library. readJsonObjectMembers uses the same reader but
 * has no such second stage, so its false means "not read here" rather than "not JSON". Scratch
 * lists and strings belong to the thread and are reused from one text to the next. The member
 * lookups build on findMember and report a missing or wrongly typed member as an empty result, not
 * as an error.
 */
#include "core/base/json.h"

#include "core/base/text.h"
#include "core/base/value_text_form.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

namespace nurv {

// The pointer leads into `value` itself, so it holds only while that object lives and its members
// are not changed. A value that is no object, such as an array or null, has no members and gives
// nullptr.
const Json* findMember(const Json& value, std::string_view key) {
    if (!value.is_object()) return nullptr;
    auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
}

// Strict about the type: a number or a bool is not turned into text here, unlike in memberText.
std::optional<std::string> memberString(const Json& value, std::string_view key) {
    const Json* member = findMember(value, key);
    if (member == nullptr || !member->is_string()) return std::nullopt;
    return member->get<std::string>();
}

std::optional<std::int64_t> memberInteger(const Json& value, std::string_view key) {
    const Json* member = findMember(value, key);
    if (member == nullptr) return std::nullopt;
    // This test must come first, because is_number_integer() is also true for unsigned numbers and
    // get<std::int64_t>() would wrap a large one to a negative value. 9223372036854775807 passes;
    // 9223372036854775808 gives nothing.
    if (member->is_number_unsigned() && member->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
        return std::nullopt;
    }
    // Numbers stored as floating point do not count as integers, so 3.0 gives nothing even though
    // it is whole.
    if (member->is_number_integer()) return member->get<std::int64_t>();
    return std::nullopt;
}

std::optional<bool> memberBool(const Json& value, std::string_view key) {
    const Json* member = findMember(value, key);
    if (member == nullptr || !member->is_boolean()) return std::nullopt;
    return member->get<bool>();
}

std::optional<std::string> memberText(const Json& value, std::string_view key) {
    const Json* member = findMember(value, key);
    // An explicit null counts the same as a missing member; values of other types go through
    // valueTextForm.
    if (member == nullptr || member->is_null()) return std::nullopt;
    return valueTextForm(*member);
}

namespace {

// A reader of the plain JSON that the cache stores (no duplicate keys,
// numbers that fit, well-formed escapes), several times faster than the
// library's lexer, which copies every character into a token buffer. It
// gives up on anything else, and the library then parses the whole text, so
// every text reads to the same value as before: what this reader accepts is
// accepted by the library with the same value and the same number types.
class PlainJsonReader {
public:
    // Keeps two pointers into the text and no copy of it, so the characters must outlive the
    // reader.
    explicit PlainJsonReader(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}

    bool read(Json& out) {
        skipSpace();
        // On false, `out` may already hold part of the value and the cursor stays where reading
        // stopped, so the caller has to drop both.
        if (!value(out, 0)) return false;
        skipSpace();
        // Anything but white space after the value fails the read: "1 2" is refused although "1"
        // alone is fine.
        return at_ == end_;
    }

    // The members of an object's text that `keys` names, the others read
    // into a scratch value of the thread's; see readJsonObjectMembers.
    bool members(std::span<const std::string_view> keys, std::span<Json> values, std::span<char> present) {
        // Cleared before the first check, so the flags are defined even when the text is refused.
        // Entries of `values` whose flag stays 0 keep whatever they held before the call.
        std::fill(present.begin(), present.end(), 0);
        skipSpace();
        if (at_ == end_ || *at_ != '{') return false;
        ++at_;
        skipSpace();
        if (at_ != end_ && *at_ == '}') {
            ++at_;
            skipSpace();
            return at_ == end_;
        }
        // Holds the keys met so far in this object. The strings are not released between calls;
        // `count`, not the size of the list, tells how many belong to the current text.
        thread_local std::vector<std::string> seen;
        thread_local Json skipped;
        std::size_t count = 0;
        while (true) {
            if (at_ == end_ || *at_ != '"') return false;
            ++at_;
            if (count == seen.size()) seen.emplace_back();
            std::string& key = seen[count];
            if (!string(key)) return false;
            // A repeated key ends the read, whether or not it is one that was asked for:
            // {"a":1,"b":2,"a":3} gives false at the second "a".
            for (std::size_t i = 0; i < count; ++i) {
                if (seen[i] == key) return false;
            }
            ++count;
            skipSpace();
            if (at_ == end_ || *at_ != ':') return false;
            ++at_;
            skipSpace();
            std::size_t place = keys.size();
            for (std::size_t i = 0; i < keys.size(); ++i) {
                // There is no break, so if `keys` names the same key twice, the last position
                // receives the value and the earlier one stays unmarked.
                if (keys[i].size() == key.size() && keys[i] == key) place = i;
            }
            if (place == keys.size()) {
                // Members not asked for are still read in full, so a syntax error inside one of
                // them fails the call. The depth is 1 because the outer object itself stands at
                // depth 0, which gives the same nesting limit as read().
                if (!value(skipped, 1)) return false;
            } else if (at_ != end_ && *at_ == '"' && values[place].is_string()) {
                // The target already holds a string, so the new text is written into it and its
                // buffer can be reused; value() would build a new string instead.
                ++at_;
                if (!string(values[place].get_ref<std::string&>())) return false;
                present[place] = 1;
            } else {
                if (!value(values[place], 1)) return false;
                present[place] = 1;
            }
            skipSpace();
            if (at_ == end_) return false;
            if (*at_ == '}') {
                ++at_;
                skipSpace();
                return at_ == end_;
            }
            if (*at_ != ',') return false;
            ++at_;
            skipSpace();
        }
    }

private:
    // The outermost value has depth 0, so 129 containers can be nested and the 130th is refused.
    // This bounds the recursion and also the number of lists that gatheredMembers() sets up.
    static constexpr int kMaxDepth = 128;

    void skipSpace() {
        while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
    }

    static bool isContinuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

    // One well-formed UTF-8 sequence of two to four bytes (the library's
    // ranges); moves past it.
    bool multiByte() {
        // Reads relative to the cursor without a bounds check. Byte 0 is there because the callers
        // test for the end first; later bytes may be read only after the length check below.
        const auto byte = [&](std::ptrdiff_t i) { return static_cast<unsigned char>(at_[i]); };
        const unsigned char lead = byte(0);
        std::ptrdiff_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // The second byte has a narrower range after four of the lead bytes. After E0 and F0 a
            // lower byte would be an overlong form (E0 80 80 is refused), after ED a higher one
            // would encode a surrogate, and after F4 a higher one would pass U+10FFFF.
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (end_ - at_ < length) return false;
        if (byte(1) < low || byte(1) > high) return false;
        for (std::ptrdiff_t i = 2; i < length; ++i) {
            if (!isContinuation(byte(i))) return false;
        }
        at_ += length;
        return true;
    }

    // After the opening quote; the text up to the closing quote. A text
    // without escapes is copied once; the first escape switches to decoding.
    bool string(std::string& out) {
        // Marks the start of the text, so that nothing is copied until the closing quote or the
        // first escape is found.
        const char* start = at_;
        while (at_ != end_) {
            const auto c = static_cast<unsigned char>(*at_);
            if (c == '"') {
                out.assign(start, static_cast<std::size_t>(at_ - start));
                ++at_;
                return true;
            }
            if (c == '\\') {
                // `assign` also drops what a reused string held before. The cursor stays on the
                // backslash, where escapedString expects it.
                out.assign(start, static_cast<std::size_t>(at_ - start));
                return escapedString(out);
            }
            // JSON wants control characters written as escapes, so a raw line break or tab inside
            // a string is refused.
            if (c < 0x20) return false;
            if (c < 0x80) {
                ++at_;
            } else if (!multiByte()) {
                return false;
            }
        }
        // The text ended before the closing quote.
        return false;
    }

    // Four hex digits after a backslash and "u"; moves past them.
    bool hexQuad(std::uint32_t& unit) {
        if (end_ - at_ < 4) return false;
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *at_++;
            // Each digit moves the earlier ones up by four bits: "00e9" grows through 0, 0, 0xE
            // and ends as 0xE9.
            unit <<= 4;
            if (c >= '0' && c <= '9') {
                unit |= static_cast<std::uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                unit |= static_cast<std::uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                unit |= static_cast<std::uint32_t>(c - 'A' + 10);
            } else {
                return false;
            }
        }
        return true;
    }

    // After a backslash and "u": one code point, a surrogate pair as one; a lone surrogate
    // is left to the library, which refuses it.
    bool unicodeEscape(std::string& out) {
        std::uint32_t point = 0;
        if (!hexQuad(point)) return false;
        // A low surrogate is valid only as the second half of a pair, which is consumed below; one
        // met here stands alone.
        if (point >= 0xDC00 && point <= 0xDFFF) return false;
        if (point >= 0xD800 && point <= 0xDBFF) {
            if (end_ - at_ < 2 || at_[0] != '\\' || at_[1] != 'u') return false;
            at_ += 2;
            std::uint32_t low = 0;
            if (!hexQuad(low) || low < 0xDC00 || low > 0xDFFF) return false;
            // Each half carries ten bits, counted from 0x10000. For D83D and DE00 that is 0x10000
            // + (0x3D << 10) + 0x200 = 0x1F600.
            point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(out, static_cast<char32_t>(point));
        return true;
    }

    // At a backslash, with the text before it in `out`: the rest of the
    // text, its escapes decoded.
    bool escapedString(std::string& out) {
        while (at_ != end_) {
            const auto c = static_cast<unsigned char>(*at_);
            if (c == '"') {
                ++at_;
                return true;
            }
            if (c == '\\') {
                ++at_;
                // A backslash as the very last character has nothing to escape; without this check
                // the next line would read past the end.
                if (at_ == end_) return false;
                const char kind = *at_++;
                switch (kind) {
                    case '"':
                    case '\\':
                    case '/':
                        out += kind;
                        break;
                    case 'b':
                        out += '\b';
                        break;
                    case 'f':
                        out += '\f';
                        break;
                    case 'n':
                        out += '\n';
                        break;
                    case 'r':
                        out += '\r';
                        break;
                    case 't':
                        out += '\t';
                        break;
                    case 'u':
                        if (!unicodeEscape(out)) return false;
                        break;
                    default:
                        return false;
                }
                continue;
            }
            if (c < 0x20) return false;
            // Ordinary ASCII characters are gathered into one run and appended together; a
            // multi-byte sequence forms a run of its own.
            const char* run = at_;
            if (c < 0x80) {
                ++at_;
                while (at_ != end_ && static_cast<unsigned char>(*at_) >= 0x20 &&
                       static_cast<unsigned char>(*at_) < 0x80 && *at_ != '"' && *at_ != '\\')
                    ++at_;
            } else if (!multiByte()) {
                return false;
            }
            out.append(run, static_cast<std::size_t>(at_ - run));
        }
        return false;
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // Checks the JSON grammar by hand before converting, since from_chars alone also takes forms
    // that JSON forbids, such as "inf" or "1.". value() has already made sure that there is a
    // first character.
    bool number(Json& out) {
        const char* start = at_;
        const bool negative = *at_ == '-';
        if (negative) ++at_;
        if (at_ == end_ || !isDigit(*at_)) return false;
        // A leading zero must stand alone. For "01" the number ends after the 0, and the caller
        // then refuses the 1 because it expects a comma, a closing bracket or the end.
        if (*at_ == '0') {
            ++at_;
        } else {
            while (at_ != end_ && isDigit(*at_)) ++at_;
        }
        bool real = false;
        if (at_ != end_ && *at_ == '.') {
            real = true;
            ++at_;
            if (at_ == end_ || !isDigit(*at_)) return false;
            while (at_ != end_ && isDigit(*at_)) ++at_;
        }
        if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
            real = true;
            ++at_;
            if (at_ != end_ && (*at_ == '+' || *at_ == '-')) ++at_;
            if (at_ == end_ || !isDigit(*at_)) return false;
            while (at_ != end_ && isDigit(*at_)) ++at_;
        }
        // The spelling picks the stored type: a fraction or an exponent gives a double, a minus
        // sign a signed integer, anything else an unsigned one. So 1e2 is a double, -5 is signed
        // and 5 is unsigned, and a number out of range for its type fails the read.
        if (real) {
            double number = 0;
            const auto [ptr, error] = std::from_chars(start, at_, number);
            if (error != std::errc() || ptr != at_ || !std::isfinite(number)) return false;
            out = number;
        } else if (negative) {
            std::int64_t number = 0;
            const auto [ptr, error] = std::from_chars(start, at_, number);
            if (error != std::errc() || ptr != at_) return false;
            out = number;
        } else {
            std::uint64_t number = 0;
            const auto [ptr, error] = std::from_chars(start, at_, number);
            if (error != std::errc() || ptr != at_) return false;
            out = number;
        }
        return true;
    }

    // Compares just the expected letters; in "truex" the word matches and the caller refuses the x
    // that follows.
    bool word(std::string_view expected) {
        if (static_cast<std::size_t>(end_ - at_) < expected.size()) return false;
        if (std::string_view(at_, expected.size()) != expected) return false;
        at_ += expected.size();
        return true;
    }

    // `depth` is the depth of this value. A container gets depth + 1, which is the depth of its
    // children, so object() is called with at least 1.
    bool value(Json& out, int depth) {
        if (at_ == end_ || depth > kMaxDepth) return false;
        switch (*at_) {
            case '{':
                ++at_;
                return object(out, depth + 1);
            case '[':
                ++at_;
                return array(out, depth + 1);
            case '"': {
                ++at_;
                std::string text;
                if (!string(text)) return false;
                out = std::move(text);
                return true;
            }
            case 't':
                out = true;
                return word("true");
            case 'f':
                out = false;
                return word("false");
            case 'n':
                out = nullptr;
                return word("null");
            default:
                // Every other character lands here, including a stray "]" after a trailing comma;
                // number() refuses whatever does not start like a number.
                return number(out);
        }
    }

    // The members are gathered in a list kept per depth and moved into the
    // object's own list once their number is known: the object's list holds
    // constant keys, so each growth of it would copy every member so far.
    bool object(Json& out, int depth) {
        out = Json::object();
        skipSpace();
        if (at_ != end_ && *at_ == '}') {
            ++at_;
            return true;
        }
        // Depth 1 uses list 0. Deeper objects use later lists, so `found` and the reference to its
        // last element stay valid while a member's value is being read.
        std::vector<std::pair<std::string, Json>>& found = gathered_[static_cast<std::size_t>(depth) - 1];
        // A read that failed halfway leaves its members behind in the list, so it is emptied
        // before use and not just after success.
        found.clear();
        while (true) {
            if (at_ == end_ || *at_ != '"') return false;
            ++at_;
            std::string key;
            if (!string(key)) return false;
            for (const auto& member : found) {
                if (member.first == key) return false;  // the library keeps the last value in the first place
            }
            skipSpace();
            if (at_ == end_ || *at_ != ':') return false;
            ++at_;
            skipSpace();
            // The member is added with a null value first, and the value is then read straight
            // into its place.
            found.emplace_back(std::move(key), Json());
            if (!value(found.back().second, depth)) return false;
            skipSpace();
            if (at_ == end_) return false;
            if (*at_ == '}') {
                ++at_;
                // Going through the underlying container skips the map's own insertion with its
                // search for an equal key. That the keys are unique rests on the check made above
                // as each key was read.
                auto& members = static_cast<Json::object_t::Container&>(out.get_ref<Json::object_t&>());
                members.reserve(found.size());
                for (auto& member : found) members.emplace_back(std::move(member.first), std::move(member.second));
                // Emptying keeps the list's room for the next object at this depth.
                found.clear();
                return true;
            }
            if (*at_ != ',') return false;
            ++at_;
            skipSpace();
        }
    }

    bool array(Json& out, int depth) {
        out = Json::array();
        auto& elements = out.get_ref<Json::array_t&>();
        skipSpace();
        if (at_ != end_ && *at_ == ']') {
            ++at_;
            return true;
        }
        while (true) {
            // The element is created in place and then filled. The reference stays valid because
            // nested values do not add to this array, and the next element comes only after this
            // one is complete.
            elements.emplace_back();
            if (!value(elements.back(), depth)) return false;
            skipSpace();
            if (at_ == end_) return false;
            if (*at_ == ']') {
                ++at_;
                return true;
            }
            if (*at_ != ',') return false;
            ++at_;
            skipSpace();
        }
    }

    // The cursor only moves forward. After a helper returns false its position has no meaning, and
    // no method tries another reading from there.
    const char* at_;
    const char* end_;
    // The members of the objects being read, one list per depth, kept by the
    // thread from one text to the next so their room is reused.
    std::vector<std::vector<std::pair<std::string, Json>>>& gathered_ = gatheredMembers();

    static std::vector<std::vector<std::pair<std::string, Json>>>& gatheredMembers() {
        // Sized once for every depth: a list in use must not move while a
        // deeper object is read.
        thread_local std::vector<std::vector<std::pair<std::string, Json>>> lists(kMaxDepth + 1);
        return lists;
    }
};

}  // namespace

std::optional<Json> tryParseJson(std::string_view text) {
    // A half-filled `plain` is dropped when the reader gives up, and the library starts again from
    // the first character.
    if (Json plain; PlainJsonReader(text).read(plain)) return plain;
    Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    // With exceptions off, the library marks a syntax error by a discarded value. The text "null"
    // is not an error: it gives a result that holds a JSON null.
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

bool readJsonObjectMembers(std::string_view text, std::span<const std::string_view> keys, std::span<Json> values,
                           std::span<char> present) {
    // The three spans run in parallel, one place per key; when their lengths differ, the call
    // returns before touching any of them.
    if (values.size() != keys.size() || present.size() != keys.size()) return false;
    // False also comes for valid JSON that the reader does not take, such as a repeated key or an
    // integer past 64 bits. Some of `values` and `present` may have been written by then, so they
    // are of use only after true.
    return PlainJsonReader(text).members(keys, values, present);
}

// Finds the nesting by one scan without recursion or building values, and stops at the first
// bracket past the limit. With limit 2, "[[1]]" gives false and "[[[1]]]" gives true at the third
// bracket. It does not check the syntax.
bool jsonNestsDeeperThan(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so that \" does not end the string. Brackets inside
                // strings are not counted.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

}  // namespace nurv
