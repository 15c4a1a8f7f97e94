#pragma once
// The form of the catalogue's tariff editor and club price dialogs: the
// texts the dialogs show, how a choice or a unit change rewrites them, and
// the tariff (or the failure) that saving builds from them. The dialogs only
// show this state; every rule lives here.

#include "cache/records/projections/inventory_category_registry.h"
#include "cache/records/projections/tariff_definition.h"
#include "rentals/tariffs/category_tariff_texts.h"
#include "rentals/tariffs/tariff_form.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kNewCategoryChoice = "__new_category";
inline constexpr const char* kTariffEditorFailureText =
    "Проверьте название, цены и длительность. Для категории можно задавать минуты, часы, сутки, недели или месяц; "
    "минимум — 30 минут.";
inline constexpr const char* kClubPriceFailureText = "Укажи корректную цену в рублях, не меньше нуля.";

enum class TariffDurationUnit { minutes, hours, days, weeks, months };

// The five units in their order.
const std::vector<TariffDurationUnit>& tariffDurationUnits();
// "Минуты", "Часы", "Сутки", "Неделя", "Месяц".
std::string tariffDurationUnitLabel(TariffDurationUnit unit);
// 1, 60, 1440, 10080, 43200.
std::int64_t tariffDurationUnitMinutes(TariffDurationUnit unit);
// The largest unit that divides the minutes (minutes for 0).
TariffDurationUnit durationUnitOf(std::int64_t minutes);

// 150000 → "1500 ₽", 1250 → "12,50 ₽".
inline std::string formatRoublePrice(std::int64_t kopecks) { return formatTariffPrice(kopecks); }
// Days " сут.", hours " ч", minutes " мин", zero parts left out: 90 → "1 ч 30
// мин", 1500 → "1 сут. 1 ч"; 0 → "0 мин".
std::string formatDurationText(std::int64_t minutes);
// Whole roubles as an integer text, else two decimals after a comma.
inline std::string kopecksText(std::int64_t kopecks) { return formatKopecksAsRoubles(kopecks); }
// n div 60 padded to two digits, a colon, n mod 60 as two digits.
inline std::string formatMinutesSeconds(std::int64_t n) { return formatFinishMinute(n); }
// Minutes in the unit: an integer text when whole, else up to four decimals
// after a comma without trailing zeros (90 minutes in hours → "1,5").
std::string durationAmountText(std::int64_t minutes, TariffDurationUnit unit);

// The form's readings; each raises TariffDefinitionInvalid on bad input.
// Roubles as typed (readTypedKopecks), not negative (tariffPriceRefusal).
std::int64_t parseRoubleAmount(const std::string& text);
// The number of units as whole minutes, at most 129600 and, with the
// minimum, at least 30.
std::int64_t parseDurationInUnit(const std::string& text, TariffDurationUnit unit, bool minimumApplies);
std::optional<std::int64_t> readDurationLeniently(const std::string& text, TariffDurationUnit unit);
// "H:M" with hours 0..23 and minutes 0..59 (7:5 → 425).
std::int64_t parseTimeOfDay(const std::string& text);

// "custom_" + the microseconds since 1970 in base 36.
std::string catalogueTariffIdFor(std::int64_t microsSinceEpoch);

// What the opener passes to the tariff editor.
struct TariffEditorInputs {
    std::optional<TariffDefinition> tariff;
    bool edit = false;
    std::set<std::string> catalogueIds;
    // The catalogue id generator ("custom_" + time in base 36).
    std::function<std::string()> catalogueId;
    std::vector<InventoryCategory> categories;
    std::optional<std::string> categoryId;
    bool mayAddCategory = false;
    // A new version 4 UUID; empty: the shared secure source.
    std::function<std::string()> newUuid;
};

struct TariffEditorDialogState {
    std::string title;
    std::string baseText;
    TariffDurationUnit baseUnit = TariffDurationUnit::hours;
    std::string regularPrice;
    std::string clubPrice;
    std::string extensionText;
    TariffDurationUnit extensionUnit = TariffDurationUnit::hours;
    std::string extensionRegularPrice;
    std::string extensionClubPrice;
    std::string finishText;
    NurvRentalTariffAudience audience = NurvRentalTariffAudience::standard;
    // A category id, kNewCategoryChoice, or none.
    std::optional<std::string> selectedCategory;
    std::string newCategoryName;
    NurvRentalTariffBillingMode billingMode = NurvRentalTariffBillingMode::startedPeriods;
    bool bookingAllowed = true;
    std::optional<std::string> errorText;
};

struct TariffEditorResult {
    TariffDefinition tariff;
    std::optional<std::string> category;
    std::string newCategoryName;
};

TariffEditorDialogState tariffFormInitialValues(const TariffEditorInputs& inputs);
// The value of "Для какого инвентаря": an audience's wire text, a category
// id or kNewCategoryChoice.
void chooseTariffEditorInventory(TariffEditorDialogState& state, const TariffEditorInputs& inputs,
                                 const std::string& value);
// The current value of that choice.
std::string tariffEditorInventoryValue(const TariffEditorDialogState& state);
// A unit change rewrites the field's text in the new unit when it reads.
void changeTariffEditorUnit(TariffEditorDialogState& state, bool extension, TariffDurationUnit unit);
// The tariff the form describes; TariffDefinitionInvalid (or the category
// rules' FormatError) when it does not build.
TariffDefinition buildTariffFromEditorForm(const TariffEditorInputs& inputs, const TariffEditorDialogState& state);
// "Предварительный расчёт: …" while the form builds, else empty.
std::string tariffPreview(const TariffEditorInputs& inputs, const TariffEditorDialogState& state);
// The result, or none with the error text set.
std::optional<TariffEditorResult> saveTariffDialog(const TariffEditorInputs& inputs, TariffEditorDialogState& state);

struct ClubPriceDialogState {
    TariffDefinition tariff;
    std::string clubPrice;
    std::string extensionClubPrice;
    std::optional<std::string> errorText;
};
ClubPriceDialogState initClubPriceForm(const TariffDefinition& tariff);
// The tariff with the two club prices, or none with the error text set.
std::optional<TariffDefinition> saveClubPrices(ClubPriceDialogState& state);

}  // namespace nurv
