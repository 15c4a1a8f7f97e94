/*
 * Estimates labour minutes by looking for word stems in a service's text, unless the service has
 * minutes of its own. The rules run from top to bottom and the first match returns, so their order
 * is part of the result: moving one changes the estimate of texts that hold words of several
 * rules.
 */
#include "repairs/operations/catalog/service_labour_minutes.h"

#include "core/base/text.h"

#include <initializer_list>
#include <string>

namespace nurv {

namespace {

bool containsAny(const std::string& text, std::initializer_list<std::string_view> words) {
    for (std::string_view word : words)
        if (text.find(word) != std::string::npos) return true;
    return false;
}

// A lower-case Latin or Cyrillic letter (а..я) at that UTF-8 code point.
bool isWordLetter(const std::string& text, std::size_t start, std::size_t end) {
    if (end - start == 1) return text[start] >= 'a' && text[start] <= 'z';
    if (end - start != 2) return false;
    const unsigned first = static_cast<unsigned char>(text[start]);
    const unsigned second = static_cast<unsigned char>(text[start + 1]);
    // Joins the payload bits of a two-byte sequence: "т" is D1 82, which gives 0x11 << 6 | 0x02 =
    // 0x442, inside the range.
    const unsigned code = ((first & 0x1Fu) << 6) | (second & 0x3Fu);
    return code >= 0x430 && code <= 0x44F;
}

// "то" standing as a word of its own.
bool hasStandaloneTo(const std::string& text) {
    static const std::string to = "то";
    // Each occurrence is tried until one has no letter on either side: "то велосипеда" and "то-1"
    // match, "мотор" does not.
    for (std::size_t at = text.find(to); at != std::string::npos; at = text.find(to, at + 1)) {
        bool before = false;
        if (at > 0) {
            // Walks back over continuation bytes to the start of the preceding character, as a
            // single byte of it could not be classified.
            std::size_t start = at - 1;
            while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0u) == 0x80u) --start;
            before = isWordLetter(text, start, at);
        }
        bool after = false;
        const std::size_t next = at + to.size();
        if (next < text.size()) {
            // The same walk forward, to the end of the following character.
            std::size_t end = next + 1;
            while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u) ++end;
            after = isWordLetter(text, next, end);
        }
        if (!before && !after) return true;
    }
    return false;
}

}  // namespace

std::int64_t estimateServiceLaborMinutes(std::string_view raw) {
    const std::string text = foldYo(toLowerText(raw));
    const bool maintenance = hasStandaloneTo(text) || containsAny(text, {"техобслуж", "техническ"});
    const bool tuneUp = maintenance || containsAny(text, {"tune"});
    // Light maintenance is settled before the long jobs, so "то базовое, сезон" gives 90 and not
    // 240. These words count only beside a maintenance or tune-up word.
    if (tuneUp && containsAny(text, {"лайт", "light", "lite", "базов", "прост"})) return 90;
    if (containsAny(text, {"расшир", "сезон", "полное", "генерал", "капиталь", "full", "complete", "overhaul"}))
        return 240;
    // Plain maintenance comes after the long jobs, which lets "полное то" reach 240.
    if (tuneUp) return 90;
    if (containsAny(text, {"диагност"})) return 15;
    // Stands before the brake rule, so "замена камеры, ножной тормоз" gives 35 as a tube change.
    if (containsAny(text, {"замена"}) && containsAny(text, {"камер", "покрыш"}))
        return containsAny(text, {"ножн"}) ? 35 : 25;
    if (containsAny(text, {"камера", "покрыш"})) return 25;
    if (containsAny(text, {"спиц"})) return 35;
    if (containsAny(text, {"восьмер", "центров", "правка", "протяж"})) return 45;
    // Within brakes the longer work wins: "прокачка тормоза, колодки" gives 60, pads alone 20,
    // other brake work 25.
    if (containsAny(text, {"тормоз"})) {
        if (containsAny(text, {"гидравл", "прокач"})) return 60;
        return containsAny(text, {"колод"}) ? 20 : 25;
    }
    if (containsAny(text, {"переключ", "манет"})) return 30;
    if (containsAny(text, {"цеп"})) return 25;
    if (containsAny(text, {"кассет", "трещот"})) return 30;
    if (containsAny(text, {"карет"})) return 45;
    if (containsAny(text, {"втулк", "рулев", "колонк"})) return 60;
    if (containsAny(text, {"педал"})) return 30;
    if (containsAny(text, {"крыл", "багаж"})) return 45;
    if (containsAny(text, {"сборк"})) return 90;
    return 30;
}

std::int64_t serviceLaborMinutes(const ServiceRecord& service) {
    // Zero and negative minutes count as not set.
    if (service.labor_minutes >= 1) return service.labor_minutes;
    return estimateServiceLaborMinutes(service.name + " " + service.description + " " + service.category);
}

}  // namespace nurv
