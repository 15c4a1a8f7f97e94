// The canonical writer copies runs that need no escape in one go; these tests
// hold its strings byte-equal to a plain writer that goes one character at a
// time, over edge strings and seeded random bytes.
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/canonical_json.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace nurv {
namespace {

void plainUnitEscape(std::string& out, unsigned unit) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

// Reads three bytes as a surrogate half encoded in UTF-8 style and returns its unit, 0xD800 to
// 0xDFFF, or -1. ED A0 80 gives 0xD000 | (0x20 << 6) | 0 = 0xD800. A second byte below 0xA0 is an
// ordinary character, as ED 9F BF is U+D7FF. The position may lie past the end of the text, which
// also gives -1.
int plainSurrogateAt(const std::string& text, std::size_t pos) {
    if (pos + 2 >= text.size() || static_cast<unsigned char>(text[pos]) != 0xED) return -1;
    const auto second = static_cast<unsigned char>(text[pos + 1]);
    const auto third = static_cast<unsigned char>(text[pos + 2]);
    if (second < 0xA0 || second > 0xBF || (third & 0xC0) != 0x80) return -1;
    return static_cast<int>(0xD000u | ((second & 0x3Fu) << 6) | (third & 0x3Fu));
}

// The quoted string one character at a time; nothing for invalid UTF-8.
std::optional<std::string> plainQuoted(const std::string& text) {
    std::string out = "\"";
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto lead = static_cast<unsigned char>(text[pos]);
        if (lead < 0x80) {
            static const std::map<unsigned char, std::string> kNamed = {{'"', "\\\""}, {'\\', "\\\\"}, {'\b', "\\b"},
                                                                        {'\t', "\\t"}, {'\n', "\\n"},  {'\f', "\\f"},
                                                                        {'\r', "\\r"}};
            if (const auto named = kNamed.find(lead); named != kNamed.end()) {
                out += named->second;
            } else if (lead < 0x20) {
                plainUnitEscape(out, lead);
            } else {
                out.push_back(static_cast<char>(lead));
            }
            ++pos;
            continue;
        }
        // Halves are looked for before the general decoding, so a lone one becomes an escape
        // whatever the decoder makes of these bytes.
        const int surrogate = plainSurrogateAt(text, pos);
        if (surrogate >= 0) {
            // Only a high half looks for a partner, and only a low half will do. After two high
            // halves in a row the first is escaped alone and the second is tried afresh from its
            // own position.
            const int next = surrogate < 0xDC00 ? plainSurrogateAt(text, pos + 3) : -1;
            if (next >= 0xDC00) {
                // Joins the halves into one character and writes its usual four bytes. ED A0 BD ED
                // B8 80 holds D83D and DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as
                // F0 9F 98 80.
                const char32_t cp = 0x10000 + ((static_cast<char32_t>(surrogate) - 0xD800) << 10) +
                                    (static_cast<char32_t>(next) - 0xDC00);
                out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
                out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
                out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
                out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
                pos += 6;
            } else {
                plainUnitEscape(out, static_cast<unsigned>(surrogate));
                pos += 3;
            }
            continue;
        }
        const Utf8CodePoint decoded = decodeUtf8At(text, pos);
        // One invalid sequence refuses the whole string; what was written before it is dropped.
        if (!decoded.valid) return std::nullopt;
        for (std::size_t i = 0; i < decoded.length; ++i) out.push_back(text[pos + i]);
        pos += decoded.length;
    }
    return out + "\"";
}

// Turns a refusal into an empty optional, so that it compares equal to the plain writer's own
// refusal. Only FormatError is caught; another exception fails the test.
std::optional<std::string> writtenQuoted(const Json& value) {
    try {
        return writeCompactJson(value);
    } catch (const FormatError&) {
        return std::nullopt;
    }
}

// The string as a value, as an object key, and amid other text, in the
// canonical writer and the compact one.
void expectWrittenAsPlain(const std::string& text) {
    const std::optional<std::string> plain = plainQuoted(text);
    const std::string shown = ::testing::PrintToString(text);
    EXPECT_EQ(writtenQuoted(Json(text)), plain) << shown;
    // For the text x this is {"x":["x","a\"b"]}. The fixed second element shows that the writer
    // goes on correctly after the string. With a single key, sorting has nothing to reorder, so
    // both writers must give this same text.
    const std::optional<std::string> plainMember =
        plain ? std::optional<std::string>("{" + *plain + ":[" + *plain + ",\"a\\\"b\"]}") : std::nullopt;
    const Json object = Json::object({{text, Json::array({text, "a\"b"})}});
    EXPECT_EQ(writtenQuoted(object), plainMember) << shown;
    // Stays empty if the canonical writer refuses, which is right only when the plain writer
    // refused as well.
    std::optional<std::string> canonical;
    try {
        canonical = canonicalJsonText(object, CanonicalJsonRules::sortedKeys);
    } catch (const FormatError&) {
    }
    EXPECT_EQ(canonical, plainMember) << shown;
}

// Takes int values because a byte such as 0xFF in a braced list of char would be a narrowing error
// where char is signed.
std::string byteString(std::initializer_list<int> values) {
    std::string out;
    for (int value : values) out.push_back(static_cast<char>(value));
    return out;
}

TEST(CanonicalJsonEscapingTest, EdgeStringsAreWrittenAsThePlainWriterWritesThem) {
    std::vector<std::string> cases = {
        "",
        "plain ascii text",
        "\"",
        "\\",
        "/",
        "a/b\\c\"d",
        std::string("\0", 1),
        std::string("before\0after", 12),
        "\x7f",
        "\x7f\x7f x \x7f",
        "ё",
        "Прокат велосипедов №5",
        "€ ∑ \uFFFD \uFFFF",
        "\U0001F600\U0010FFFF\U00010000",
        "mixed é\t€\n\U0001F600\"end",
        byteString({0xED, 0x9F, 0xBF}),                    // U+D7FF, the last before the surrogates
        byteString({0xEE, 0x80, 0x80}),                    // U+E000, the first after them
        byteString({0xED, 0xA0, 0x80}),                    // lone high surrogate
        byteString({0xED, 0xBF, 0xBF}),                    // lone low surrogate
        byteString({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}),  // a pair written in halves
        byteString({0xED, 0xB8, 0x80, 0xED, 0xA0, 0xBD}),  // halves in the wrong order
        byteString({0xED, 0xA0, 0xBD, 'x'}),
        byteString({0xED, 0xA0}),  // a cut surrogate
        byteString({0xED, 0xA0, 0x41}),
        byteString({0xFF}),
        byteString({0xFE, 'a'}),
        byteString({0x80}),
        byteString({'a', 0xBF, 'b'}),
        byteString({0xC0, 0x80}),  // overlong NUL
        byteString({0xC1, 0xBF}),
        byteString({0xC2}),  // cut two-byte character
        byteString({0xD0, 'x'}),
        byteString({0xE0, 0x80, 0x80}),  // overlong three-byte
        byteString({0xE0, 0x9F, 0xBF}),
        byteString({0xE0, 0xA0, 0x80}),
        byteString({0xE2, 0x82}),
        byteString({0xF0, 0x80, 0x80, 0x80}),  // overlong four-byte
        byteString({0xF0, 0x8F, 0xBF, 0xBF}),
        byteString({0xF0, 0x90, 0x80, 0x80}),
        byteString({0xF4, 0x8F, 0xBF, 0xBF}),
        byteString({0xF4, 0x90, 0x80, 0x80}),  // past U+10FFFF
        byteString({0xF5, 0x80, 0x80, 0x80}),
        byteString({0xF0, 0x9F, 0x98}),
        std::string(5000, 'x'),
        std::string(3000, '"'),
        std::string(2000, '\n') + std::string(2000, 'y'),
    };
    // Each control character stands once alone and once between letters, so a copied run ends
    // right before it and a new one starts right after it.
    for (int c = 0; c < 0x20; ++c) {
        cases.push_back(std::string(1, static_cast<char>(c)));
        cases.push_back("a" + std::string(1, static_cast<char>(c)) + "b");
    }
    // Each byte the writer looks at closely, at every place in and around
    // an eight-byte word of plain text.
    for (const std::string& special :
         {std::string("\0", 1), std::string("\x1f"), std::string("\x20"), std::string("\""), std::string("\\"),
          std::string("\x7f"), std::string("\x80"), std::string("ё"), byteString({0xED, 0xA0, 0x80}),
          byteString({0xF4, 0x90, 0x80, 0x80})}) {
        // Position 0 puts the special bytes before the 17 letters and 17 puts them after the last
        // one. In between they meet each offset of two eight-byte words and the rest beyond them.
        for (std::size_t at = 0; at <= 17; ++at) {
            std::string text(17, 'k');
            text.insert(at, special);
            cases.push_back(text);
        }
    }
    std::string longMixed;
    for (int i = 0; i < 500; ++i) longMixed += "Касса " + std::to_string(i) + " \"чек\"\t€\U0001F600/";
    cases.push_back(longMixed);
    // A two-byte character cut off at the very end: the long valid part before it must not save
    // the string.
    cases.push_back(longMixed + byteString({0xC3}));
    for (const std::string& text : cases) expectWrittenAsPlain(text);
    // Spot checks that the plain form is the escaping the text form asks for.
    EXPECT_EQ(plainQuoted(std::string("\0\x1f\x7f/", 4)), "\"\\u0000\\u001f\x7f/\"");
    // Both sides of the comparison could share a mistake, so a few results of the plain writer are
    // held against literals.
    EXPECT_EQ(plainQuoted(byteString({0xED, 0xA0, 0x80})), "\"\\ud800\"");
    EXPECT_EQ(plainQuoted(byteString({0xFF})), std::nullopt);
}

// Pieces a random string is built of: characters of every kind, encoded
// surrogates and stray bytes.
std::string randomPiece(std::mt19937& random) {
    // Both bounds are included, and each call advances the shared generator, so adding or moving a
    // pick changes all later strings.
    const auto pick = [&](unsigned low, unsigned high) {
        return std::uniform_int_distribution<unsigned>(low, high)(random);
    };
    std::string out;
    switch (pick(0, 9)) {
        case 0:
        case 1: {
            // The range takes in the quote, the backslash and 0x7F, so these also turn up inside
            // otherwise plain runs.
            const unsigned length = pick(1, 12);
            for (unsigned i = 0; i < length; ++i) out.push_back(static_cast<char>(pick(0x20, 0x7F)));
            return out;
        }
        case 2:
            out.push_back(static_cast<char>(pick(0, 0x1F)));
            return out;
        case 3:
            return std::string(1, "\"\\/"[pick(0, 2)]);
        case 4: {
            // Starts at 0x80, where two bytes are first needed: 0x80 becomes C2 80. Overlong forms
            // therefore do not arise here.
            const unsigned cp = pick(0x80, 0x7FF);
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
            return out;
        }
        case 5: {
            const unsigned cp = pick(0x800, 0xFFFF);
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
            return out;  // the surrogate range included, as encoded halves
        }
        case 6: {
            const unsigned cp = pick(0x10000, 0x10FFFF);
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
            return out;
        }
        case 7:
            // A second byte of A0 to AF makes a high half and B0 to BF a low one, so this is a
            // pair in the right order that has to come out as one character. The braced list is
            // evaluated left to right, which keeps the picks in a fixed order.
            return byteString({0xED, static_cast<int>(pick(0xA0, 0xAF)), static_cast<int>(pick(0x80, 0xBF)), 0xED,
                               static_cast<int>(pick(0xB0, 0xBF)), static_cast<int>(pick(0x80, 0xBF))});
        case 8:
            // A stray byte comes in one of six draws of one case in ten, about one piece in sixty.
            // A string of 20 pieces thus stays free of them about 71 times in 100; a larger share
            // would leave few long strings valid.
            return pick(0, 5) == 0 ? std::string(1, static_cast<char>(pick(0x80, 0xFF))) : "ж";
        default:
            return pick(0, 1) == 0 ? "Ремонт" : "\U0001F6B2";
    }
}

TEST(CanonicalJsonEscapingTest, SeededRandomStringsAreWrittenAsThePlainWriterWritesThem) {
    // The fixed seed repeats the same strings on each run with one standard library. The
    // distributions are not specified bit for bit, so another library may build different ones.
    std::mt19937 random(20260501);
    int written = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int pieces = std::uniform_int_distribution<int>(0, 40)(random);
        for (int i = 0; i < pieces; ++i) text += randomPiece(random);
        // Counts the strings the plain writer accepts, for the check of the mix at the end.
        if (plainQuoted(text)) ++written;
        expectWrittenAsPlain(text);
    }
    // Raw random bytes: mostly refused, sometimes valid by chance.
    for (int round = 0; round < 2000; ++round) {
        // Lengths of 0 to 8 bytes leave short strings a fair chance of being valid.
        std::string text(static_cast<std::size_t>(std::uniform_int_distribution<int>(0, 8)(random)), '\0');
        for (char& c : text) c = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
        expectWrittenAsPlain(text);
    }
    // Both valid and refused strings were met.
    EXPECT_GT(written, 300);
    // The count covers only the 3000 strings built of pieces. At least a tenth must fall on either
    // side, so a change to the pieces cannot quietly leave the writing or the refusing untested.
    EXPECT_LT(written, 2700);
}

}  // namespace
}  // namespace nurv
