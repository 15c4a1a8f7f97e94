/*
 * Checks the values that screens start from: option lists, scale labels, the payroll month,
 * preview rows and the section a group opens. Most are plain functions compared with literal
 * results. The snapshot view is driven by a fake clock, so its one-second load ends exactly when a
 * test advances the time.
 */
#include "shell/home/view_starts.h"

#include "core/async/async_time.h"
#include "core/base/errors.h"
#include "support/async_test.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

using Options = std::vector<std::string>;

TEST(ViewStarts, ReferralSourceOptions) {
    // Entries that are blank after trimming do not count, and a list with nothing left falls back
    // to the defaults.
    EXPECT_EQ(referralSourceOptions({"  ", ""}), defaultReferralSourceOptions());
    // Trimming makes the second "ВК" a duplicate, which is dropped; the free-answer option is
    // appended at the end. The next check shows that it keeps its place when already listed.
    EXPECT_EQ(referralSourceOptions({"ВК", "  ВК ", "Афиша"}), (Options{"ВК", "Афиша", "Свой вариант ответа"}));
    EXPECT_EQ(referralSourceOptions({"Свой вариант ответа", "ВК"}), (Options{"Свой вариант ответа", "ВК"}));
    EXPECT_EQ(referralSourceOptionsFromText("Афиша\n\n\r\nВК\n"), (Options{"Афиша", "ВК", "Свой вариант ответа"}));
}

TEST(ViewStarts, ScaleLabelAndPayrollMonth) {
    struct Case {
        std::optional<std::string> stored;
        const char* shown;
        double factor;
        std::optional<std::string> expected;
    };
    // A known stored label wins, as with 110%. The stored 95% is not offered, so the factor
    // decides: 1.0 gives 100%, which is no change when 100% is already shown. With nothing stored,
    // 0.87 gives 85%.
    const Case cases[] = {{std::string("110%"), "100%", 1.0, std::string("110%")},
                          {std::string("95%"), "90%", 1.0, std::string("100%")},
                          {std::string("95%"), "100%", 1.0, std::nullopt},
                          {std::nullopt, "100%", 0.87, std::string("85%")}};
    for (const Case& c : cases) {
        EXPECT_EQ(appearanceScaleLabelToShow(c.stored, c.shown, c.factor), c.expected) << c.stored.value_or("-");
    }
    const Instant now = *Instant::fromLocalFields(CalendarFields{2026, 5, 17, 15, 30, 0, 0});
    const PayrollOpening without = payrollOpening(now, false);
    // The afternoon of 17 May goes back to local midnight on the first of its month.
    EXPECT_EQ(without.month, *Instant::fromLocalFields(CalendarFields{2026, 5, 1, 0, 0, 0, 0}));
    EXPECT_EQ(without.monthText, "01.05.2026");
    EXPECT_FALSE(without.loadAfterFirstFrame);
    EXPECT_TRUE(payrollOpening(now, true).loadAfterFirstFrame);
}

// The load ends a second after it starts, on the fake clock.
class SnapshotViewTest : public ::testing::Test {
protected:
    OperationalSnapshotLoad load(bool fails) {
        return [this, fails]() -> QCoro::Task<OperationalSnapshot> {
            // Counted before the wait, so a load is seen to have started even when its result is
            // dropped later.
            ++loads;
            co_await sleepFor(&clock, std::chrono::seconds(1));
            if (fails) throw ApiOfflineError();
            OperationalSnapshot snapshot;
            snapshot.rentals.resize(2);
            snapshot.repairs.resize(1);
            co_return snapshot;
        };
    }

    testing::FakeClock clock{*Instant::fromLocalFields(CalendarFields{2026, 5, 10, 12, 0, 0, 0})};
    int loads = 0;
    int redraws = 0;
};

TEST_F(SnapshotViewTest, KeepsTheLoadOnlyWhileShown) {
    OperationalSnapshotView view(load(false), [this] { ++redraws; });
    view.open();
    EXPECT_EQ(loads, 1);
    EXPECT_FALSE(view.snapshot());  // the builder gets nothing until the load ends
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(view.snapshot());
    EXPECT_EQ(view.snapshot()->rentals.size(), 2u);
    EXPECT_EQ(redraws, 1);

    OperationalSnapshotView closed(load(false), [this] { ++redraws; });
    // Closed before the second is over, so the result is dropped and the redraw count stays at the
    // 1 left by the first view.
    closed.open();
    closed.close();
    clock.advance(std::chrono::seconds(1));
    EXPECT_FALSE(closed.snapshot());
    EXPECT_EQ(redraws, 1);

    OperationalSnapshotView failing(load(true), [this] { ++redraws; });
    failing.open();
    clock.advance(std::chrono::seconds(1));
    EXPECT_FALSE(failing.snapshot());  // ignored: the empty form stays
    EXPECT_EQ(redraws, 1);

    // A view that goes while its load runs is not touched when it ends.
    auto gone = std::make_unique<OperationalSnapshotView>(load(false), [this] { ++redraws; });
    gone->open();
    gone.reset();
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(redraws, 1);
}

TEST(ViewStarts, PointNameAndImportPreviewRows) {
    EXPECT_EQ(pointNameDialogStart("Центр").name, "Центр");
    ReceiptImportLine plain;
    plain.lineId = "l1";
    plain.name = "Камера 26";
    plain.category = "Камеры";
    plain.quantity = 3;
    plain.unitPrice = 12.5;
    plain.mayInclude = true;
    ReceiptImportLine blank = plain;
    blank.lineId = "l2";
    blank.category = "  ";
    blank.quantity = 2.0;
    blank.unitPrice = 1999;
    blank.mayInclude = false;
    // Quantities lose a needless fraction, so 2.0 reads "2", while prices get two decimals: 12.5
    // reads "12.50" and 1999 reads "1999.00". A category of blanks gets the substitute name.
    const std::vector<ReceiptImportPreviewRow> rows = receiptImportPreviewRows({plain, blank});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].line.lineId, "l1");
    EXPECT_EQ(rows[0].name, "Камера 26");
    EXPECT_EQ(rows[0].category, "Камеры");
    EXPECT_EQ(rows[0].quantity, "3");
    EXPECT_EQ(rows[0].unitPrice, "12.50");
    EXPECT_TRUE(rows[0].mayInclude);
    EXPECT_EQ(rows[1].category, "Без категории");
    EXPECT_EQ(rows[1].quantity, "2");
    EXPECT_EQ(rows[1].unitPrice, "1999.00");
    EXPECT_FALSE(rows[1].mayInclude);
}

TEST(ViewStarts, HomeSectionOpeners) {
    std::map<std::string, std::string> remembered;
    std::vector<std::string> opened;
    // The openers are given a pointer to the map, so the entries changed below take effect without
    // building them again.
    const HomeSectionOpeners openers =
        homeSectionOpeners(&remembered, [&opened](const std::string& key) { opened.push_back(key); });
    const NavGroupEntry rentals{"rentals", "Прокат", {"rental", "booking"}, {}};
    openers.openSectionGroup(rentals);  // nothing remembered: the first section
    remembered["rentals"] = "booking";
    openers.openSectionGroup(rentals);
    remembered["rentals"] = "cash";  // no longer in the group
    openers.openSectionGroup(rentals);
    openers.openSectionGroup(NavGroupEntry{"empty", "Пусто", {}, {}});  // no section: nothing opens
    // Opening by key goes past the groups: "repair" belongs to none of those used here.
    openers.openSectionByKey("repair");
    EXPECT_EQ(opened, (std::vector<std::string>{"rental", "booking", "rental", "repair"}));
}

}  // namespace
}  // namespace nurv
