// The workshop against the stand-in: the cashier takes a repair in with a
// service and a part, takes a prepayment in cash and issues the bike with the
// rest; after a sync the stand-in's cash rows of the repair and the desk's
// agree to the kopeck, and the drawer the cash section shows moved by the
// repair's price.

#include "core/text/money_format.h"

#include "standin_day_steps.h"

namespace nurv::testing {
namespace {

using StandinRepairTest = StandinDayStepsTest;

TEST_F(StandinRepairTest, ARepairTakenInWithAPartPrepaidAndIssuedAgreesWithTheStandinToTheKopeck) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAsCashier(openSeedRentals()));
    ASSERT_NO_FATAL_FAILURE(openTheDaysShift());
    const std::string drawerKey = "cash_drawer_authoritative_snapshot:" + seedId(SeedKind::point, 1);
    const Money drawerBefore = Money::fromRoubles(
        std::stod(one("SELECT json_extract(value,'$.current_amount') FROM app_meta WHERE key='" + drawerKey + "'")));
    EXPECT_EQ(drawerText(), QString::fromStdString(formatRublesExact(drawerBefore)));

    // «Новый ремонт»: Морозова, her bike, «Осмотр» and the brake pads.
    const std::string repairId = takeInRepair(QStringLiteral("2001644"), kRepairBike);
    ASSERT_FALSE(HasFailure());
    ASSERT_FALSE(repairId.empty());
    ASSERT_NO_FATAL_FAILURE(syncEverything());
    ASSERT_TRUE(standinState()["entities"]["repairs"].contains(repairId));
    EXPECT_EQ(standinRows("repair_parts", "repair_id", repairId).size(), 1u);

    // «Принять предоплату…»: 500 in cash.
    ASSERT_NO_FATAL_FAILURE(prepayRepair(repairId, kRepairBike, QStringLiteral("500"), {"income|cash|50000"}));
    ASSERT_NO_FATAL_FAILURE(syncEverything());
    EXPECT_EQ(standinCashOf(repairId), deskCashOf(repairId));
    EXPECT_EQ(standinCashOf(repairId), (std::vector<std::string>{"income|cash|50000"}));

    // «Выдать велосипед»: the rest, 450, in cash.
    ASSERT_NO_FATAL_FAILURE(issueRepairInCash(repairId, kRepairBike, QStringLiteral("450")));
    ASSERT_NO_FATAL_FAILURE(syncEverything());
    EXPECT_EQ(standinState()["entities"]["repairs"][repairId]["payload"].value("status", ""), "issued");
    EXPECT_EQ(standinCashOf(repairId), deskCashOf(repairId));
    long long kopecks = 0;
    for (const std::string& line : standinCashOf(repairId)) kopecks += std::stoll(line.substr(line.rfind('|') + 1));
    EXPECT_EQ(kopecks, 95000) << ::testing::PrintToString(standinCashOf(repairId));

    // The cash section's drawer moved by the repair's 950 ₽.
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
    const QString drawerAfter = QString::fromStdString(formatRublesExact(drawerBefore + Money::fromKopecks(95000)));
    EXPECT_TRUE(runWhileServed([&] { return drawerText() == drawerAfter; }, 200))
        << drawerText().toStdString() << " vs " << drawerAfter.toStdString();
    saveShots(QStringLiteral("standin_repair_issued"));

    // A super-administrator at another desk corrects the paid split: of the
    // 950 paid, 500 were by card. The stand-in and the desk then hold one
    // live row a method, the prepayment included in the paid amount.
    ASSERT_NO_FATAL_FAILURE(restartOnFreshDataFolder());
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("super"), QStringLiteral("velo-super"), std::nullopt));
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::repair));
    ASSERT_NO_FATAL_FAILURE(chooseRepairRowAction(QStringLiteral("open"), kRepairBike));
    ASSERT_TRUE(runWhileServed([] { return repairEditor() != nullptr; }, 100)) << view->state().statusMessage();
    auto* change = repairEditor()->findChild<QPushButton*>(QStringLiteral("repair-editor-change-composition"));
    ASSERT_NE(change, nullptr);
    ASSERT_TRUE(runWhileServed([&] { return change->isVisible() && change->isEnabled(); }, 100));
    const QString splitBefore =
        repairEditor()->findChild<QLineEdit*>(QStringLiteral("repair-editor-composition-field"))->text();
    click(change);
    QWidget* composition = waitShown(QStringLiteral("payment-composition-dialog"));
    ASSERT_NE(composition, nullptr) << view->state().statusMessage();
    for (const auto& [method, amount] : {std::pair{"cash", "450"}, std::pair{"card", "500"}}) {
        auto* field = composition->findChild<QLineEdit*>(QStringLiteral("payment-composition-") + method);
        ASSERT_NE(field, nullptr) << method;
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QString::fromUtf8(amount));
    }
    click(composition->findChild<QPushButton*>(QStringLiteral("payment-composition-apply")));
    ASSERT_TRUE(runWhileServed(
        [] { return shownWidget<QWidget>(QStringLiteral("payment-composition-dialog")) == nullptr; }, 100));
    // The split lands in the editor once the dialog's answer is delivered.
    auto* split = repairEditor()->findChild<QLineEdit*>(QStringLiteral("repair-editor-composition-field"));
    ASSERT_NE(split, nullptr);
    ASSERT_TRUE(runWhileServed([&] { return split->text() != splitBefore; }, 100)) << split->text().toStdString();
    auto* saveCorrection = repairEditor()->findChild<QPushButton*>(QStringLiteral("repair-editor-save"));
    ASSERT_TRUE(runWhileServed([&] { return saveCorrection->isEnabled(); }, 100));
    click(saveCorrection);
    QWidget* reasonDialog = waitShown(QStringLiteral("textEntryDialog"));
    ASSERT_NE(reasonDialog, nullptr) << shownWindows();
    auto* reason = reasonDialog->findChild<LinesTextField*>(QStringLiteral("textEntryField"));
    ASSERT_NE(reason, nullptr);
    reason->setText(QStringLiteral("Часть оплаты прошла картой"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("textEntryContinue")));
    ASSERT_TRUE(runWhileServed([] { return repairEditor() == nullptr; }, 200)) << shownWindows();
    const std::vector<std::string> corrected{"income|card|50000", "income|cash|45000"};
    ASSERT_TRUE(runWhileServed([&] { return deskCashOf(repairId) == corrected; }))
        << ::testing::PrintToString(deskCashOf(repairId)) << shownWindows();
    ASSERT_NO_FATAL_FAILURE(syncEverything());
    EXPECT_EQ(standinCashOf(repairId), corrected) << ::testing::PrintToString(standin.requestLog());
    EXPECT_EQ(deskCashOf(repairId), corrected);
}

}  // namespace
}  // namespace nurv::testing
