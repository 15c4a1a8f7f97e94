/*
 * Produces the normalised keys that word lists are compared by, and rebuilds the damaged spellings
 * of Cyrillic words. The two matchers normalise the listed words on each call but take the key as
 * it is, so callers must pass it through normaliseWordKey first.
 */
#include "core/words/word_key.h"

#include "core/base/text.h"

namespace nurv {

namespace {

// Windows-1251 code points of the bytes 0x80..0xBF; 0xC0..0xFF are
// U+0410..U+044F.
constexpr char16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

std::string misdecodeOnce(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    // The byte must be unsigned: as a signed char, a value from 0x80 up would be negative and pass
    // for ASCII.
    for (unsigned char byte : text) {
        if (byte < 0x80) {
            appendUtf8(out, byte);
        } else if (byte < 0xC0) {
            appendUtf8(out, kCp1251High[byte - 0x80]);
        } else {
            // The upper quarter is contiguous, so an offset is enough: 0xD0 gives 0x0410 + 0x10 =
            // U+0420, "Р".
            appendUtf8(out, 0x0410 + (byte - 0xC0));
        }
    }
    return out;
}

}  // namespace

std::string normaliseWordKey(std::string_view text) {
    const std::string lower = toLowerText(trimText(text));
    std::string out;
    out.reserve(lower.size());
    bool inSpace = false;
    for (std::size_t pos = 0; pos < lower.size();) {
        const Utf8CodePoint cp = decodeUtf8At(lower, pos);
        if (cp.valid && isUnicodeWhiteSpace(cp.codePoint)) {
            // Only the first white space of a run writes a blank, so a tab between two spaces
            // leaves one. The ends need no care because the text is already trimmed.
            if (!inSpace) out += ' ';
            inSpace = true;
        } else {
            // Copies the original bytes, so an invalid sequence passes through unchanged and is
            // never taken for white space.
            out.append(lower, pos, cp.length);
            inSpace = false;
        }
        pos += cp.length;
    }
    return out;
}

bool matchesAnyWordKey(std::string_view key, const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        if (normaliseWordKey(word) == key) return true;
    }
    return false;
}

bool containsAnyWordKey(std::string_view key, const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        // An entry that normalises to empty text is found in every key.
        if (key.find(normaliseWordKey(word)) != std::string_view::npos) return true;
    }
    return false;
}

std::string misdecodeUtf8AsCp1251(std::string_view text, int times) {
    std::string result(text);
    // Each pass damages the result of the one before; with `times` at 0 or below the text comes
    // back unchanged.
    for (int i = 0; i < times; ++i) result = misdecodeOnce(result);
    return result;
}

}  // namespace nurv
