// The tariff form's checks in their order, the amounts and times it reads
// and the texts it shows.

#include "rentals/tariffs/tariff_form.h"
#include "rentals/tariffs/editor/tariff_editor_form.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <regex>
#include <string>

namespace nurv::testing {
namespace {

using Mode = NurvRentalTariffBillingMode;

// A form that passes as it stands: started periods with a base of 60 and a step of 30 from the
// defaults, plus a title and four different prices. A test that spoils one field therefore knows
// which check refused it.
TariffFormTexts filledForm() {
    TariffFormTexts texts = tariffFormTextsFor(std::nullopt);
    texts.title = "Час";
    texts.regularPrice = "300";
    texts.clubPrice = "270";
    texts.extensionPrice = "150";
    texts.extensionClubPrice = "120";
    return texts;
}

// Gives the message of the first check that refuses, or an empty string when the form is accepted.
std::string failureOf(const TariffFormTexts& texts) {
    try {
        validateTariffForm(texts);
    } catch (const FormatError& error) {
        return error.what();
    }
    return {};
}

TEST(TariffFormTest, ANewTariffStartsStartedPeriodsOfAnHourWithHalfHourSteps) {
    const TariffFormTexts texts = tariffFormTextsFor(std::nullopt);
    EXPECT_EQ(texts.billingMode, Mode::startedPeriods);
    EXPECT_EQ(texts.basePeriod, "60");
    EXPECT_EQ(texts.extensionStep, "30");
    // Joined, the four texts are empty only if each of them is, so one line covers them.
    EXPECT_EQ(texts.regularPrice + texts.clubPrice + texts.extensionPrice + texts.extensionClubPrice, "");
    EXPECT_TRUE(texts.bookingAllowed && texts.shownOnSite);
    TariffFormTexts untouched = texts;
    // With a title given, the periods pass and the four prices are still blank. The message then
    // tells which price is looked at first.
    untouched.title = "Час";
    EXPECT_EQ(failureOf(untouched), "Проверь цену продления.") << "the extension price is read first";
}

TEST(TariffFormTest, EachCheckRefusesWithItsMessage) {
    // Each row changes the filled form and expects one message. The periods are whole minutes in
    // digits alone, so "1.5" and "60 мин" get the same refusal as 29, one below the limit. A club
    // price one kopeck over a million shows that the limit itself still passes.
    const struct {
        const char* name;
        std::function<void(TariffFormTexts&)> change;
        const char* message;
    } cases[] = {
        {"blank title", [](TariffFormTexts& t) { t.title = "   "; }, "Укажите название тарифа."},
        {"base 29", [](TariffFormTexts& t) { t.basePeriod = "29"; }, "Основной период должен быть не меньше 30 минут."},
        {"base with a fraction", [](TariffFormTexts& t) { t.basePeriod = "1.5"; },
         "Основной период должен быть не меньше 30 минут."},
        {"base with a unit", [](TariffFormTexts& t) { t.basePeriod = "60 мин"; },
         "Основной период должен быть не меньше 30 минут."},
        {"started step 0", [](TariffFormTexts& t) { t.extensionStep = "0"; },
         "Шаг продления должен быть не меньше 30 минут."},
        {"until-time step 15",
         [](TariffFormTexts& t) {
             // An until-time tariff may have no extension, so its step is 0 or at least 30, and 15
             // falls between. Started periods cannot go without a step, which is why 0 is refused
             // in the row above and with another message.
             t.billingMode = Mode::untilLocalTime;
             t.extensionStep = "15";
         },
         "Шаг продления — 0 (без продления) или не меньше 30 минут."},
        {"fixed step 0 with an extension price",
         [](TariffFormTexts& t) {
             // A fixed period allows step 0, but then nothing may be charged for extending. One
             // kopeck is the least that breaks this, and the club price is set to 0 so that just
             // one price is wrong.
             t.billingMode = Mode::fixedPeriod;
             t.extensionStep = "0";
             t.extensionPrice = "0,01";
             t.extensionClubPrice = "0";
         },
         "Без продления цены продления должны быть 0."},
        {"extension club price", [](TariffFormTexts& t) { t.extensionClubPrice = "x"; },
         "Проверь клубную цену продления."},
        {"no finish time",
         [](TariffFormTexts& t) {
             // The mode matters as much as the empty text: in other modes the finish time is not
             // read and this form would pass.
             t.billingMode = Mode::untilLocalTime;
             t.finishTime = "";
         },
         "Укажите время окончания в формате ЧЧ:ММ, например 10:30."},
        {"three decimals", [](TariffFormTexts& t) { t.regularPrice = "150.505"; }, "Проверь обычную цену."},
        {"negative", [](TariffFormTexts& t) { t.regularPrice = "-1"; }, "Проверь обычную цену."},
        {"above a million", [](TariffFormTexts& t) { t.clubPrice = "1000000,01"; }, "Проверь клубную цену."},
        {"empty club price", [](TariffFormTexts& t) { t.clubPrice = ""; }, "Проверь клубную цену."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts again from the filled form, so the faults of earlier rows do not pile up.
        TariffFormTexts texts = filledForm();
        c.change(texts);
        EXPECT_EQ(failureOf(texts), c.message);
    }
}

TEST(TariffFormTest, AcceptedFormsGiveMinutesAndKopecks) {
    TariffFormTexts texts = filledForm();
    // Runs of white space, the tab included, shrink to one space and the ends are trimmed.
    texts.title = "  Ночной   до\t10:30 ";
    // A single decimal counts tens of kopecks: 150 roubles 50 kopecks, so 15050.
    texts.regularPrice = "150,5";
    // The highest price allowed, 1000000 × 100 = 100000000 kopecks. The base of 30 below is the
    // lowest period allowed.
    texts.clubPrice = "1000000";
    texts.basePeriod = "30";
    const TariffFormValues values = validateTariffForm(texts);
    EXPECT_EQ(values.title, "Ночной до 10:30");
    EXPECT_EQ(values.regular_price_kopecks, 15050);
    EXPECT_EQ(values.club_price_kopecks, 100000000);
    EXPECT_EQ(values.base_duration_minutes, 30);
    EXPECT_EQ(values.extension_duration_minutes, 30);
    EXPECT_FALSE(values.finish_minute_of_day) << "a finish time only for until-time tariffs";

    TariffFormTexts fixed = filledForm();
    // No extension is valid for a fixed period once both extension prices are 0. The impossible
    // time "24:00" is left in to show that this mode passes over it and stores no finish minute.
    fixed.billingMode = Mode::fixedPeriod;
    fixed.extensionStep = "0";
    fixed.extensionPrice = "0";
    fixed.extensionClubPrice = "0";
    fixed.finishTime = "24:00";
    EXPECT_EQ(failureOf(fixed), "") << "an invalid finish time is ignored outside until-time tariffs";
    EXPECT_FALSE(validateTariffForm(fixed).finish_minute_of_day);
}

TEST(TariffFormTest, FinishTimesAndRoubleTexts) {
    // The hour may have one digit, but the minutes need two: "7:05" is 7 × 60 + 5 = 425 and "10:3"
    // is refused. Outer spaces are ignored, and 23:59, minute 1439, is the last time accepted.
    EXPECT_EQ(parseFinishTime("7:05"), 425);
    EXPECT_EQ(parseFinishTime(" 23:59 "), 1439);
    for (const char* refused : {"24:00", "10:60", "10.30", "10:3", "", "1:2:3"})
        EXPECT_FALSE(parseFinishTime(refused)) << refused;
    // Whole roubles are shown without decimals, others with two: 15050 is "150,50", and 5 keeps
    // its zero as "0,05". There is no currency sign, so the text can stand in the input field.
    EXPECT_EQ(formatKopecksAsRoubles(15050), "150,50");
    EXPECT_EQ(formatKopecksAsRoubles(15000), "150");
    EXPECT_EQ(formatKopecksAsRoubles(5), "0,05");
    // 630 is 10 × 60 + 30. Hours are padded as well, so a time typed as "7:05" is shown as
    // "07:05".
    EXPECT_EQ(formatFinishMinute(630), "10:30");
    EXPECT_EQ(formatFinishMinute(425), "07:05");
}

TEST(TariffFormTest, AnEditedTariffShowsItsValuesAndKeepsItsIdentity) {
    TariffDefinition night;
    night.id = "ct_night";
    night.title = "Ночной";
    // The form has no field for the audience or the archived flag. Both are given values unlike
    // those of a new tariff, so a rebuild that fell back to the defaults would be noticed.
    night.audience = NurvRentalTariffAudience::childBike;
    night.billing_mode = Mode::untilLocalTime;
    night.enabled = false;
    night.base_duration_minutes = 870;
    night.regular_price_kopecks = 15050;
    night.club_price_kopecks = 15000;
    night.finish_minute_of_day = 630;
    validateTariffDefinition(night);
    TariffFormTexts texts = tariffFormTextsFor(night);
    EXPECT_EQ(texts.regularPrice, "150,50");
    EXPECT_EQ(texts.clubPrice, "150");
    EXPECT_EQ(texts.finishTime, "10:30");
    // No step was set on the tariff, which means no extension. It shows as "0" and not as the 30
    // of a new form, and an until-time tariff accepts it.
    EXPECT_EQ(texts.extensionStep, "0");
    texts.bookingAllowed = false;  // the option not offered for an extras subcategory
    // The stored tariff wins over the last argument: "sup" is given, yet the audience stays
    // childBike. The id and the archived flag also come from the stored tariff, while the booking
    // flag follows the form.
    const TariffDefinition rebuilt = tariffDefinitionFromForm(validateTariffForm(texts), night, "sup");
    EXPECT_EQ(rebuilt.id, "ct_night");
    EXPECT_EQ(rebuilt.audience, NurvRentalTariffAudience::childBike);
    EXPECT_FALSE(rebuilt.enabled);
    EXPECT_FALSE(rebuilt.booking_allowed);
    EXPECT_EQ(rebuilt.finish_minute_of_day, 630);

    // With no tariff to start from, the last argument decides the audience and the tariff begins
    // enabled.
    const TariffDefinition fresh = tariffDefinitionFromForm(validateTariffForm(filledForm()), std::nullopt, "sup");
    // The new id is not known beforehand, so its shape is checked: "ct_" and twelve lower-case hex
    // digits.
    EXPECT_TRUE(std::regex_match(fresh.id, std::regex("^ct_[0-9a-f]{12}$"))) << fresh.id;
    EXPECT_EQ(fresh.audience, NurvRentalTariffAudience::sup);
    EXPECT_TRUE(fresh.enabled);
}

}  // namespace
// The prices and durations people type read the same under a decimal-comma
// C locale (a Russian desktop's, where it is installed), where strtod would
// stop at the point and read a comma.
TEST(TariffFormTest, TypedPricesAndDurationsIgnoreTheNumericLocale) {
    // Copied into a string because setlocale returns a pointer to storage that a later call may
    // overwrite.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // Where this locale is not installed the call returns null and changes nothing. The checks
    // then run under the earlier locale and must give the same results.
    std::setlocale(LC_NUMERIC, "ru_RU.UTF-8");
    EXPECT_EQ(parseRoublesToKopecks("99,90", "цену"), 9990);
    EXPECT_EQ(parseRoublesToKopecks("99.90", "цену"), 9990);
    EXPECT_EQ(parseRoublesToKopecks("350,50", "цену"), 35050);
    EXPECT_EQ(parseRoublesToKopecks("1 500,50", "цену"), 150050);
    // A general number reader would accept the exponent and the hexadecimal text, so the parser
    // has to refuse them itself. "12,3,4" fails for its second separator, and an empty text is not
    // zero.
    for (const char* refused : {"150.505", "1000000,01", "1e2", "0x1A", "12,3,4", ""})
        EXPECT_THROW(parseRoublesToKopecks(refused, "цену"), FormatError) << refused;
    // The other editor has its own readers for prices and durations, and they must be just as
    // independent of the locale.
    EXPECT_EQ(parseRoubleAmount("612,5"), 61250);
    EXPECT_EQ(parseRoubleAmount("612.5"), 61250);
    EXPECT_EQ(parseDurationInUnit("1,5", TariffDurationUnit::hours, true), 90);
    EXPECT_EQ(parseDurationInUnit("1.5", TariffDurationUnit::hours, true), 90);
    // The locale belongs to the whole process, so later tests would inherit the change. The checks
    // above are EXPECT and not ASSERT, which lets a mismatch still reach this line.
    std::setlocale(LC_NUMERIC, before.c_str());
}

}  // namespace nurv::testing
