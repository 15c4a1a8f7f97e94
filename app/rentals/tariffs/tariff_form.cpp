/*
 * Converts a tariff between the texts of a form and typed values, with money in kopecks and times
 * in minutes. tariffFormTextsFor() fills the form, validateTariffForm() reads it back or throws a
 * FormatError with the message to show, and tariffDefinitionFromForm() makes the tariff from the
 * checked values. The small parsers and formatters serve these steps.
 */
#include "rentals/tariffs/tariff_form.h"

#include "cache/records/projections/inventory_category_catalog.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/text/typed_decimal.h"

#include <cmath>
#include <cstdlib>
#include <regex>

namespace nurv {

namespace {

// 1 000 000 roubles; this amount itself is still accepted.
constexpr std::int64_t kMaxPriceKopecks = 100000000;

std::optional<std::int64_t> wholeMinutes(const std::string& text) {
    // At most 12 digits, so std::stoll below cannot overflow. A sign is allowed, so "-5" reads as
    // -5 and is left to the caller's range check, while "1.5" gives none.
    static const std::regex integer("^[+-]?[0-9]{1,12}$");
    const std::string trimmed = trimText(text);
    if (!std::regex_match(trimmed, integer)) return std::nullopt;
    return std::stoll(trimmed);
}

}  // namespace

std::string collapseWhiteSpace(const std::string& text) {
    std::string out;
    bool blank = false;
    // A run of blanks is only remembered and is written as one space before the next character, so
    // the result cannot end in a blank: "a \t b" becomes "a b". Other bytes are copied unchanged,
    // which keeps UTF-8 text intact.
    for (const char c : trimText(text)) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            blank = true;
            continue;
        }
        if (blank) out.push_back(' ');
        blank = false;
        out.push_back(c);
    }
    return out;
}

// namingWords completes the sentence "Проверь …", so it has to be in the accusative, such as
// "обычную цену". Zero is a valid price.
std::int64_t parseRoublesToKopecks(const std::string& text, const std::string& namingWords) {
    const std::optional<std::int64_t> kopecks = readTypedKopecks(text);
    if (!kopecks || *kopecks < 0 || *kopecks > kMaxPriceKopecks) throw FormatError("Проверь " + namingWords + ".");
    return *kopecks;
}

std::optional<std::string> tariffPriceRefusal(const std::string& text) {
    if (std::optional<std::string> refusal = typedMoneyRefusal(text)) return refusal;
    // The dereference relies on typedMoneyRefusal() having refused every text that
    // readTypedKopecks() cannot read.
    if (*readTypedKopecks(text) < 0) return std::string("Цена не может быть отрицательной.");
    return std::nullopt;
}

std::optional<std::int64_t> parseFinishTime(const std::string& text) {
    static const std::regex time("^([0-9]{1,2}):([0-9]{2})$");
    std::smatch match;
    const std::string trimmed = trimText(text);
    if (!std::regex_match(trimmed, match, time)) return std::nullopt;
    const int hours = std::stoi(match[1].str());
    const int minutes = std::stoi(match[2].str());
    // The pattern limits only the digit count, so "24:00" and "10:75" get this far and are refused
    // here. "9:05" passes and gives 9 * 60 + 5 = 545.
    if (hours > 23 || minutes > 59) return std::nullopt;
    return hours * 60 + minutes;
}

std::string formatKopecksAsRoubles(std::int64_t kopecks) {
    // The sign is taken apart first because -50 / 100 is 0 and would lose it: -50 gives "-0,50".
    // Whole roubles drop the fraction, so 50000 gives "500" and 12305 gives "123,05".
    const std::int64_t magnitude = std::llabs(kopecks);
    const std::string sign = kopecks < 0 ? "-" : "";
    if (magnitude % 100 == 0) return sign + std::to_string(magnitude / 100);
    const std::int64_t cents = magnitude % 100;
    return sign + std::to_string(magnitude / 100) + "," + (cents < 10 ? "0" : "") + std::to_string(cents);
}

// Expects a minute within one day: 545 gives "09:05". 1440 would give "24:00", which
// parseFinishTime() does not read back.
std::string formatFinishMinute(std::int64_t minuteOfDay) {
    const std::int64_t hours = minuteOfDay / 60;
    const std::int64_t minutes = minuteOfDay % 60;
    return (hours < 10 ? "0" : "") + std::to_string(hours) + ":" + (minutes < 10 ? "0" : "") + std::to_string(minutes);
}

// The checks stop at the first fault, so their order decides which message appears when several
// fields are wrong.
TariffFormValues validateTariffForm(const TariffFormTexts& texts) {
    TariffFormValues values;
    values.billing_mode = texts.billingMode;
    values.booking_allowed = texts.bookingAllowed;
    values.show_on_site = texts.shownOnSite;
    values.title = collapseWhiteSpace(texts.title);
    if (values.title.empty()) throw FormatError("Укажите название тарифа.");
    const std::optional<std::int64_t> base = wholeMinutes(texts.basePeriod);
    const std::optional<std::int64_t> step = wholeMinutes(texts.extensionStep);
    if (!base || *base < 30) throw FormatError("Основной период должен быть не меньше 30 минут.");
    // Started periods need an extension step of at least 30 minutes. The other modes also accept
    // 0, meaning no extension, but not 1 to 29. Either way an unreadable step has thrown before
    // *step is used below.
    const bool started = texts.billingMode == NurvRentalTariffBillingMode::startedPeriods;
    if (started && (!step || *step < 30)) throw FormatError("Шаг продления должен быть не меньше 30 минут.");
    if (!started && (!step || (*step != 0 && *step < 30)))
        throw FormatError("Шаг продления — 0 (без продления) или не меньше 30 минут.");
    values.base_duration_minutes = *base;
    values.extension_duration_minutes = *step;
    values.extension_regular_price_kopecks = parseRoublesToKopecks(texts.extensionPrice, "цену продления");
    values.extension_club_price_kopecks = parseRoublesToKopecks(texts.extensionClubPrice, "клубную цену продления");
    // With step 0, an extension price of "100" is refused rather than silently dropped.
    if (*step == 0 && (values.extension_regular_price_kopecks != 0 || values.extension_club_price_kopecks != 0))
        throw FormatError("Без продления цены продления должны быть 0.");
    // In the other modes the finish text is ignored, so a leftover or malformed time does not
    // block saving.
    if (texts.billingMode == NurvRentalTariffBillingMode::untilLocalTime) {
        values.finish_minute_of_day = parseFinishTime(texts.finishTime);
        if (!values.finish_minute_of_day) throw FormatError("Укажите время окончания в формате ЧЧ:ММ, например 10:30.");
    }
    values.regular_price_kopecks = parseRoublesToKopecks(texts.regularPrice, "обычную цену");
    values.club_price_kopecks = parseRoublesToKopecks(texts.clubPrice, "клубную цену");
    return values;
}

TariffFormTexts tariffFormTextsFor(const std::optional<TariffDefinition>& tariff) {
    TariffFormTexts texts;
    // A new tariff starts with a 60 minute period and a 30 minute step, both of which pass
    // validation; the remaining texts keep their defaults, so a title still has to be typed.
    if (!tariff) {
        texts.basePeriod = "60";
        texts.extensionStep = "30";
        return texts;
    }
    texts.billingMode = tariff->billing_mode;
    texts.finishTime = tariff->finish_minute_of_day ? formatFinishMinute(*tariff->finish_minute_of_day) : "";
    texts.title = tariff->title;
    texts.basePeriod = std::to_string(tariff->base_duration_minutes);
    texts.regularPrice = formatKopecksAsRoubles(tariff->regular_price_kopecks);
    texts.clubPrice = formatKopecksAsRoubles(tariff->club_price_kopecks);
    texts.extensionStep = std::to_string(tariff->extension_duration_minutes);
    texts.extensionPrice = formatKopecksAsRoubles(tariff->extension_regular_price_kopecks);
    texts.extensionClubPrice = formatKopecksAsRoubles(tariff->extension_club_price_kopecks);
    texts.bookingAllowed = tariff->booking_allowed;
    texts.shownOnSite = tariff->show_on_site;
    return texts;
}

// An edited tariff keeps its audience, id and enabled flag, none of which the form shows, and
// categoryId is then ignored. A new one takes its audience from the category, gets a new code and
// starts enabled.
TariffDefinition tariffDefinitionFromForm(const TariffFormValues& values, const std::optional<TariffDefinition>& edited,
                                          const std::string& categoryId) {
    if (edited) return tariffDefinitionCopyWith(values, edited->audience, edited->id, edited->enabled);
    return tariffDefinitionCopyWith(values, tariffAudienceForCategoryKind(categoryId), newCustomTariffCode(), true);
}

}  // namespace nurv
