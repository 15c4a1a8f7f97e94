/*
 * Turns stored tariffs into dialog texts and typed texts back into validated tariffs. Durations
 * are computed in whole minutes and prices in kopecks, while the state keeps the typed text and,
 * for a duration, its unit. tariffFormInitialValues fills the state, the inventory and unit
 * handlers rewrite it, and the preview and the save both go through buildTariffFromEditorForm. The
 * readers refuse bad input by raising TariffDefinitionInvalid; the preview turns that into an
 * empty text, the two save functions into an error text.
 */
#include "rentals/tariffs/editor/tariff_editor_form.h"

#include "cache/records/projections/inventory_category_catalog.h"
#include "cache/records/projections/inventory_category_labels.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/text/typed_decimal.h"
#include "rentals/operations/pricing/tariff_price_kopecks.h"
#include "rentals/tariffs/tariff_form.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace nurv {

namespace {

// 90 days of 1440 minutes, or 3 of the form's 30-day months.
constexpr std::int64_t kLongestDurationMinutes = 129600;
constexpr std::int64_t kShortestDurationMinutes = 30;
constexpr int kIdAttempts = 100;

// A duration is written with up to four decimals of its unit.
constexpr int kDurationFractionDigits = 4;

// A typed decimal with a comma or a point (readTypedDecimal), not negative.
double readDecimal(const std::string& text, int fractionDigits) {
    const std::optional<double> value = readTypedDecimal(text, fractionDigits);
    // Zero passes here; the 30-minute minimum is applied later and not for each caller.
    if (!value || *value < 0) throw TariffDefinitionInvalid();
    return *value;
}

// value × factor as a whole number within 0.001, halves away from zero.
std::int64_t wholeWithin(double value, double factor) {
    const double scaled = value * factor;
    const double rounded = std::round(scaled);
    // The tolerance absorbs binary rounding but not a real fraction of a minute: 1,5 hours gives
    // 90, while 0,3333 hours gives 19.998 and is refused. The upper bound lies below 2^53, so the
    // cast to an integer is exact and cannot overflow.
    if (std::fabs(scaled - rounded) > 0.001 || rounded > 9.0e15) throw TariffDefinitionInvalid();
    return static_cast<std::int64_t>(rounded);
}

std::string base36(std::int64_t value) {
    // The loop would leave an empty text for zero, so zero and negative values are answered here.
    if (value <= 0) return "0";
    std::string digits;
    while (value > 0) {
        // Digits come out lowest first and are reversed at the end: 1320 gives 24 ("o"), 0 and 1,
        // which becomes "10o".
        digits.push_back("0123456789abcdefghijklmnopqrstuvwxyz"[value % 36]);
        value /= 36;
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
}

// Uses the parser as a test: a text it refuses is simply not an audience, which lets the caller go
// on to try it as a category.
std::optional<NurvRentalTariffAudience> audienceOfText(const std::string& text) {
    try {
        return parseTariffAudience(Json(text));
    } catch (const TariffDefinitionInvalid&) {
        return std::nullopt;
    }
}

bool isListedCategory(const TariffEditorInputs& inputs, const std::string& id) {
    return std::any_of(inputs.categories.begin(), inputs.categories.end(),
                       [&](const InventoryCategory& category) { return category.id == id; });
}

// Draws candidates until one is neither empty nor already in catalogueIds, and raises after 100
// tries. The limit also ends the loop when no catalogueId generator is set, since each candidate
// is then empty.
std::string newEditorTariffId(const TariffEditorInputs& inputs, bool categorySelected) {
    for (int attempt = 0; attempt < kIdAttempts; ++attempt) {
        std::string candidate;
        if (categorySelected) {
            std::string uuid = inputs.newUuid ? inputs.newUuid() : generateUuidV4();
            // Without hyphens a UUID has 32 characters; 28 of them after "ct_" make an id of 31.
            uuid.erase(std::remove(uuid.begin(), uuid.end(), '-'), uuid.end());
            candidate = "ct_" + uuid.substr(0, 28);
        } else {
            candidate = toLowerText(trimText(inputs.catalogueId ? inputs.catalogueId() : std::string()));
        }
        if (!candidate.empty() && inputs.catalogueIds.count(candidate) == 0) return candidate;
    }
    throw TariffDefinitionInvalid();
}

}  // namespace

const std::vector<TariffDurationUnit>& tariffDurationUnits() {
    // Static, so the returned reference stays valid after the call.
    static const std::vector<TariffDurationUnit> units = {TariffDurationUnit::minutes, TariffDurationUnit::hours,
                                                          TariffDurationUnit::days, TariffDurationUnit::weeks,
                                                          TariffDurationUnit::months};
    return units;
}

std::string tariffDurationUnitLabel(TariffDurationUnit unit) {
    switch (unit) {
        case TariffDurationUnit::minutes:
            return "Минуты";
        case TariffDurationUnit::hours:
            return "Часы";
        case TariffDurationUnit::days:
            return "Сутки";
        case TariffDurationUnit::weeks:
            return "Неделя";
        case TariffDurationUnit::months:
            return "Месяц";
    }
    return "Минуты";
}

std::int64_t tariffDurationUnitMinutes(TariffDurationUnit unit) {
    switch (unit) {
        case TariffDurationUnit::minutes:
            return 1;
        case TariffDurationUnit::hours:
            return 60;
        case TariffDurationUnit::days:
            return 1440;
        case TariffDurationUnit::weeks:
            return 10080;
        // A month is a fixed 30 days (30 × 1440), not a calendar month, just as a week is 7 ×
        // 1440.
        case TariffDurationUnit::months:
            return 43200;
    }
    return 1;
}

TariffDurationUnit durationUnitOf(std::int64_t minutes) {
    if (minutes <= 0) return TariffDurationUnit::minutes;
    // Largest unit first, because the first that divides evenly wins: 2880 is also 48 hours but
    // comes back as days, 10080 as weeks, and 90 fits none of these and stays in minutes.
    for (TariffDurationUnit unit :
         {TariffDurationUnit::months, TariffDurationUnit::weeks, TariffDurationUnit::days, TariffDurationUnit::hours}) {
        if (minutes % tariffDurationUnitMinutes(unit) == 0) return unit;
    }
    return TariffDurationUnit::minutes;
}

std::string formatDurationText(std::int64_t minutes) {
    if (minutes <= 0) return "0 мин";
    std::vector<std::string> parts;
    // Weeks and months are not named here: 43200 minutes read "30 сут.".
    if (minutes / 1440 > 0) parts.push_back(std::to_string(minutes / 1440) + " сут.");
    if (minutes % 1440 / 60 > 0) parts.push_back(std::to_string(minutes % 1440 / 60) + " ч");
    if (minutes % 60 > 0) parts.push_back(std::to_string(minutes % 60) + " мин");
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : " ") + part;
    return text;
}

std::string durationAmountText(std::int64_t minutes, TariffDurationUnit unit) {
    const std::int64_t per = tariffDurationUnitMinutes(unit);
    // Whole amounts leave here, so the rounding below deals with fractions alone. For 90 minutes
    // in days it computes (900000 + 720) / 1440 = 625 ten-thousandths.
    if (minutes % per == 0) return std::to_string(minutes / per);
    // Four decimals in whole ten-thousandths, rounded half away from zero.
    const std::int64_t scaled = (std::llabs(minutes) * 10000 + per / 2) / per;
    std::string fraction = std::to_string(scaled % 10000);
    // Leading zeros restore the place value: 625 becomes "0625" and the text "0,0625"; without
    // them it would read ten times larger.
    fraction.insert(0, 4 - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    const std::string whole = (minutes < 0 ? "-" : "") + std::to_string(scaled / 10000);
    return fraction.empty() ? whole : whole + "," + fraction;
}

std::int64_t parseRoubleAmount(const std::string& text) {
    if (tariffPriceRefusal(text)) throw TariffDefinitionInvalid();
    // The dereference relies on tariffPriceRefusal having turned away whatever readTypedKopecks
    // cannot read, so the check above must stay first.
    return *readTypedKopecks(text);
}

std::int64_t parseDurationInUnit(const std::string& text, TariffDurationUnit unit, bool minimumApplies) {
    const std::int64_t minutes =
        wholeWithin(readDecimal(text, kDurationFractionDigits), static_cast<double>(tariffDurationUnitMinutes(unit)));
    // The minimum is optional because a unit change must also convert an amount that is still too
    // short to save; the maximum holds in both cases.
    if (minimumApplies && minutes < kShortestDurationMinutes) throw TariffDefinitionInvalid();
    if (minutes > kLongestDurationMinutes) throw TariffDefinitionInvalid();
    return minutes;
}

// For rewriting a field while it is being edited: unreadable, negative or too long input gives
// none instead of an exception, and amounts below 30 minutes are accepted.
std::optional<std::int64_t> readDurationLeniently(const std::string& text, TariffDurationUnit unit) {
    try {
        return parseDurationInUnit(text, unit, false);
    } catch (const TariffDefinitionInvalid&) {
        return std::nullopt;
    }
}

std::int64_t parseTimeOfDay(const std::string& text) {
    const std::string trimmed = trimText(text);
    const std::size_t colon = trimmed.find(':');
    // Exactly one colon is required, so "22:00:00" is refused.
    if (colon == std::string::npos || trimmed.find(':', colon + 1) != std::string::npos)
        throw TariffDefinitionInvalid();
    const auto number = [](const std::string& part) -> std::int64_t {
        // At most two digits, and digits alone, so stoll can neither fail nor overflow. Spaces
        // around the whole text were trimmed, but one beside the colon, as in "7: 05", is refused
        // here.
        if (part.empty() || part.size() > 2 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
            throw TariffDefinitionInvalid();
        return std::stoll(part);
    };
    const std::int64_t hours = number(trimmed.substr(0, colon));
    const std::int64_t minutes = number(trimmed.substr(colon + 1));
    if (hours > 23 || minutes > 59) throw TariffDefinitionInvalid();
    // "22:00" gives 22 × 60 + 0 = 1320; "24:00" has already been refused.
    return hours * 60 + minutes;
}

std::string catalogueTariffIdFor(std::int64_t microsSinceEpoch) { return "custom_" + base36(microsSinceEpoch); }

TariffEditorDialogState tariffFormInitialValues(const TariffEditorInputs& inputs) {
    TariffEditorDialogState state;
    const std::optional<TariffDefinition>& tariff = inputs.tariff;
    // A source tariff with `edit` off means a copy, which gets a marked title; with no source
    // tariff the title stays empty.
    if (tariff) state.title = inputs.edit ? tariff->title : tariff->title + " — копия";
    // Without a source tariff the form opens at one hour for both periods, with prices of 600 and
    // 500 roubles and 200 for either extension.
    const std::int64_t base = tariff ? tariff->base_duration_minutes : 60;
    const std::int64_t step = tariff ? tariff->extension_duration_minutes : 60;
    // The unit is chosen before the text because the text is written in it: 120 minutes show as
    // "2" in hours. An extension of 0 shows as "0" in minutes.
    state.baseUnit = durationUnitOf(base);
    state.extensionUnit = durationUnitOf(step);
    state.baseText = durationAmountText(base, state.baseUnit);
    state.extensionText = durationAmountText(step, state.extensionUnit);
    state.regularPrice = kopecksText(tariff ? tariff->regular_price_kopecks : 60000);
    state.clubPrice = kopecksText(tariff ? tariff->club_price_kopecks : 50000);
    state.extensionRegularPrice = kopecksText(tariff ? tariff->extension_regular_price_kopecks : 20000);
    state.extensionClubPrice = kopecksText(tariff ? tariff->extension_club_price_kopecks : 20000);
    // A tariff with no finish time still gets a filled field, 1320 or "22:00", ready if the
    // billing mode is switched.
    state.finishText =
        formatMinutesSeconds(tariff && tariff->finish_minute_of_day ? *tariff->finish_minute_of_day : 1320);
    if (tariff) {
        state.audience = tariff->audience;
        state.billingMode = tariff->billing_mode;
        state.bookingAllowed = tariff->booking_allowed;
    }
    state.selectedCategory = inputs.categoryId;
    return state;
}

void chooseTariffEditorInventory(TariffEditorDialogState& state, const TariffEditorInputs& inputs,
                                 const std::string& value) {
    // Category ids are recognised before the audience parser is asked, so a value of that form is
    // not read as an audience.
    const bool category = value == kNewCategoryChoice || isInventoryCategoryId(value);
    const std::optional<NurvRentalTariffAudience> audience = category ? std::nullopt : audienceOfText(value);
    if (audience) {
        // Dropping the category is what makes the audience count, since a selected category takes
        // precedence when the value is shown and when the tariff is built. The billing mode is
        // left as it stands.
        state.selectedCategory.reset();
        state.audience = *audience;
        return;
    }
    // A kind word category of the registry ("adult") is a category too.
    if (!category && !isListedCategory(inputs, value)) return;
    // Reached by the new-category choice, by ids in the category form and by listed ids; another
    // unknown value has returned above with the state unchanged.
    state.selectedCategory = value;
    // Extension fields already in use are kept; those below are filled in just when the mode
    // really changes.
    if (state.billingMode == NurvRentalTariffBillingMode::startedPeriods) return;
    state.billingMode = NurvRentalTariffBillingMode::startedPeriods;
    // The extension starts as a copy of the base period: "2" hours for 600 roubles gives an
    // extension of "2" hours for 600. A base text that does not read is copied as typed, leaving
    // the refusal to the save.
    state.extensionUnit = state.baseUnit;
    const std::optional<std::int64_t> base = readDurationLeniently(state.baseText, state.baseUnit);
    state.extensionText = base ? durationAmountText(*base, state.baseUnit) : state.baseText;
    state.extensionRegularPrice = state.regularPrice;
    state.extensionClubPrice = state.clubPrice;
}

std::string tariffEditorInventoryValue(const TariffEditorDialogState& state) {
    return state.selectedCategory ? *state.selectedCategory : tariffAudienceWireText(state.audience);
}

void changeTariffEditorUnit(TariffEditorDialogState& state, bool extension, TariffDurationUnit unit) {
    TariffDurationUnit& current = extension ? state.extensionUnit : state.baseUnit;
    std::string& text = extension ? state.extensionText : state.baseText;
    if (current == unit) return;
    // Must read the text in the old unit, before `current` is overwritten: "1,5" in hours is 90
    // minutes and becomes "90" in minutes. Read after the switch, it would be 1.5 minutes and be
    // refused.
    const std::optional<std::int64_t> minutes = readDurationLeniently(text, current);
    current = unit;
    // A text that does not read stays as typed, though the unit still changes.
    if (minutes) text = durationAmountText(*minutes, unit);
    state.errorText.reset();
}

TariffDefinition buildTariffFromEditorForm(const TariffEditorInputs& inputs, const TariffEditorDialogState& state) {
    const bool categorySelected = state.selectedCategory.has_value();
    TariffDefinition tariff;
    // An existing id is kept just for an edit that stays in its place. A copy, a new tariff, and a
    // tariff opened outside a category but now given one each get a new id.
    const bool newId = !inputs.edit || !inputs.tariff || (categorySelected && !inputs.categoryId);
    tariff.id = newId ? newEditorTariffId(inputs, categorySelected) : inputs.tariff->id;
    tariff.title = trimText(state.title);
    // Within a category the audience chosen earlier is ignored and standard is stored.
    tariff.audience = categorySelected ? NurvRentalTariffAudience::standard : state.audience;
    tariff.billing_mode = state.billingMode;
    tariff.booking_allowed = state.bookingAllowed;
    tariff.enabled = inputs.edit && inputs.tariff ? inputs.tariff->enabled : true;
    tariff.show_on_site = true;
    tariff.show_on_site_given = true;
    tariff.base_duration_minutes = parseDurationInUnit(state.baseText, state.baseUnit, true);
    tariff.regular_price_kopecks = parseRoubleAmount(state.regularPrice);
    // A new tariff's club price starts equal to its regular price.
    tariff.club_price_kopecks = parseRoubleAmount(inputs.tariff ? state.clubPrice : state.regularPrice);
    // Extension fields are read in this mode alone, so a leftover bad text in them does not block
    // a tariff billed another way; the same goes for the finish time below.
    if (state.billingMode == NurvRentalTariffBillingMode::startedPeriods) {
        tariff.extension_duration_minutes = parseDurationInUnit(state.extensionText, state.extensionUnit, true);
        tariff.extension_regular_price_kopecks = parseRoubleAmount(state.extensionRegularPrice);
        tariff.extension_club_price_kopecks =
            parseRoubleAmount(inputs.tariff ? state.extensionClubPrice : state.extensionRegularPrice);
    }
    if (state.billingMode == NurvRentalTariffBillingMode::untilLocalTime)
        tariff.finish_minute_of_day = parseTimeOfDay(state.finishText);
    // The readers check one field at a time; this last step checks the assembled tariff, including
    // the title, which nothing above has refused.
    validateTariffDefinition(tariff);
    return tariff;
}

std::string tariffPreview(const TariffEditorInputs& inputs, const TariffEditorDialogState& state) {
    try {
        // Goes through the same build as the save, so a form that cannot build shows no price. The
        // build may draw a new id, which is discarded here and need not match the one saved later.
        const TariffDefinition tariff = buildTariffFromEditorForm(inputs, state);
        // The sample rental lasts one base period plus one extension: 60 + 60 minutes are shown as
        // "2 ч".
        const std::int64_t minutes = tariff.base_duration_minutes + tariff.extension_duration_minutes;
        return "Предварительный расчёт: " + formatDurationText(minutes) + " — " +
               formatRoublePrice(tariffPriceKopecks(tariff, false, minutes)) + "; по клубной карте — " +
               formatRoublePrice(tariffPriceKopecks(tariff, true, minutes)) + ".";
    } catch (const std::exception&) {
        return {};
    }
}

std::optional<TariffEditorResult> saveTariffDialog(const TariffEditorInputs& inputs, TariffEditorDialogState& state) {
    try {
        TariffEditorResult result{buildTariffFromEditorForm(inputs, state), state.selectedCategory,
                                  trimText(state.newCategoryName)};
        // A new category has no id yet, so its name and tariff are checked here; for an existing
        // category the built tariff is enough.
        if (state.selectedCategory == std::optional<std::string>(kNewCategoryChoice)) {
            InventoryCategoryFields fields;
            // A filler id that lets the category be constructed for its checks. The constructed
            // object is discarded, and the result carries the name but not this id.
            fields.id = "ic_" + std::string(32, 'a');
            fields.name = result.newCategoryName;
            fields.enabled = true;
            fields.tariffs = {result.tariff};
            constructInventoryCategory(std::move(fields));
            // Names are compared without regard to case, so "Лыжи" is refused when "лыжи" is
            // listed.
            const std::string lowered = toLowerText(result.newCategoryName);
            for (const InventoryCategory& category : inputs.categories)
                if (toLowerText(category.name) == lowered) throw TariffDefinitionInvalid();
        }
        state.errorText.reset();
        return result;
    } catch (const std::exception&) {
        // The typed texts are left alone, so the person can correct them and save again.
        state.errorText = kTariffEditorFailureText;
        return std::nullopt;
    }
}

ClubPriceDialogState initClubPriceForm(const TariffDefinition& tariff) {
    return ClubPriceDialogState{tariff, kopecksText(tariff.club_price_kopecks),
                                kopecksText(tariff.extension_club_price_kopecks), std::nullopt};
}

std::optional<TariffDefinition> saveClubPrices(ClubPriceDialogState& state) {
    try {
        // Works on a copy, so a refused price leaves the tariff in the state unchanged for the
        // next try.
        TariffDefinition tariff = state.tariff;
        tariff.club_price_kopecks = parseRoubleAmount(state.clubPrice);
        // A tariff without an extension keeps its stored extension price, and whatever the second
        // field holds is not read.
        if (tariff.extension_duration_minutes > 0)
            tariff.extension_club_price_kopecks = parseRoubleAmount(state.extensionClubPrice);
        tariff.show_on_site = true;
        tariff.show_on_site_given = true;
        validateTariffDefinition(tariff);
        state.errorText.reset();
        return tariff;
    } catch (const std::exception&) {
        state.errorText = kClubPriceFailureText;
        return std::nullopt;
    }
}

}  // namespace nurv
