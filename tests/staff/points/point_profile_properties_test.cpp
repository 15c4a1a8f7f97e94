// The point profile: the time and date conversions, and the validation's
// checks in their order (24:00, the seven days, the booking window, 61
// special days, a repeated date, the note of 120, the site texts, the
// coordinates and the time zone last).

#include "staff/points/point_profile_properties.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

// Gives all the weekday keys the same value, so a case can then spoil a single day and leave the
// others valid.
Json week(const Json& day) {
    Json weekly = Json::object();
    for (const char* key : kWeekdayKeys) weekly[key] = day;
    return weekly;
}

// Keeps the texts exactly as given, without normalising them, which lets a case put in a time such
// as 9:00 that the validator must refuse.
Json hours(const char* open, const char* close) { return Json{{"open", open}, {"close", close}}; }

// The starting point that the validation cases alter. Its null booking window, empty firm number
// and null coordinates are accepted values, as the unchanged "valid" case confirms.
Json validProfile() {
    return Json{{"weekly", week(hours("10:00", "21:00"))},
                {"booking_window", nullptr},
                {"exceptions", Json::array()},
                {"address", "ул. Ленина, 1"},
                {"phone", "+7 900 000-00-00"},
                {"twogis_firm_id", ""},
                {"latitude", nullptr},
                {"longitude", nullptr},
                {"timezone", "Europe/Moscow"}};
}

TEST(PointProfileTextsTest, TimesAndDates) {
    // A bare hour gains its minutes, a dot becomes a colon and a single-digit hour gets a leading
    // zero, so " 9.30 " turns into 09:30. Text that does not read as a time, such as 9:3 with its
    // one minute digit, comes back unchanged.
    const std::pair<const char*, const char*> times[] = {{"9", "09:00"},     {" 9.30 ", "09:30"}, {"24", "24:00"},
                                                         {"18:30", "18:30"}, {"9:3", "9:3"},      {"abc", "abc"}};
    for (const auto& [typed, stored] : times) EXPECT_EQ(normaliseTimeText(typed), stored) << typed;
    EXPECT_EQ(parseDottedDate("1.2.2026"), std::optional<std::string>("2026-02-01"));
    EXPECT_EQ(parseDottedDate(" 31.12.2026 "), std::optional<std::string>("2026-12-31"));
    // April has 30 days and 2025 is not a leap year, so both dates have the right form but do not
    // exist.
    EXPECT_EQ(parseDottedDate("31.04.2026"), std::nullopt);
    EXPECT_EQ(parseDottedDate("29.02.2025"), std::nullopt);
    EXPECT_EQ(parseDottedDate("2026-02-01"), std::nullopt);
    EXPECT_EQ(formatIsoDateDotted("2026-02-01"), "01.02.2026");
    // Text that is not an ISO date is returned as it stands instead of being rearranged.
    EXPECT_EQ(formatIsoDateDotted("2026/02/01"), "2026/02/01");
    // 2028 is a leap year, so 29 February exists. The number 20260201 is refused below because a
    // date has to be a JSON string, whatever its digits.
    EXPECT_TRUE(isIsoCalendarDate(Json("2028-02-29")));
    EXPECT_FALSE(isIsoCalendarDate(Json("2026-02-30")));
    EXPECT_FALSE(isIsoCalendarDate(Json(20260201)));
    EXPECT_EQ(weekdayLabel("wed"), "Среда");
}

TEST(PointProfileValidationTest, ChecksInOrder) {
    const std::string title = "Центральная";
    struct Case {
        const char* what;
        std::function<void(Json&)> change;
        // The full text expected from the validator; nullopt means the profile is accepted.
        std::optional<std::string> message;
    };
    // The title in quotes opens each refusal, so the table also checks that the message names the
    // point.
    const std::string q = "«Центральная»";
    Json sixty = Json::array();
    // Builds 60 different real dates by using 28 days of each month: day 28 gives 2026-01-28, day
    // 29 gives 2026-02-01 and day 60 gives 2026-03-04. Staying within 28 keeps February valid, and
    // no date repeats, so the list tests the count alone.
    for (int day = 1; day <= 60; ++day) {
        char date[16];
        std::snprintf(date, sizeof date, "2026-%02d-%02d", 1 + (day - 1) / 28, 1 + (day - 1) % 28);
        sixty.push_back(Json{{"date", date}, {"closed", true}});
    }
    // Each case changes a fresh valid profile. The two 24:00 cases show that this time may close a
    // day opened at 00:00, but a day from 24:00 to 24:00 is refused because closing must be later
    // than opening. A null day is a closed day, whereas a missing key breaks the rule of seven
    // days.
    const Case cases[] = {
        {"valid", [](Json&) {}, std::nullopt},
        {"24:00 closes", [](Json& p) { p["weekly"]["sun"] = hours("00:00", "24:00"); }, std::nullopt},
        {"24:00 opens", [](Json& p) { p["weekly"]["mon"] = hours("24:00", "24:00"); },
         q + ", понедельник: закрытие должно быть позже открытия."},
        {"bad time", [](Json& p) { p["weekly"]["tue"] = hours("9:00", "18:00"); },
         q + ", вторник: время пишется как ЧЧ:ММ, например 10:00."},
        {"closed day", [](Json& p) { p["weekly"]["sat"] = nullptr; }, std::nullopt},
        {"six days", [](Json& p) { p["weekly"].erase("sun"); }, q + ": часы работы — нужны все семь дней недели."},
        {"eighth key", [](Json& p) { p["weekly"]["hol"] = nullptr; },
         q + ": часы работы — нужны все семь дней недели."},
        {"no weekly", [](Json& p) { p.erase("weekly"); }, q + ": часы работы — нужны все семь дней недели."},
        {"window without weekly", [](Json& p) { p["booking_window"] = Json::object(); },
         q + ": часы онлайн-брони — нужны все семь дней недели."},
        {"own window",
         [](Json& p) {
             // The window carries its own seven days under the same weekly key as the opening
             // hours; an empty window object is refused in the case above.
             p["booking_window"] = Json{{"weekly", week(hours("11:00", "20:00"))}};
         },
         std::nullopt},
        {"60 days", [&](Json& p) { p["exceptions"] = sixty; }, std::nullopt},
        {"61 days",
         [&](Json& p) {
             // The prepared dates end on 2026-03-04, so the extra 31 December is a new date and
             // the refusal comes from the count of 61, not from a repetition.
             p["exceptions"] = sixty;
             p["exceptions"].push_back(Json{{"date", "2026-12-31"}, {"closed", true}});
         },
         q + ": особых дней — не больше 60."},
        {"no exceptions", [](Json& p) { p.erase("exceptions"); }, q + ": особых дней — не больше 60."},
        {"repeated date",
         [](Json& p) {
             // The two entries differ in content, one closed and one with hours; sharing the date
             // is enough for a refusal.
             p["exceptions"] = Json::array({Json{{"date", "2026-05-01"}, {"closed", true}},
                                            Json{{"date", "2026-05-01"}, {"open", "10:00"}, {"close", "15:00"}}});
         },
         q + ": особый день 2026-05-01 указан дважды."},
        {"no date",
         [](Json& p) {
             p["exceptions"] = Json::array({Json{{"closed", true}}});
         },
         q + ": у особого дня нужна дата."},
        {"closed false",
         [](Json& p) {
             // A false closed flag without hours describes neither a day off nor a working day.
             p["exceptions"] = Json::array({Json{{"date", "2026-05-01"}, {"closed", false}}});
         },
         q + ", особый день 2026-05-01: либо «выходной», либо часы работы (закрытие позже открытия); примечание — "
             "до 120 символов."},
        {"closed and hours",
         [](Json& p) {
             // The opposite clash: the hours are valid in themselves, but they may not stand
             // beside a closed flag.
             p["exceptions"] =
                 Json::array({Json{{"date", "2026-05-01"}, {"closed", true}, {"open", "10:00"}, {"close", "15:00"}}});
         },
         q + ", особый день 2026-05-01: либо «выходной», либо часы работы (закрытие позже открытия); примечание — "
             "до 120 символов."},
        {"note of 120",
         [](Json& p) {
             // The limit is inclusive: 120 characters pass here, and the next case adds one more
             // to cross it.
             p["exceptions"] =
                 Json::array({Json{{"date", "2026-05-01"}, {"closed", true}, {"note", std::string(120, 'n')}}});
         },
         std::nullopt},
        {"note of 121",
         [](Json& p) {
             p["exceptions"] =
                 Json::array({Json{{"date", "2026-05-01"}, {"closed", true}, {"note", std::string(121, 'n')}}});
         },
         q + ", особый день 2026-05-01: либо «выходной», либо часы работы (закрытие позже открытия); примечание — "
             "до 120 символов."},
        {"note with zero-width space",
         [](Json& p) {
             // Far below the length limit, so it is the invisible character inside the note that
             // causes the refusal.
             p["exceptions"] = Json::array({Json{{"date", "2026-05-01"}, {"closed", true}, {"note", "a\u200bb"}}});
         },
         q + ", особый день 2026-05-01: либо «выходной», либо часы работы (закрытие позже открытия); примечание — "
             "до 120 символов."},
        {"note with leading blank",
         [](Json& p) {
             // The validator refuses an outer blank rather than trimming it, so a caller has to
             // pass the note already trimmed.
             p["exceptions"] = Json::array({Json{{"date", "2026-05-01"}, {"closed", true}, {"note", " ab"}}});
         },
         q + ", особый день 2026-05-01: либо «выходной», либо часы работы (закрытие позже открытия); примечание — "
             "до 120 символов."},
        {"address of 200", [](Json& p) { p["address"] = std::string(200, 'a'); }, std::nullopt},
        {"address with a break", [](Json& p) { p["address"] = "ул. Ленина,\n1"; },
         q + ": адрес — до 200 символов, одной строкой."},
        {"phone of 41", [](Json& p) { p["phone"] = std::string(41, '1'); },
         q + ": телефон — до 40 символов, одной строкой."},
        {"eleven digits", [](Json& p) { p["twogis_firm_id"] = "70000001234"; }, std::nullopt},
        {"firm with a letter", [](Json& p) { p["twogis_firm_id"] = "7000a"; },
         q + ": номер организации в 2ГИС — только цифры."},
        {"firm with a blank", [](Json& p) { p["twogis_firm_id"] = "70 00"; },
         q + ": номер организации в 2ГИС — только цифры."},
        {"edges of the coordinates",
         [](Json& p) {
             // Both limits are inclusive, and whole JSON numbers are accepted as well as
             // fractions.
             p["latitude"] = 90;
             p["longitude"] = -180;
         },
         std::nullopt},
        {"latitude 90.0001",
         [](Json& p) {
             // The longitude is valid, so the refusal comes from the latitude, which is just past
             // its limit. Both are set because one alone gives the other message, as the next case
             // shows.
             p["latitude"] = 90.0001;
             p["longitude"] = 30;
         },
         q + ": широта — от \u221290 до 90, долгота — от \u2212180 до 180."},
        {"latitude alone", [](Json& p) { p["latitude"] = 55.75; },
         q + ": координаты нужны обе — широта и долгота — или ни одной."},
        {"timezone last", [](Json& p) { p.erase("timezone"); }, q + ": неизвестный часовой пояс."},
    };
    for (const Case& c : cases) {
        // Rebuilt for each case, so no change carries over into the next one.
        Json profile = validProfile();
        c.change(profile);
        EXPECT_EQ(validatePointProfileProperties(title, profile), c.message) << c.what;
    }
}

}  // namespace
}  // namespace nurv
