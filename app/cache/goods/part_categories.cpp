/*
 * Derives display categories and comparison keys from free text. Category tests lower-case the
 * text, fold "ё" to "е" and look for stems; a stored category wins over a guess, and a guess tries
 * accessories, then wheels, then an ordered stem table. The article key is made separately and
 * does not fold "ё".
 */
#include "cache/goods/part_categories.h"

#include "core/base/text.h"
#include "core/search/catalog_text.h"

#include <QString>

#include <array>
#include <vector>

namespace nurv {

namespace {

// Stems and texts compared with this result must themselves be lower-case and spelled with "е", or
// they can never match.
std::string foldedLower(std::string_view text) { return foldYo(toLowerText(text)); }

// A hit counts anywhere, also in the middle of a word; stemBeginsWord is the stricter test.
bool containsAny(const std::string& text, const std::vector<std::string_view>& stems) {
    for (std::string_view stem : stems) {
        if (text.find(stem) != std::string::npos) return true;
    }
    return false;
}

// Expects folded lower-case text: a capital letter or "ё" would count as a word boundary.
bool isWordCharacter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'а' && u <= u'я') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
}

// Whether the stem occurs at the start of the text or after a character other
// than а-я, a-z and 0-9.
bool stemBeginsWord(const QString& text, const QString& stem) {
    // A hit inside a word does not end the search: in "машина шина" the stem "шин" is rejected at
    // 2, after "а", and accepted at 7, after the space.
    for (qsizetype at = text.indexOf(stem); at >= 0; at = text.indexOf(stem, at + 1)) {
        if (at == 0 || !isWordCharacter(text.at(at - 1))) return true;
    }
    return false;
}

// The word between the start or white space and white space or the end.
bool holdsWholeWord(const QString& text, const QString& word) {
    // Only white space bounds the word, so "колесо," with its comma does not count. The end is
    // compared with the size before the character there is read.
    for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
        const qsizetype end = at + word.size();
        const bool startOk = at == 0 || text.at(at - 1).isSpace();
        const bool endOk = end == text.size() || text.at(end).isSpace();
        if (startOk && endOk) return true;
    }
    return false;
}

struct CategoryGuess {
    std::vector<std::string_view> stems;
    const char* category;
};

}  // namespace

bool isAccessoryPartName(std::string_view text) {
    static const std::vector<std::string_view> stems = {
        "аксесс", "перчат", "glove", "бутыл", "bottle", "фляг",  "подфляж", "держател", "holder", "звон",   "bell",
        "фонар",  "light",  "замок", "насос", "крыл",   "багаж", "поднож",  "шлем",     "сумк",   "зеркал", "очк"};
    return containsAny(foldedLower(text), stems);
}

bool isWheelPart(std::string_view name) {
    const std::string lowered = foldedLower(name);
    // Checked first, because "монтажная лопатка для покрышек" would otherwise pass by its stem
    // "покрыш".
    if (lowered.find("монтажная лопат") != std::string::npos) return false;
    const QString text = toQString(lowered);
    static const std::array<const char16_t*, 11> stems = {u"обод", u"спиц",  u"покрыш", u"камер", u"шин", u"wheel",
                                                          u"rim",  u"spoke", u"tire",   u"tyre",  u"tube"};
    // The stem has to begin a word, so "trim" does not count as "rim".
    for (const char16_t* stem : stems) {
        if (stemBeginsWord(text, QString::fromUtf16(stem))) return true;
    }
    // "Заднее колесо" is a wheel. "Втулка заднего колеса" also holds the whole word "колеса", but
    // there the wheel only tells where the part goes, so it is turned down and the guess can reach
    // "втул".
    if (holdsWholeWord(text, QStringLiteral(u"колесо")) || holdsWholeWord(text, QStringLiteral(u"колеса"))) {
        return !containsAny(lowered, {"для колес", "заднего колеса", "переднего колеса", "с колесами"});
    }
    return false;
}

std::string guessPartCategoryFromName(std::string_view text) {
    const std::string lowered = foldedLower(text);
    // Accessories go before wheels: "держатель камеры" holds both "держател" and "камер" and is an
    // accessory.
    if (isAccessoryPartName(lowered)) return "Аксессуары";
    if (isWheelPart(lowered)) return "Колёса";
    static const std::vector<CategoryGuess> guesses = {
        {{"втул", "ось", "оси", "эксцентрик"}, "Втулки, оси, эксцентрики"},
        {{"грипс", "ручк"}, "Грипсы"},
        {{"карет"}, "Каретки"},
        {{"кассет", "трещот"}, "Кассеты, трещотки"},
        {{"переключ"}, "Переключатели на велосипед"},
        {{"подшип"}, "Подшипники для велосипеда"},
        {{"педал"}, "Педали велосипедные"},
        {{"рул", "вынос", "рулев"}, "Рули, выносы и рулевые колонки"},
        {{"седл", "подсед"}, "Сёдла и подседельные штыри"},
        {{"станок"}, "Станки велосипедные"},
        {{"тормоз", "колод", "ротор", "диск"}, "Тормоза"},
        {{"цеп"}, "Цепи"},
        {{"шатун"}, "Шатуны"},
        {{"вилк", "аморт"}, "Вилки и амортизаторы"},
        {{"болт", "винт", "бонк", "гайк", "шайб"}, "Болты, винты и бонки для велосипедов"},
        {{"рам", "петух"}, "Рамы и петухи"},
        {{"трос", "рубаш"}, "Троса и рубашки для велосипедов"},
    };
    // The first matching row wins, so the order of the table is part of the result: "болт каретки"
    // holds "карет" and "болт" and becomes "Каретки", the earlier row. A new row has to be placed
    // with such overlaps in mind.
    for (const CategoryGuess& guess : guesses) {
        if (containsAny(lowered, guess.stems)) return guess.category;
    }
    return "Без категории";
}

std::string partCategoryDisplay(std::string_view category, std::string_view name) {
    const std::string trimmed = trimText(category);
    if (!trimmed.empty()) {
        const std::string key = foldedLower(trimmed);
        // The key serves the comparison only; a category that is not one of these keeps its own
        // spelling and case.
        if (key == "колеса" || key == "колеса для велосипеда" || key == "покрышки и камеры для велосипедов" ||
            key == "спицы велосипедные")
            return "Колёса";
        return trimmed;
    }
    return isWheelPart(name) ? "Колёса" : "Без категории";
}

std::string partDisplayCategory(const PartStockRecord& part) {
    if (!trimText(part.category).empty()) return partCategoryDisplay(part.category, part.name);
    // The space keeps a stem from forming across the end of the name and the start of the article,
    // and lets a stem at the start of the article begin a word.
    return guessPartCategoryFromName(part.name + " " + part.sku);
}

// "ё" is kept and not folded, so it differs from "е" here, as a Cyrillic "а" differs from a Latin
// "a". An article of punctuation alone gives an empty key, which the search index leaves out of
// byArticle.
std::string compactArticleKey(std::string_view text) {
    const QString lowered = toQString(toLowerText(trimText(text)));
    QString kept;
    kept.reserve(lowered.size());
    for (QChar c : lowered) {
        const char16_t u = c.unicode();
        if ((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'а' && u <= u'я') || u == u'ё')
            kept.append(c);
    }
    return toStdString(kept);
}

// An absent and a blank reference both fall back to the name, so two such parts whose names
// normalise alike share one key.
std::string partKey(const PartStockRecord& part) {
    const std::string ref = trimText(part.local_ref.value_or(std::string()));
    return ref.empty() ? "part-name:" + normalizeCatalogText(part.name) : ref;
}

}  // namespace nurv
