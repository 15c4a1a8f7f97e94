// The partner screens' text rules as tables: money, shares, moments, hours,
// plural forms and readiness blockers.

#include "partners/model/partner_text_formats.h"
#include "core/base/russian_count.h"
#include "core/base/text.h"

#include "core/base/instant.h"
#include "core/text/money.h"
#include "core/text/money_format.h"
#include "support/failure_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace nurv::testing {
namespace {

TEST(PartnerTextFormatsTest, MoneyTexts) {
    EXPECT_EQ(formatSettlementMoney("4500.00"), "4\u00a0500\u00a0₽");
    EXPECT_EQ(formatSettlementMoney("1000.50"), "1\u00a0000,50\u00a0₽");
    EXPECT_EQ(formatSettlementMoney("-12.30"), "-12,30\u00a0₽");
    for (const Json& bad : {Json("1500"), Json("1 500.00"), Json(1500.0), Json(nullptr)}) {
        EXPECT_EQ(failureText([&] { formatSettlementMoney(bad); }), "Некорректная денежная сумма сервера")
            << bad.dump();
    }
    EXPECT_EQ(parsePlainDecimal("12.50"), 12.5);
    EXPECT_EQ(parsePlainDecimal("12,50"), 0);
    EXPECT_EQ(parsePlainDecimal(Json(7)), 7);
    EXPECT_EQ(parsePlainDecimal(Json(nullptr)), 0);
    EXPECT_EQ(parsePlainDecimal("1e3"), 0);
    EXPECT_EQ(parseMoneyValue("12.50"), Money::fromKopecks(1250));
    EXPECT_EQ(parseMoneyValue("12,50"), Money());
    EXPECT_EQ(parseMoneyValue(Json(7)), Money::fromKopecks(700));
    EXPECT_EQ(parseMoneyValue(Json(nullptr)), Money());
    EXPECT_EQ(parseMoneyValue("1e3"), Money());
    EXPECT_EQ(formatMoneyValueExact("1500.50"), formatRublesExact(Money::fromKopecks(150050)));
}

TEST(PartnerTextFormatsTest, SharesInPercent) {
    const std::vector<std::pair<long long, std::string>> cases{
        {5000, "50%"}, {1250, "12,50%"}, {3333, "33,33%"}, {0, "0%"}, {10000, "100%"}, {1, "0,01%"}, {9999, "99,99%"}};
    for (const auto& [bps, text] : cases) EXPECT_EQ(formatShareBpsPercent(bps), text) << bps;
}

// The agreement's text and its copies write a share with two decimals and a
// point, whole shares too.
TEST(PartnerTextFormatsTest, SharesInTheAgreementsDocuments) {
    const std::vector<std::pair<long long, std::string>> cases{{5000, "50.00"}, {1250, "12.50"},   {2505, "25.05"},
                                                               {0, "0.00"},     {10000, "100.00"}, {1, "0.01"},
                                                               {9999, "99.99"}};
    for (const auto& [bps, text] : cases) EXPECT_EQ(documentSharePercent(bps), text) << bps;
}

TEST(PartnerTextFormatsTest, MomentsInLocalTime) {
    // The tests run in a fixed zone; a text without a zone is local time.
    EXPECT_EQ(formatPartnerDateTime("2025-03-05T09:07:00", "—"), "05.03.2025 09:07");
    EXPECT_EQ(formatPartnerDateTime("abc", "Время не передано"), "Время не передано");
    EXPECT_EQ(formatPartnerDateTime(Json(nullptr), "—"), "—");
    const Instant utc = *Instant::parseIso8601("2025-03-05T09:07:00Z");
    const CalendarFields local = utc.toLocal().fields();
    EXPECT_EQ(formatPartnerDateTime("2025-03-05T09:07:00Z", "—").substr(11),
              (local.hour < 10 ? "0" : "") + std::to_string(local.hour) + ":07");
}

TEST(PartnerTextFormatsTest, RentalHours) {
    const std::vector<std::pair<long long, std::string>> cases{{90, "1,5 ч"}, {630, "11 ч"},  {600, "10 ч"},
                                                               {0, "0 ч"},    {594, "9,9 ч"}, {597, "9,9 ч"},
                                                               {75, "1,3 ч"}, {120, "2 ч"}};
    for (const auto& [minutes, text] : cases) EXPECT_EQ(formatRentalHours(minutes), text) << minutes;
}

TEST(PartnerTextFormatsTest, PluralFormsAndBlockers) {
    const std::vector<std::pair<long long, std::string>> cases{
        {1, "1 выплата"}, {3, "3 выплаты"},    {11, "11 выплат"},   {21, "21 выплата"},
        {0, "0 выплат"},  {111, "111 выплат"}, {101, "101 выплата"}};
    for (const auto& [count, text] : cases) EXPECT_EQ(russianCount(count, "выплата", "выплаты", "выплат"), text);
    EXPECT_EQ(
        describePayoutBlockers({"partner_requisites_required", "partner_agreement_required", "x_code"}),
        (std::vector<std::string>{"заполнить реквизиты", "подписать договор", "выполнить условие сервера (x_code)"}));
    EXPECT_TRUE(describePayoutBlockers({}).empty());
}

}  // namespace
}  // namespace nurv::testing
