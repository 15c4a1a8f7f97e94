#pragma once
// The tariff form of the tariff scheme editor and the new-category dialog:
// texts in, the tariff editor's values in whole minutes and kopecks out, with the message
// of the first failed check. Money is typed in roubles with up to two
// decimals; the upper limits of a tariff are checked when the opener builds
// its TariffDefinition.

#include "cache/records/projections/tariff_definition.h"
#include "rentals/operations/rules/tariff_summary.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

struct TariffFormTexts {
    std::string title;
    std::string basePeriod;
    std::string extensionStep;
    std::string regularPrice;
    std::string clubPrice;
    std::string extensionPrice;
    std::string extensionClubPrice;
    std::string finishTime;
    bool bookingAllowed = true;
    bool shownOnSite = true;
    NurvRentalTariffBillingMode billingMode = NurvRentalTariffBillingMode::startedPeriods;
};

// Trimmed, every run of white space inside one blank (titles and names).
std::string collapseWhiteSpace(const std::string& text);

// The checks in their fixed order (title, periods, extension prices,
// finish time, prices); FormatError with the first failure's message.
TariffFormValues validateTariffForm(const TariffFormTexts& texts);
// Roubles as typed (readTypedKopecks: "1 500,50", "1500 ₽"), 0 to 1000000;
// FormatError "Проверь <naming words>." otherwise (an empty text too).
std::int64_t parseRoublesToKopecks(const std::string& text, const std::string& namingWords);
// The refusal shown under a tariff's price field: typedMoneyRefusal, or
// "Цена не может быть отрицательной."; none when the price reads.
std::optional<std::string> tariffPriceRefusal(const std::string& text);
// "H:MM" or "HH:MM" of a time of day; none for anything else.
std::optional<std::int64_t> parseFinishTime(const std::string& text);
// 15000 → "150", 15050 → "150,50", 5 → "0,05".
std::string formatKopecksAsRoubles(std::int64_t kopecks);
// 630 → "10:30".
std::string formatFinishMinute(std::int64_t minuteOfDay);

// The form of the tariff scheme editor, from the tariff being edited or
// with a new tariff's starting values.
TariffFormTexts tariffFormTextsFor(const std::optional<TariffDefinition>& tariff);

// The tariff of a category from the form's values: the edited tariff keeps
// its id, audience and enabled flag; a new one gets a new "ct_" code, the
// audience of the category's kind and is enabled. Raises
// TariffDefinitionInvalid when the tariff breaks a tariff rule.
TariffDefinition tariffDefinitionFromForm(const TariffFormValues& values, const std::optional<TariffDefinition>& edited,
                                          const std::string& categoryId);

}  // namespace nurv
