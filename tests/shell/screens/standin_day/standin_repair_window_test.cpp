// The workshop against the stand-in: the cashier takes a repair in with a
// service and a part, takes a prepayment in cash and issues the bike with the
// rest; after a sync the stand-in's cash rows of the repair and the desk's
// agree to the kopeck, and the drawer the cash section shows moved by the
// repair's price.

#include "core/text/money_format.h"
#include "repairs/screens/list/repairs_list_view.h"
#include "repairs/screens/pickers/catalog_picker_dialog.h"

#include "ui/controls/lines_text_field.h"

#include "standin_day_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace nurv::testing {
namespace {

class StandinRepairTest : public StandinDayTest {
protected:
    RepairsListScreen* repairsScreen() const {
        MainWindowFrame* frame = view->workspaceFrame();
        if (frame == nullptr || !frame->isVisible()) return nullptr;
        auto* screen = frame->findChild<RepairsListScreen*>(QStringLiteral("repairs_list_screen"));
        return screen != nullptr && screen->isVisible() ? screen : nullptr;
    }
    static QDialog* editor() { return shownWidget<QDialog>(QStringLiteral("repair-editor-dialog")); }
    // The picker's tiles with these titles checked, then «Готово».
    void pick(const QString& button, const QString& name, const QString& title) {
        auto* open = editor()->findChild<QPushButton*>(button);
        ASSERT_NE(open, nullptr);
        ASSERT_TRUE(runWhileServed([&] { return open->isEnabled(); }, 100)) << button.toStdString();
        click(open);
        ServicePartPickerDialog* dialog = nullptr;
        ASSERT_TRUE(runWhileServed(
            [&] { return (dialog = dynamic_cast<ServicePartPickerDialog*>(shownWidget<QDialog>(name))) != nullptr; },
            100));
        QCheckBox* box = nullptr;
        ASSERT_TRUE(runWhileServed(
            [&] {
                box = nullptr;
                for (QWidget* tile : dialog->findChildren<QWidget*>()) {
                    if (!tile->objectName().startsWith(name + QStringLiteral("-tile-"))) continue;
                    for (QLabel* label : tile->findChildren<QLabel*>())
                        if (label->text() == title) box = tile->findChild<QCheckBox*>();
                }
                return box != nullptr && box->isVisible() && !box->isChecked();
            },
            100))
            << title.toStdString();
        click(box);
        spinPending();
        click(dialog->findChild<QPushButton*>(name + QStringLiteral("-done")));
        ASSERT_TRUE(runWhileServed([&] { return shownWidget<QDialog>(name) == nullptr; }, 100));
    }
    // The menu of the row that shows `text` (the first row without one),
    // then its entry.
    void chooseFromMenu(const QString& id, const QString& text = QString()) {
        ASSERT_TRUE(runWhileServed([this] { return !view->state().syncRunning && !view->state().busy; }));
        for (int turn = 0; turn < 3; ++turn) spinPending();
        ASSERT_NE(repairsScreen(), nullptr);
        int row = text.isEmpty() ? 0 : -1;
        QStringList seen;
        ASSERT_TRUE(runWhileServed(
            [&] {
                DataListView* list = repairsScreen() != nullptr ? repairsScreen()->list() : nullptr;
                if (list == nullptr) return false;
                seen.clear();
                for (int i = 0; row < 0 && i < list->listModel()->rowCount(); ++i) {
                    const DataListRow* shown = list->listModel()->rowAt(i);
                    if (shown == nullptr) continue;
                    for (const DataListCell& cell : shown->cells) {
                        const QString subtitle = cell.content.subtitle.value_or(QString());
                        seen << cell.content.text + QStringLiteral(" / ") + subtitle;
                        if (cell.content.text.contains(text) || subtitle.contains(text)) row = i;
                    }
                }
                return row >= 0;
            },
            100))
            << text.toStdString() << " among " << seen.join(QStringLiteral(" | ")).toStdString();
        chooseRowMenuEntry(repairsScreen()->list(), row, id);
    }
    // The repair's live cash rows as "type|method|kopecks", sorted.
    std::vector<std::string> standinCashOf(const std::string& repairId) const {
        std::vector<std::string> lines;
        for (const Json& row : standinRows("cash_operations", "entity_id", repairId)) {
            if (row.value("operation", "upsert") == "delete") continue;
            const Json& p = row.at("payload");
            lines.push_back(p.value("type", "") + "|" + p.value("payment_method", "") + "|" +
                            std::to_string(std::llround(p.value("amount", 0.0) * 100)));
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    std::vector<std::string> deskCashOf(const std::string& repairId) {
        return rows(
            "SELECT json_extract(payload_json,'$.type') || '|' || json_extract(payload_json,'$.payment_method') || "
            "'|' || CAST(round(json_extract(payload_json,'$.amount') * 100) AS INTEGER) FROM next_entity_cache WHERE "
            "entity_type='cash_operations' AND operation <> 'delete' AND json_extract(payload_json,'$.entity_id')='" +
            repairId + "' ORDER BY 1");
    }
};

TEST_F(StandinRepairTest, ARepairTakenInWithAPartPrepaidAndIssuedAgreesWithTheStandinToTheKopeck) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAsCashier(openSeedRentals()));
    ASSERT_NO_FATAL_FAILURE(openTheDaysShift());
    const std::string drawerKey = "cash_drawer_authoritative_snapshot:" + seedId(SeedKind::point, 1);
    const double drawerBefore =
        std::stod(one("SELECT json_extract(value,'$.current_amount') FROM app_meta WHERE key='" + drawerKey + "'"));
    EXPECT_EQ(drawerText(), QString::fromStdString(formatRublesExact(drawerBefore)));

    // «Новый ремонт»: Морозова, her bike, «Осмотр» and the brake pads.
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::repair));
    ASSERT_TRUE(runWhileServed([this] { return repairsScreen() != nullptr && !view->state().busy; }));
    click(repairsScreen()->findChild<QWidget*>(QStringLiteral("repairs_new_repair")));
    ASSERT_TRUE(runWhileServed([] { return editor() != nullptr; }, 100)) << view->state().statusMessage();
    QDialog* dialog = editor();
    auto* search = dialog->findChild<QLineEdit*>(QStringLiteral("repair-editor-client-search"));
    ASSERT_NE(search, nullptr);
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("2001644"));
    auto* clients = dialog->findChild<QListWidget*>(QStringLiteral("repair-editor-client-suggestions"));
    ASSERT_TRUE(runWhileServed([&] { return clients->isVisible() && clients->count() == 1; }, 100));
    QTest::mouseClick(clients->viewport(), Qt::LeftButton, Qt::NoModifier,
                      clients->visualItemRect(clients->item(0)).center());
    auto* bike = dialog->findChild<QLineEdit*>(QStringLiteral("repair-editor-bike"));
    bike->setFocus();
    QTest::keyClicks(bike, QStringLiteral("Stels Navigator 500"));
    ASSERT_NO_FATAL_FAILURE(pick(QStringLiteral("repair-editor-pick-services"), QStringLiteral("service-picker"),
                                 QStringLiteral("Осмотр")));
    ASSERT_NO_FATAL_FAILURE(pick(QStringLiteral("repair-editor-pick-parts"), QStringLiteral("part-picker"),
                                 QStringLiteral("Тормозные колодки")));
    ASSERT_TRUE(runWhileServed(
        [&] {
            return dialog->findChild<QLineEdit*>(QStringLiteral("repair-editor-total"))->text() ==
                   QStringLiteral("950");
        },
        100))
        << dialog->findChild<QLineEdit*>(QStringLiteral("repair-editor-total"))->text().toStdString();
    auto* save = dialog->findChild<QPushButton*>(QStringLiteral("repair-editor-save"));
    ASSERT_TRUE(runWhileServed([&] { return save->isEnabled(); }, 100));
    click(save);
    ASSERT_TRUE(runWhileServed([] { return editor() == nullptr; }, 200)) << view->state().statusMessage();
    const std::string repairId =
        one("SELECT entity_id FROM next_entity_cache WHERE entity_type='repairs' AND "
            "json_extract(payload_json,'$.bike_description')='Stels Navigator 500'");
    ASSERT_NE(repairId, "<none>");
    ASSERT_NO_FATAL_FAILURE(syncEverything());
    ASSERT_TRUE(standinState()["entities"]["repairs"].contains(repairId));
    EXPECT_EQ(standinRows("repair_parts", "repair_id", repairId).size(), 1u);

    // «Принять предоплату…»: 500 in cash.
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(QStringLiteral("repair_prepayment")));
    auto* amount = shownAs<QLineEdit>(QStringLiteral("repair-prepayment-amount"));
    ASSERT_NE(amount, nullptr) << view->state().statusMessage();
    amount->setFocus();
    amount->selectAll();
    QTest::keyClicks(amount, QStringLiteral("500"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("repair-prepayment-confirm")));
    ASSERT_TRUE(
        runWhileServed([] { return shownWidget<QWidget>(QStringLiteral("repair-prepayment-dialog")) == nullptr; }, 200))
        << view->state().statusMessage();
    // The desk holds the prepayment once its flow has ended.
    ASSERT_TRUE(runWhileServed([&] { return deskCashOf(repairId) == std::vector<std::string>{"income|cash|50000"}; }))
        << ::testing::PrintToString(deskCashOf(repairId)) << shownWindows();
    ASSERT_NO_FATAL_FAILURE(syncEverything());
    EXPECT_EQ(standinCashOf(repairId), deskCashOf(repairId));
    EXPECT_EQ(standinCashOf(repairId), (std::vector<std::string>{"income|cash|50000"}));

    // «Выдать велосипед»: the rest, 450, in cash.
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(QStringLiteral("issue_bike")));
    QWidget* issue = waitShown(QStringLiteral("bike-issue-dialog"));
    ASSERT_NE(issue, nullptr) << view->state().statusMessage();
    auto* cash = issue->window()->findChild<QLineEdit*>(QStringLiteral("repair-issue-amount:Наличные"));
    ASSERT_NE(cash, nullptr);
    EXPECT_EQ(cash->text(), QStringLiteral("450"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("repair-issue-confirm")));
    ASSERT_TRUE(
        runWhileServed([] { return shownWidget<QWidget>(QStringLiteral("bike-issue-dialog")) == nullptr; }, 200))
        << view->state().statusMessage();
    ASSERT_TRUE(runWhileServed([&] {
        return one("SELECT json_extract(payload_json,'$.status') FROM next_entity_cache WHERE entity_type='repairs' "
                   "AND entity_id='" +
                   repairId + "'") == "issued";
    })) << shownWindows();
    ASSERT_NO_FATAL_FAILURE(syncEverything());
    EXPECT_EQ(standinState()["entities"]["repairs"][repairId]["payload"].value("status", ""), "issued");
    EXPECT_EQ(standinCashOf(repairId), deskCashOf(repairId));
    long long kopecks = 0;
    for (const std::string& line : standinCashOf(repairId)) kopecks += std::stoll(line.substr(line.rfind('|') + 1));
    EXPECT_EQ(kopecks, 95000) << ::testing::PrintToString(standinCashOf(repairId));

    // The cash section's drawer moved by the repair's 950 ₽.
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
    const QString drawerAfter = QString::fromStdString(formatRublesExact(drawerBefore + 950));
    EXPECT_TRUE(runWhileServed([&] { return drawerText() == drawerAfter; }, 200))
        << drawerText().toStdString() << " vs " << drawerAfter.toStdString();
    saveShots(QStringLiteral("standin_repair_issued"));

    // A super-administrator at another desk corrects the paid split: of the
    // 950 paid, 500 were by card. The stand-in and the desk then hold one
    // live row a method, the prepayment included in the paid amount.
    ASSERT_NO_FATAL_FAILURE(restartOnFreshDataFolder());
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("super"), QStringLiteral("velo-super"), std::nullopt));
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::repair));
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(QStringLiteral("open"), QStringLiteral("Stels Navigator 500")));
    ASSERT_TRUE(runWhileServed([] { return editor() != nullptr; }, 100)) << view->state().statusMessage();
    auto* change = editor()->findChild<QPushButton*>(QStringLiteral("repair-editor-change-composition"));
    ASSERT_NE(change, nullptr);
    ASSERT_TRUE(runWhileServed([&] { return change->isVisible() && change->isEnabled(); }, 100));
    const QString splitBefore =
        editor()->findChild<QLineEdit*>(QStringLiteral("repair-editor-composition-field"))->text();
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
    auto* split = editor()->findChild<QLineEdit*>(QStringLiteral("repair-editor-composition-field"));
    ASSERT_NE(split, nullptr);
    ASSERT_TRUE(runWhileServed([&] { return split->text() != splitBefore; }, 100)) << split->text().toStdString();
    auto* saveCorrection = editor()->findChild<QPushButton*>(QStringLiteral("repair-editor-save"));
    ASSERT_TRUE(runWhileServed([&] { return saveCorrection->isEnabled(); }, 100));
    click(saveCorrection);
    QWidget* reasonDialog = waitShown(QStringLiteral("textEntryDialog"));
    ASSERT_NE(reasonDialog, nullptr) << shownWindows();
    auto* reason = reasonDialog->findChild<LinesTextField*>(QStringLiteral("textEntryField"));
    ASSERT_NE(reason, nullptr);
    reason->setText(QStringLiteral("Часть оплаты прошла картой"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("textEntryContinue")));
    ASSERT_TRUE(runWhileServed([] { return editor() == nullptr; }, 200)) << shownWindows();
    const std::vector<std::string> corrected{"income|card|50000", "income|cash|45000"};
    ASSERT_TRUE(runWhileServed([&] { return deskCashOf(repairId) == corrected; }))
        << ::testing::PrintToString(deskCashOf(repairId)) << shownWindows();
    ASSERT_NO_FATAL_FAILURE(syncEverything());
    EXPECT_EQ(standinCashOf(repairId), corrected) << ::testing::PrintToString(standin.requestLog());
    EXPECT_EQ(deskCashOf(repairId), corrected);
}

}  // namespace
}  // namespace nurv::testing
