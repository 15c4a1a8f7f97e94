/*
 * Reduces any text to lower-case a-z, 0-9 and а-я, and builds from that the words, compact forms
 * and synonym concepts that searches compare. The word form and the compact form come from one
 * routine that differs only in its separator; it tries a byte-level pass first and falls back to
 * Qt for texts that pass refuses. Tokens are the words of that form without stop words, each given
 * a concept by stem lookup. Query and row texts must both go through this same reduction, or equal
 * words stop being equal. The tables are built on first use and only read afterwards.
 */
#include "core/search/search_text_normalization.h"

#include "core/base/text.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <unordered_map>
#include <utility>

namespace nurv {
namespace {

// The а-я range leaves out "ё" (U+0451) and upper case fails as well, so a caller lowers and folds
// a character before asking.
bool isSearchCharacter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || (c >= u'\u0430' && c <= u'\u044F');
}

// Trimmed, lower-cased and "ё" folded; the characters that searches keep,
// with every run of other characters turned into `separator` (nothing when
// the separator is 0).
QString searchCharacters(std::string_view text, char16_t separator) {
    QString lowered = toQString(trimText(text)).toLower();
    QString out;
    out.reserve(lowered.size());
    bool pendingSeparator = false;
    for (QChar qc : lowered) {
        char16_t c = qc.unicode();
        if (c == u'\u0451') c = u'\u0435';
        if (isSearchCharacter(c)) {
            // The separator is written only once a kept character follows a gap and something
            // already precedes it. So "-a -- b-" gives "a b" with a blank, and "ab" with separator
            // 0.
            if (pendingSeparator && separator != 0 && !out.isEmpty()) out.append(QChar(separator));
            pendingSeparator = false;
            out.append(QChar(c));
        } else {
            pendingSeparator = true;
        }
    }
    return out;
}

// searchCharacters of text made only of ASCII and two-byte Cyrillic
// (U+0400..U+047F), read byte by byte: only A-Z, А-Я and Ё lower into the
// kept characters there, and the blanks a trim removes are separators that
// never reach the ends. Nothing for any other text. Every row of a list
// search passes here, and nearly all of them are of this kind.
std::optional<std::string> asciiCyrillicSearchCharacters(std::string_view text, char separator) {
    std::string out;
    out.reserve(text.size());
    bool pendingSeparator = false;
    // Same gap rule as in searchCharacters. It takes all bytes of one character at once, so a
    // separator can't land inside a two-byte letter.
    const auto keep = [&](std::initializer_list<char> bytes) {
        if (pendingSeparator && separator != 0 && !out.empty()) out += separator;
        pendingSeparator = false;
        out.append(bytes);
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if (byte >= 'A' && byte <= 'Z') byte = static_cast<unsigned char>(byte + 32);
            if ((byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')) {
                keep({static_cast<char>(byte)});
            } else {
                pendingSeparator = true;
            }
            continue;
        }
        // Lead bytes 0xD0 and 0xD1 cover U+0400 to U+047F. Any other lead byte or a broken pair
        // gives up the whole text, not just the character, because full Unicode lowering may still
        // produce a kept letter: the Kelvin sign U+212A lowers to "k".
        if ((byte != 0xD0 && byte != 0xD1) || i + 1 >= text.size()) return std::nullopt;
        const auto next = static_cast<unsigned char>(text[i + 1]);
        if (next < 0x80 || next > 0xBF) return std::nullopt;
        ++i;
        // "Ж" is D0 96: (0x10 << 6) | 0x16 is 0x416, lowered to 0x436 and written back as D0 B6.
        // The lead byte has to be worked out again, since lowering can change it: "Р" is D0 A0 but
        // "р" is D1 80.
        char16_t c = static_cast<char16_t>(((byte & 0x1F) << 6) | (next & 0x3F));
        if (c >= u'\u0410' && c <= u'\u042F') c = static_cast<char16_t>(c + 0x20);
        if (c == u'\u0401' || c == u'\u0451') c = u'\u0435';
        if (c >= u'\u0430' && c <= u'\u044F') {
            keep({static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))});
        } else {
            pendingSeparator = true;
        }
    }
    return out;
}

std::string searchCharacterText(std::string_view text, char separator) {
    // Both paths must give the same result for a text the fast one accepts. A row containing "№"
    // takes the Qt path while the query typed for it may take the fast one, and the two results
    // are then compared.
    if (std::optional<std::string> fast = asciiCyrillicSearchCharacters(text, separator)) return std::move(*fast);
    return toStdString(searchCharacters(text, static_cast<char16_t>(separator)));
}

// Entries that share a conceptName are synonyms. The stem is compared with reduced words, so it
// has to be lower-case and written with "е" in place of "ё".
struct StemEntry {
    std::string stem;
    std::string conceptName;
};

const std::vector<StemEntry>& stemTable() {
    // A stem counts only at the start of a word, which is why "велокамер" stands beside "камер".
    // The first hit wins, so a stem that extends another one must be placed before it.
    static const std::vector<StemEntry> table = {
        {"настро", "adjustment"},
        {"регулир", "adjustment"},
        {"переключ", "derailleur"},
        {"велокамер", "tube"},
        {"камер", "tube"},
        {"покрыш", "tire"},
        {"шин", "tire"},
        {"резин", "tire"},
        {"замен", "replace"},
        {"помен", "replace"},
        {"установ", "install"},
        {"монтаж", "install"},
        {"тормоз", "brake"},
        {"скорост", "speed"},
        {"цеп", "chain"},
        {"кассет", "cassette"},
        {"трещот", "cassette"},
        {"трос", "cable"},
        {"рубаш", "cable_housing"},
        {"педал", "pedal"},
        {"карет", "bottom_bracket"},
        {"втул", "hub"},
        {"обод", "rim"},
        {"спиц", "spoke"},
        {"грипс", "grip"},
        {"подшип", "bearing"},
        {"шатун", "crank"},
        {"седл", "saddle"},
        {"вилк", "fork"},
        {"прокол", "puncture"},
        {"ремонт", "repair"},
        {"почин", "repair"},
        {"исправ", "repair"},
        {"смаз", "lubrication"},
        {"мойк", "cleaning"},
        {"чист", "cleaning"},
        {"аренд", "rental"},
        {"прокат", "rental"},
        {"rental", "rental"},
        {"брон", "booking"},
        {"booking", "booking"},
        {"клиент", "client"},
        {"customer", "client"},
        {"сотруд", "employee"},
        {"работник", "employee"},
        {"мастер", "employee"},
        {"employee", "employee"},
        {"велосип", "bike"},
        {"байк", "bike"},
        {"bike", "bike"},
        {"налич", "cash"},
        {"cash", "cash"},
        {"карт", "card"},
        {"card", "card"},
        {"перевод", "transfer"},
        {"безнал", "transfer"},
        {"transfer", "transfer"},
        {"списан", "writeoff"},
        {"списат", "writeoff"},
        {"writeoff", "writeoff"},
        {"приход", "receipt"},
        {"поступ", "receipt"},
        {"receipt", "receipt"},
        {"продаж", "sale"},
        {"магазин", "sale"},
        {"sale", "sale"},
        {"закрыт", "closed"},
        {"заверш", "closed"},
        {"готов", "ready"},
        {"актив", "active"},
        {"открыт", "active"},
    };
    return table;
}

// The stems grouped by their first character, in table order.
const std::unordered_map<char32_t, std::vector<const StemEntry*>>& stemIndex() {
    static const auto index = [] {
        std::unordered_map<char32_t, std::vector<const StemEntry*>> built;
        // Grouping goes by whole code point, because the first byte alone is shared by many
        // Cyrillic letters. The stored pointers stay valid since the table is a constant static
        // that never grows.
        for (const StemEntry& entry : stemTable()) built[decodeUtf8At(entry.stem, 0).codePoint].push_back(&entry);
        return built;
    }();
    return index;
}

const std::unordered_map<char16_t, char16_t>& layoutTable() {
    static const std::unordered_map<char16_t, char16_t> table = [] {
        const std::u16string latin = u"`qwertyuiop[]asdfghjkl;'zxcvbnm,./~QWERTYUIOP{}ASDFGHJKL:\"ZXCVBNM<>?";
        const std::u16string russian = u"ёйцукенгшщзхъфывапролджэячсмитьбю.ЁЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮ,";
        std::unordered_map<char16_t, char16_t> built;
        // Keys pair up by position, so both strings must keep equal length and order; the loop is
        // bounded by the Latin one and indexes the Russian one with the same number.
        for (std::size_t i = 0; i < latin.size(); ++i) built.emplace(latin[i], russian[i]);
        return built;
    }();
    return table;
}

}  // namespace

const std::vector<std::string>& searchStopWords() {
    // Compared with words already reduced, so an entry must be lower-case and free of "ё".
    static const std::vector<std::string> words = {"в", "для", "и", "из", "или", "к", "на", "по", "с", "со"};
    return words;
}

std::string searchWordText(std::string_view text) { return searchCharacterText(text, ' '); }

std::vector<SearchToken> tokenizeSearchText(std::string_view text) {
    std::vector<SearchToken> tokens;
    appendWordTextTokens(tokens, searchCharacterText(text, ' '));
    return tokens;
}

// Expects text in the form searchWordText returns. Upper case or punctuation would stay in the
// tokens and miss both the stop words and the stems.
void appendWordTextTokens(std::vector<SearchToken>& tokens, std::string_view words) {
    const auto& stops = searchStopWords();
    // The word text has single blanks between words and none at the ends.
    for (std::size_t begin = 0; begin < words.size();) {
        std::size_t end = words.find(' ', begin);
        if (end == std::string_view::npos) end = words.size();
        const std::string_view word = words.substr(begin, end - begin);
        // Moved on before the stop word test, so that `continue` can't loop on the same word.
        // After the last word it is size + 1, which ends the loop.
        begin = end + 1;
        if (std::find(stops.begin(), stops.end(), word) != stops.end()) continue;
        // Every kept character is one UTF-16 unit: count the lead bytes.
        const auto length = static_cast<std::size_t>(std::count_if(
            word.begin(), word.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
        const bool hasDigit = std::any_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
        tokens.push_back({std::string(word), searchTokenConcept(word), length, hasDigit});
    }
}

std::string compactSearchText(std::string_view text) { return searchCharacterText(text, 0); }

std::string stripIdentifierPrefix(std::string_view text) {
    // "телефон" stands before "тел" because the first alternative that fits is taken; the other
    // way round "ефон" would be left behind. No boundary is needed after the word, so "id15" gives
    // "15" just as "ID: 15" does.
    static const QRegularExpression prefix(
        QStringLiteral(u"^\\s*(?:id|ид|номер|телефон|тел\\.?|phone|код)\\s*[:№#=\\-]?\\s*"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QString value = toQString(text);
    const QRegularExpressionMatch match = prefix.match(value);
    if (match.hasMatch()) value.remove(0, match.capturedLength());
    return toStdString(value);
}

std::string convertKeyboardLayout(std::string_view text) {
    bool hasLatin = false;
    for (char c : text) hasLatin = hasLatin || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // Without this test the punctuation of Russian text would be converted too: the comma key maps
    // to "б", turning "цепь, трос" into "цепьб трос".
    if (!hasLatin) return std::string(text);
    QString value = toQString(text);
    const auto& table = layoutTable();
    for (QChar& c : value) {
        // Only BMP keys have entries, so a surrogate half is never replaced
        // and a surrogate pair stays one unchanged character.
        const auto found = table.find(c.unicode());
        // "njhvjp" becomes "тормоз". Conversion needs the raw text, because punctuation keys can
        // be letters: ",hjym" is "бронь", and reducing it first would lose the comma.
        if (found != table.end()) c = QChar(found->second);
    }
    return toStdString(value);
}

std::string searchTokenConcept(std::string_view word) {
    if (word.empty()) return std::string();
    const auto& index = stemIndex();
    const auto group = index.find(decodeUtf8At(word, 0).codePoint);
    if (group != index.end()) {
        for (const StemEntry* entry : group->second) {
            // substr stops at the word's end, so a word shorter than the stem simply fails the
            // comparison.
            if (word.substr(0, entry->stem.size()) == entry->stem) return entry->conceptName;
        }
    }
    // A word without a stem is its own concept, so words and concept names share one space:
    // "brake" gets the concept "brake", the same one "тормоз" gets from the table.
    return std::string(word);
}

bool isIdentifierLikeQuery(std::string_view query) {
    // The prefix goes first, so "тел. 8 999" is judged as "8999" and passes. A query of nothing
    // but a prefix, such as "код", leaves an empty text and is not an identifier.
    const std::string compact = compactSearchText(stripIdentifierPrefix(query));
    if (compact.empty()) return false;
    bool latin = false;
    bool digit = false;
    bool russian = false;
    for (unsigned char c : compact) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c >= 'a' && c <= 'z') {
            latin = true;
        } else {
            russian = true;  // the compact form keeps only а-я beyond ASCII
        }
    }
    // The text isn't empty here, so no letters means digits only. Beyond that "ab12" passes, while
    // "bike" lacks a digit and "шины 26" has Russian letters.
    if (!latin && !russian) return true;
    return latin && digit && !russian;
}

}  // namespace nurv
