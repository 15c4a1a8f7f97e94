// The partner point summary: why there is none (legacy, no point, no stored
// value, the account changed), an unconfirmed one, an amount without
// decimals, a damaged value, and the seven lines with the stored texts.

#include "shell/state/partner_point_summary.h"

#include "core/base/errors.h"
#include "core/database/main_database.h"

#include "services_fixture.h"

namespace nurv::testing {
namespace {

// Gives each test sources that lead to a summary once a value is stored; a test then spoils one of
// them to get the reason it wants.
class PartnerPointSummaryTest : public AppShellServicesTest {
protected:
    PartnerSummarySources sources() {
        PartnerSummarySources s;
        s.database = database.get();
        s.accountId = [] { return std::string("u-41"); };
        // Each call gives another key, "u-41:0", then "u-41:1", as if the account changed while
        // the summary was being read. The helper summary() puts a fixed key in its place.
        s.accountKey = [this] { return "u-41:" + std::to_string(generation++); };
        // The spaces around the external id are deliberate: store() writes under "p-3", so the
        // value is found only if the id is trimmed.
        s.point = RentalPoint{3, "Центральная", std::string(" p-3 ")};
        s.periodFrom = Instant::fromLocalFields({2026, 3, 1, 0, 0, 0, 0});
        s.periodTo = Instant::fromLocalFields({2026, 3, 31, 15, 0, 0, 0});
        return s;
    }
    void store(const std::string& value) {
        const PartnerSummarySources s = sources();
        writeAppMetaValue(*database, partnerPointSummaryKey("u-41", "p-3", *s.periodFrom, *s.periodTo), value);
    }
    std::string summary(PartnerSummarySources s) {
        s.accountKey = [] { return std::string("u-41:1"); };
        return loadPartnerPointSummary(s);
    }

    int generation = 0;
};

// The expected text assumes local time three hours ahead of UTC. 1 March 00:00 becomes 28 February
// 21:00, and the end, given as 31 March 15:00, is moved to the following midnight, 31 March 21:00
// in UTC.
TEST_F(PartnerPointSummaryTest, KeyHasTheLocalDaysInUtc) {
    const PartnerSummarySources s = sources();
    EXPECT_EQ(partnerPointSummaryKey("u-41", "p-3", *s.periodFrom, *s.periodTo),
              "partner.point.summary:u-41:p-3:2026-02-28T21:00:00.000Z:2026-03-31T21:00:00.000Z");
}

TEST_F(PartnerPointSummaryTest, ReasonsAndLines) {
    PartnerSummarySources legacy = sources();
    legacy.backend = BackendKind::legacy;
    EXPECT_EQ(summary(legacy), kPartnerSummaryChoosePoint);
    PartnerSummarySources noPoint = sources();
    noPoint.point->external_id = "  ";
    EXPECT_EQ(summary(noPoint), kPartnerSummaryChoosePoint);
    PartnerSummarySources noEnd = sources();
    noEnd.periodTo.reset();
    EXPECT_EQ(summary(noEnd), kPartnerSummaryChoosePoint);
    // Has to come before the first store(), while no value exists under the key.
    EXPECT_EQ(summary(sources()), kPartnerSummaryNotLoaded);
    // The account's generation moves between the two readings.
    EXPECT_EQ(loadPartnerPointSummary(sources()), kPartnerSummaryAccountChanged);

    store(R"({"complete":false,"partner_accrued":"10.00"})");
    EXPECT_EQ(summary(sources()), kPartnerSummaryUnconfirmed);
    // The amounts cover the forms of output: 12500.00 loses its zero decimals, 6250.50 keeps them
    // with a comma, and -100.00 keeps its sign. The time 18:05 in UTC is shown as 21:05 local.
    store(R"({"complete":true,"as_of":"2026-03-31T18:05:00Z","partner_rent_paid_net":"12500.00",)"
          R"("partner_accrued":"6250.50","own_share":"6249.50","partner_paid_out":"-100.00"})");
    EXPECT_EQ(summary(sources()),
              "Партнёрский прокат · Центральная\nПоследнее подтверждение: 2026-03-31 21:05\n"
              "Получено за партнёрский прокат: 12\u00a0500\u00a0₽\nНачислено "
              "партнёрам: "
              "6\u00a0250,50\u00a0₽\n"
              "Наша доля партнёрского проката: 6\u00a0249,50\u00a0₽\nФактически "
              "выплачено "
              "партнёрам: "
              "-100\u00a0₽\n"
              "Выплаты уже учтены в расходах кассы, повторно не вычитаются.");
    // Without as_of the summary is still given, with the confirmation time as unknown.
    store(R"({"complete":true,"partner_rent_paid_net":"12500.00","partner_accrued":"6250.50",)"
          R"("own_share":"6249.50","partner_paid_out":"0.00"})");
    EXPECT_NE(summary(sources()).find("Последнее подтверждение: неизвестно"), std::string::npos);
    store(R"({"complete":true,"partner_rent_paid_net":"12500","partner_accrued":"6250.50",)"
          R"("own_share":"6249.50","partner_paid_out":"0.00"})");
    // The message is compared too, so the exception is caught by hand. Reaching ADD_FAILURE means
    // that nothing was thrown.
    try {
        summary(sources());
        ADD_FAILURE() << "an amount without decimals was accepted";
    } catch (const FormatError& error) {
        EXPECT_STREQ(error.what(), "Некорректная денежная сумма сервера");
    }
    // An amount past the bound of money is as damaged as one without decimals.
    store(R"({"complete":true,"partner_rent_paid_net":"100000000000000000000.00","partner_accrued":"6250.50",)"
          R"("own_share":"6249.50","partner_paid_out":"0.00"})");
    EXPECT_THROW(summary(sources()), FormatError);
    // Valid JSON, but an array where an object is needed.
    store("[1, 2]");
    EXPECT_THROW(summary(sources()), FormatError);
}

}  // namespace
}  // namespace nurv::testing
