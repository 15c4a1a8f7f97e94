// The rentals of the day at the first point against the stand-in: in the
// day's shift the cashier returns one bike of a running two-bike rental and
// closes another rental below its plan with the rest refunded in cash; the
// stand-in's state holds both, the list shows them, and the refund is one
// cash expense on both sides.

#include "rentals/changes/screens/close_rental_dialog.h"
#include "rentals/changes/screens/partial_return_dialog.h"
#include "ui/controls/lines_text_field.h"
#include "ui/forms/labeled_choice_field.h"

#include "standin_day_fixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

namespace nurv::testing {
namespace {

class StandinDayRentalsTest : public StandinDayTest {
protected:
    // The row menu of the rental's row, then its entry.
    void chooseRowAction(const std::string& rentalId, const char* id) {
        ASSERT_TRUE(runWhileServed([this] { return !view->state().busy && !view->state().syncRunning; }));
        RentalsScreen* list = rentalsScreen();
        ASSERT_NE(list, nullptr);
        int index = -1;
        const std::vector<RentalGroup> groups = list->shownGroups();
        for (std::size_t i = 0; i < groups.size(); ++i)
            if (groups[i].records.front().group_id.value_or("") == rentalId) index = static_cast<int>(i);
        ASSERT_GE(index, 0) << rentalId;
        chooseRowMenuEntry(list->list(), index, QString::fromLatin1(id));
    }
    static QAbstractButton* menuItemWithText(const QString& text) {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QAbstractButton* item : top->findChildren<QAbstractButton*>())
                if (item->isVisible() && item->objectName().startsWith(QStringLiteral("select-menu-item-")) &&
                    item->text() == text)
                    return item;
        return nullptr;
    }
    // The operations of the kind the desk has stored.
    int queuedOperations(const std::string& kind) {
        return std::stoi(
            one("SELECT COUNT(*) FROM next_entity_cache WHERE entity_type='business_operations' AND "
                "json_extract(payload_json,'$.kind')='" +
                kind + "'"));
    }
    Json standinPayload(const std::string& type, const std::string& id) const {
        return standinState()["entities"][type][id].value("payload", Json::object());
    }
};

TEST_F(StandinDayRentalsTest, APartialReturnAndAClosingWithACashRefundReachTheStandinAndTheList) {
    host->resize(1400, 940);
    std::set<std::string> open = openSeedRentals();
    ASSERT_NO_FATAL_FAILURE(signInAsCashier(open));
    ASSERT_NO_FATAL_FAILURE(openTheDaysShift());
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::rental));
    ASSERT_TRUE(runWhileServed([this] { return rentalsScreen() != nullptr && !view->state().busy; }));

    // The running rental of two bikes and a running rental of one.
    std::string pair;
    std::string single;
    for (const RentalGroup& group : rentalsScreen()->shownGroups()) {
        const std::string id = group.records.front().group_id.value_or("");
        const std::string status = standinPayload("rentals", id).value("status", "");
        if (status != "active") continue;
        if (group.records.size() == 2 && pair.empty()) pair = id;
        if (group.records.size() == 1 && single.empty()) single = id;
    }
    ASSERT_FALSE(pair.empty());
    ASSERT_FALSE(single.empty());

    // «Вернуть часть»: the first bike of the pair.
    ASSERT_NO_FATAL_FAILURE(chooseRowAction(pair, "partial_close"));
    auto* partial = shownAs<PartialReturnDialog>(QStringLiteral("rental-partial-close-dialog"));
    ASSERT_NE(partial, nullptr) << view->state().statusMessage();
    QCheckBox* tick = nullptr;
    for (QCheckBox* box : partial->findChildren<QCheckBox*>())
        if (tick == nullptr && box->objectName().startsWith(QStringLiteral("rental-partial-item-"))) tick = box;
    ASSERT_NE(tick, nullptr);
    const std::string returnedItem =
        tick->objectName().mid(QStringLiteral("rental-partial-item-").size()).toStdString();
    // On its box, at the left: the row is wider than its label.
    QTest::mouseClick(tick, Qt::LeftButton, Qt::NoModifier, QPoint(8, tick->height() / 2));
    ASSERT_TRUE(tick->isChecked());
    // The time not ridden goes back in cash.
    auto* partialMethod = shownAs<LabeledChoiceField>(QStringLiteral("rental-partial-refund-method"));
    ASSERT_NE(partialMethod, nullptr) << shownWindows();
    partialMethod->dropDown()->openSelectFieldMenu();
    QAbstractButton* partialCash = nullptr;
    ASSERT_TRUE(runWhileServed(
        [&] { return (partialCash = menuItemWithText(QStringLiteral("Вернуть наличными"))) != nullptr; }, 100));
    click(partialCash);
    auto* submit = shownAs<QPushButton>(QStringLiteral("rental-partial-close-submit"));
    ASSERT_NE(submit, nullptr) << shownWindows();
    click(submit);
    ASSERT_TRUE(runWhileServed(
        [] { return shownWidget<QWidget>(QStringLiteral("rental-partial-close-dialog")) == nullptr; }, 200))
        << shownWindows();
    // The return is queued once its flow has ended.
    ASSERT_TRUE(runWhileServed([this] { return queuedOperations("partial_rental_return") == 1; })) << shownWindows();
    ASSERT_NO_FATAL_FAILURE(syncEverything());
    EXPECT_EQ(standinPayload("rentals", pair).value("status", ""), "active");
    EXPECT_EQ(standinPayload("rental_items", returnedItem).value("status", ""), "completed")
        << standinPayload("rental_items", returnedItem).dump();
    const std::string returnedBike = standinPayload("rental_items", returnedItem).value("bike_id", "");
    EXPECT_EQ(standinPayload("bikes", returnedBike).value("status", ""), "available");
    EXPECT_TRUE(runWhileServed([&] { return shownRentals().count(pair) == 1; }, 100));

    // «Закрыть прокат» at a custom amount 100 ₽ under the paid one, the rest
    // back in cash.
    const double paid = standinPayload("rentals", single).value("paid_amount", 0.0);
    ASSERT_GT(paid, 100.0);
    ASSERT_NO_FATAL_FAILURE(chooseRowAction(single, "close"));
    auto* close = shownAs<CloseRentalDialog>(QStringLiteral("closeRentalDialog"));
    ASSERT_NE(close, nullptr) << view->state().statusMessage();
    close->findChild<QRadioButton*>(QStringLiteral("rental-close-basis-custom"))->click();
    auto* amount = close->findChild<QLineEdit*>(QStringLiteral("rental-close-amount"));
    ASSERT_NE(amount, nullptr);
    amount->setFocus();
    QTest::keyClick(amount, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(amount, QString::number(paid - 100.0, 'f', 0));
    auto* method = close->findChild<LabeledChoiceField*>(QStringLiteral("rental-close-refund-method"));
    ASSERT_NE(method, nullptr);
    method->dropDown()->openSelectFieldMenu();
    QAbstractButton* cash = nullptr;
    ASSERT_TRUE(
        runWhileServed([&] { return (cash = menuItemWithText(QStringLiteral("Вернуть наличными"))) != nullptr; }, 100));
    click(cash);
    auto* closeSubmit = close->findChild<QPushButton*>(QStringLiteral("rental-close-submit"));
    ASSERT_TRUE(runWhileServed([&] { return closeSubmit->isEnabled(); }, 100));
    click(closeSubmit);
    // The smaller total asks its reason.
    QWidget* reasonDialog = waitShown(QStringLiteral("textEntryDialog"));
    ASSERT_NE(reasonDialog, nullptr) << shownWindows();
    auto* reason = reasonDialog->findChild<LinesTextField*>(QStringLiteral("textEntryField"));
    ASSERT_NE(reason, nullptr);
    reason->setText(QStringLiteral("Клиент вернул велосипед раньше"));
    QTest::keyClick(reason, Qt::Key_Return);
    ASSERT_TRUE(
        runWhileServed([] { return shownWidget<QWidget>(QStringLiteral("closeRentalDialog")) == nullptr; }, 200))
        << shownWindows();
    ASSERT_TRUE(runWhileServed([this] { return queuedOperations("partial_rental_return") == 2; })) << shownWindows();
    ASSERT_NO_FATAL_FAILURE(syncEverything());
    EXPECT_EQ(standinPayload("rentals", single).value("status", ""), "completed")
        << standinPayload("rentals", single).dump();
    std::vector<std::string> refunds;
    for (const Json& row : standinRows("cash_operations", "entity_id", single))
        if (row.at("payload").value("type", "") == "expense")
            refunds.push_back(row.at("payload").value("payment_method", "") + "|" +
                              std::to_string(std::llround(row.at("payload").value("amount", 0.0) * 100)));
    EXPECT_EQ(refunds, std::vector<std::string>{"cash|10000"});
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.payment_method') || '|' || "
                   "CAST(round(json_extract(payload_json,'$.amount') * 100) AS INTEGER) FROM next_entity_cache WHERE "
                   "entity_type='cash_operations' AND json_extract(payload_json,'$.type')='expense' AND "
                   "json_extract(payload_json,'$.entity_id')='" +
                   single + "'"),
              refunds);
    // Today's list shows it closed.
    const auto shownStatus = [&] {
        for (const RentalGroup& group : rentalsScreen()->shownGroups())
            if (group.records.front().group_id.value_or("") == single) return group.records.front().status;
        return std::string("<not shown>");
    };
    EXPECT_TRUE(runWhileServed([&] { return shownStatus() == "completed"; }, 100)) << shownStatus();
    saveShots(QStringLiteral("standin_day_rentals_closed"));
}

}  // namespace
}  // namespace nurv::testing
