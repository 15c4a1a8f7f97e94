// The evening close with a count that differs from the drawer, through the
// window against the stand-in: the desk records the discrepancy and keeps the
// shift open until a super administrator has looked at it, and the stand-in
// keeps it open too, so that after the sync both still show the shift open
// and no new one is offered.

#include "core/text/typed_decimal.h"

#include "standin_day_fixture.h"

#include <QPushButton>

namespace nurv::testing {
namespace {

class StandinShiftDiscrepancyWindowTest : public StandinDayTest {};

TEST_F(StandinShiftDiscrepancyWindowTest, AShiftClosedWithADiscrepancyStaysOpenOnBothSides) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAsCashier(openSeedRentals()));
    ASSERT_NO_FATAL_FAILURE(openTheDaysShift());

    // "Ещё → Закрыть смену", 100 ₽ less counted than expected.
    ASSERT_NO_FATAL_FAILURE(chooseMore("shift"));
    auto* counted = shownAs<QLineEdit>(QStringLiteral("shift-close-counted"));
    ASSERT_NE(counted, nullptr) << shownWindows();
    const std::optional<double> expected = readTypedMoney(counted->text().toStdString());
    ASSERT_TRUE(expected.has_value()) << counted->text().toStdString();
    ASSERT_GT(*expected, 100.0);
    counted->setFocus();
    QTest::keyClick(counted, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(counted, QString::number(*expected - 100.0, 'f', 2));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("shift-close-discrepancy")));
    // The notice that the shift waits for the review.
    QWidget* notice = waitShown(QStringLiteral("shift-discrepancy-dialog"), 300);
    ASSERT_NE(notice, nullptr) << shownWindows();
    const QList<QPushButton*> buttons = notice->findChildren<QPushButton*>();
    ASSERT_FALSE(buttons.isEmpty());
    click(buttons.back());
    ASSERT_TRUE(runWhileServed(
        [] { return shownWidget<QWidget>(QStringLiteral("shift-discrepancy-dialog")) == nullptr; }, 100));
    ASSERT_TRUE(runWhileServed([this] { return !cash->flows().cashShiftTransitionInProgress(); }, 300));
    ASSERT_NO_FATAL_FAILURE(syncEverything());

    // The stand-in holds the discrepancy and the shift open.
    const std::vector<Json> still = standinRows("cash_shifts", "status", "open");
    ASSERT_EQ(still.size(), 1u) << standinState()["entities"]["cash_shifts"].dump();
    const Json discrepancy = still.front().at("payload").value("close_discrepancy", Json());
    ASSERT_TRUE(discrepancy.is_object()) << still.front().dump();
    EXPECT_EQ(std::llround(discrepancy.value("counted_amount", 0.0) * 100), std::llround((*expected - 100.0) * 100));
    EXPECT_EQ(std::llround(discrepancy.value("expected_amount", 0.0) * 100), std::llround(*expected * 100));
    // The desk, after the pull, shows it open as well.
    EXPECT_TRUE(runWhileServed([this] { return shiftText() == QStringLiteral("● Смена открыта"); }, 200))
        << shiftText().toStdString();
}

}  // namespace
}  // namespace nurv::testing
