#pragma once
// Text helpers with the semantics the application relies on. All logic keeps
// text as UTF-8 in std::string; QString appears only at Qt edges.

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// UTF-8 <-> QString at the Qt edges.
QString toQString(std::string_view utf8);
std::string toStdString(const QString& text);

// True for the Unicode White_Space characters and U+FEFF (byte order mark).
bool isUnicodeWhiteSpace(char32_t codePoint);

// Removes leading and trailing Unicode white space.
std::string trimText(std::string_view text);
// The same text without the copy: a view into `text`.
std::string_view trimmedView(std::string_view text);
bool isBlank(std::string_view text);
// The parts joined with the separator between them.
std::string joinTexts(const std::vector<std::string>& parts, std::string_view separator);
// The words of a text split at runs of Unicode white space; no empty words.
std::vector<std::string> splitAtWhiteSpace(std::string_view text);

// Full Unicode lower and upper case (Cyrillic included).
std::string toLowerText(std::string_view text);
std::string toUpperText(std::string_view text);

// Trim, then lower-case: the usual key for case-insensitive comparison.
std::string normalizedKey(std::string_view text);

// Lower-cases the ASCII letters only (header names, codes, hex digits,
// engine messages); every other byte is kept.
std::string toLowerAscii(std::string_view text);

// Replaces "ё" by "е" and "Ё" by "Е".
std::string foldYo(std::string_view text);

// Length in UTF-16 code units, and the number of Unicode code points.
std::size_t utf16Length(std::string_view text);
std::size_t codePointCount(std::string_view text);

// Orders texts by their UTF-16 code units (negative, zero, positive).
int compareUtf16(std::string_view a, std::string_view b);
struct Utf16Less {
    bool operator()(std::string_view a, std::string_view b) const { return compareUtf16(a, b) < 0; }
};

// The first `units` UTF-16 code units of the text (a surrogate pair that the
// cut would split is dropped whole).
std::string truncateUtf16(std::string_view text, std::size_t units);

// Russian plural form for a count: 1 "день", 2 "дня", 5 "дней".
const std::string& russianPlural(long long count, const std::string& one, const std::string& few,
                                 const std::string& many);

// True when the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view text);

// Appends the code point's UTF-8 bytes (four at most; a lone surrogate is
// written as its three bytes, which a reader then finds ill-formed).
void appendUtf8(std::string& out, char32_t codePoint);

// One code point decoded at byte `pos`: ill-formed bytes (a bad lead or
// continuation byte, an overlong form, a surrogate, past U+10FFFF) give
// valid == false, U+FFFD and length 1.
struct Utf8CodePoint {
    char32_t codePoint = 0;
    std::size_t length = 1;
    bool valid = false;
};
Utf8CodePoint decodeUtf8At(std::string_view text, std::size_t pos);

// Reads exactly `count` ASCII digits at `pos` into `out` and moves `pos` past
// them; false (and nothing moved) when they are not all there.
bool readFixedDigits(std::string_view text, std::size_t& pos, std::size_t count, int& out);

// The ASCII digits of the text, in order.
std::string digitsOnly(std::string_view text);

}  // namespace nurv
