// The change lines of partner journal entries and the texts of the payout
// readiness: agreement state lines, bike labels and bike lists.

#include "partners/model/partner_history_lines.h"
#include "partners/model/partner_readiness_texts.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

// The partner whose journal is being shown. A bike entry is worded by comparing its partner_id
// with this id.
constexpr const char* kOwnPartner = "0b6f7d1e-3c1a-4c55-9d0e-7a1b2c3d4e5f";

// Compares whole line lists, so the order of the lines and the absence of extra ones are checked
// too.
TEST(PartnerHistoryLines, Table) {
    struct Case {
        const char* name;
        Json entry;
        std::vector<std::string> lines;
    };
    // The values before the change. A field gets a line only when its new value differs from the
    // one here: share 5000 against 4000 is listed, 4000 against 4000 is not.
    const Json before{{"share_bps", 4000}, {"is_active", false}, {"phone", "+7 900"}};
    // A second baseline for the requisites cases. They are compared by content, so the same pairs
    // in another order are no change, and a real change gives one line that does not reveal the
    // values.
    Json withRequisites = before;
    withRequisites["requisites"] = {{"a", 1}, {"b", 2}};
    // Shares drop trailing zeros but keep one decimal: 5000 gives 50.0% and 1250 gives 12.5%. A
    // field set to null is shown as a dash. Without previous values each tracked field present is
    // listed in a fixed order, not that of the entry: user_id comes first in the entry but last in
    // the lines. A bike entry without a number shows a dash, and a missing name leaves the text
    // after the dot empty.
    const std::vector<Case> cases{
        {"share",
         Json{{"action", "partner_patch"}, {"result", {{"share_bps", 5000}, {"previous", before}}}},
         {"Доля партнёра: 50.0%"}},
        {"share 12.5 and 33.33",
         Json{{"action", "partner_create"}, {"result", {{"share_bps", 1250}, {"name", "Веломир"}}}},
         {"Название: Веломир", "Доля партнёра: 12.5%"}},
        {"active",
         Json{{"action", "partner_patch"}, {"result", {{"is_active", true}, {"previous", before}}}},
         {"Активен: true"}},
        {"null",
         Json{{"action", "partner_patch"}, {"result", {{"phone", nullptr}, {"previous", before}}}},
         {"Телефон: —"}},
        {"unchanged field and reordered requisites",
         Json{{"action", "partner_patch"},
              {"result", {{"share_bps", 4000}, {"requisites", {{"b", 2}, {"a", 1}}}, {"previous", withRequisites}}}},
         {}},
        {"requisites changed",
         Json{{"action", "partner_patch"}, {"result", {{"requisites", {{"a", 1}}}, {"previous", withRequisites}}}},
         {"Изменены платёжные реквизиты"}},
        {"no previous lists every tracked field",
         Json{{"action", "partner_create"},
              {"result",
               {{"user_id", "u-1"}, {"name", "Веломир"}, {"admin_comment", "VIP"}, {"contact_details", "tg"}}}},
         {"Название: Веломир", "Контакты: tg", "Комментарий: VIP", "Аккаунт: u-1"}},
        {"bike to this partner",
         Json{{"action", "bike_assignment"},
              {"result", {{"inventory_number", "12"}, {"name", "Stels"}, {"partner_id", kOwnPartner}}}},
         {"Велосипед № 12 · Stels", "Закреплён за этим партнёром"}},
        {"bike to another owner",
         Json{{"action", "bike_assignment"}, {"result", {{"partner_id", "other"}}}},
         {"Велосипед № — · ", "Передан другому владельцу"}},
    };
    for (const Case& c : cases) EXPECT_EQ(partnerHistoryChangeLines(c.entry, kOwnPartner), c.lines) << c.name;
    EXPECT_EQ(partnerHistoryShareText(Json(3333)), "33.33%");
    // A result that is not an object is an error, not an entry without changes, so callers must be
    // ready for the exception.
    EXPECT_THROW(partnerHistoryChangeLines(Json{{"action", "partner_patch"}, {"result", "x"}}, kOwnPartner),
                 FormatError);
    EXPECT_EQ(partnerHistoryActionLabel("bike_assignment"), "Изменён владелец велосипеда");
    // An action without a label of its own is shown by its raw name.
    EXPECT_EQ(partnerHistoryActionLabel("payout"), "payout");
}

// Numbers from 1 and uses the same number in name and inventory number, so an expected label can
// be read off the position.
std::vector<PartnerBikeRef> bikes(int count) {
    std::vector<PartnerBikeRef> list;
    for (int i = 1; i <= count; ++i) list.push_back({"Stels " + std::to_string(i), std::to_string(i)});
    return list;
}

// A blank name and an empty number count as missing, and with both missing a general word remains.
// Lists name the first four bikes and count the rest: 12 bikes give four labels and 8 more.
TEST(PartnerReadinessTexts, BikeLabelsAndLists) {
    EXPECT_EQ(bikeRefLabel({"  ", std::nullopt}), "Велосипед");
    EXPECT_EQ(bikeRefLabel({"", std::string("7")}), "№ 7");
    EXPECT_EQ(bikeRefLabel({"Forward", std::string("")}), "Forward");
    EXPECT_EQ(bikeRefLabel({"Forward", std::string("8")}), "№ 8 · Forward");
    EXPECT_EQ(bikeRefListText(bikes(4)), "№ 1 · Stels 1, № 2 · Stels 2, № 3 · Stels 3, № 4 · Stels 4");
    EXPECT_EQ(bikeRefListText(bikes(5)), bikeRefListText(bikes(4)) + " и ещё 1");
    EXPECT_EQ(bikeRefListText(bikes(12)), bikeRefListText(bikes(4)) + " и ещё 8");
}

// One readiness object is changed step by step, so each check also depends on the fields set
// before it. Moving a step changes the expected text.
TEST(PartnerReadinessTexts, AgreementStatusLines) {
    PartnerPayoutReadiness readiness;
    EXPECT_EQ(agreementStatusText(readiness), "Договора нет");
    readiness.agreement_state = "signed";
    // Version and signing date are optional; without them the line is the bare state.
    EXPECT_EQ(agreementStatusText(readiness), "Договор подписан");
    readiness.agreement_version = 3;
    readiness.agreement_signed_at = Instant::parseIso8601("2025-03-05T09:30:00Z");
    // The expected date comes from the same helper the status text is compared with, so its format
    // is pinned here only by its length of 10.
    const std::string date = readinessDateText(*readiness.agreement_signed_at);
    EXPECT_EQ(date.size(), 10U);
    EXPECT_EQ(agreementStatusText(readiness), "Договор подписан · редакция 3 · " + date);
    readiness.agreement_state = "awaiting_signature";
    // The version and signing date set above are still present, but this state does not show them.
    EXPECT_EQ(agreementStatusText(readiness), "Договор ждёт подписи партнёра");
    readiness.agreement_expires_at = Instant::parseIso8601("2025-03-05T18:00:00Z");
    EXPECT_EQ(agreementStatusText(readiness),
              "Договор ждёт подписи партнёра до " + readinessDateTimeText(*readiness.agreement_expires_at));
    EXPECT_TRUE(readinessAgreementPresent(readiness));
    readiness.agreement_state = "superseded";
    // A superseded agreement does not count as present, even though its version and dates are
    // still filled in.
    EXPECT_FALSE(readinessAgreementPresent(readiness));
}

}  // namespace
}  // namespace nurv
