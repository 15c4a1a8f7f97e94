#include "core/search/search_text_normalization.h"

#include "core/base/text.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace nurv {
namespace {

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
            if (pendingSeparator && separator != 0 && !out.isEmpty()) out.append(QChar(separator));
            pendingSeparator = false;
            out.append(QChar(c));
        } else {
            pendingSeparator = true;
        }
    }
    return out;
}

struct StemEntry {
    std::string stem;
    std::string conceptName;
};

const std::vector<StemEntry>& stemTable() {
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
        for (std::size_t i = 0; i < latin.size(); ++i) built.emplace(latin[i], russian[i]);
        return built;
    }();
    return table;
}

}  // namespace

const std::vector<std::string>& searchStopWords() {
    static const std::vector<std::string> words = {"в", "для", "и", "из", "или", "к", "на", "по", "с", "со"};
    return words;
}

std::string searchWordText(std::string_view text) { return toStdString(searchCharacters(text, u' ')); }

std::vector<SearchToken> tokenizeSearchText(std::string_view text) {
    std::vector<SearchToken> tokens;
    const QString kept = searchCharacters(text, u' ');
    if (kept.isEmpty()) return tokens;
    const auto& stops = searchStopWords();
    for (const QString& part : kept.split(u' ', Qt::SkipEmptyParts)) {
        std::string word = toStdString(part);
        if (std::find(stops.begin(), stops.end(), word) != stops.end()) continue;
        std::string conceptName = searchTokenConcept(word);
        const std::size_t length = static_cast<std::size_t>(part.size());
        const bool hasDigit = std::any_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
        tokens.push_back({std::move(word), std::move(conceptName), length, hasDigit});
    }
    return tokens;
}

std::string compactSearchText(std::string_view text) { return toStdString(searchCharacters(text, 0)); }

std::string stripIdentifierPrefix(std::string_view text) {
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
    if (!hasLatin) return std::string(text);
    QString value = toQString(text);
    const auto& table = layoutTable();
    for (QChar& c : value) {
        // Only BMP keys have entries, so a surrogate half is never replaced
        // and a surrogate pair stays one unchanged character.
        const auto found = table.find(c.unicode());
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
            if (word.substr(0, entry->stem.size()) == entry->stem) return entry->conceptName;
        }
    }
    return std::string(word);
}

bool isIdentifierLikeQuery(std::string_view query) {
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
    if (!latin && !russian) return true;
    return latin && digit && !russian;
}

}  // namespace nurv
