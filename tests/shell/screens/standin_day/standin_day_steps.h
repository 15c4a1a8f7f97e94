#pragma once
// The steps of a working day at the first point, each taken in the window as
// a person takes it, against the stand-in: a bike of a running rental
// returned, a rental closed below its plan with the rest refunded in cash,
// parts sold from «Продажи», a used bike sold and new bikes received in the
// shop section, part stock moved to the other point, a repair taken in with a
// service and a part, prepaid and issued, and a booking for a new client
// issued as a rental.
// The day's tests share them; each checks what its own story needs.

#include "bookings/screens/booking_issue_dialog.h"
#include "bookings/screens/bookings_screen.h"
#include "bookings/screens/new_booking_dialog.h"
#include "rentals/changes/screens/close_rental_dialog.h"
#include "rentals/changes/screens/partial_return_dialog.h"
#include "repairs/screens/list/repairs_list_view.h"
#include "repairs/screens/pickers/catalog_picker_dialog.h"
#include "shell/screens/quick_action_operations.h"
#include "shop/sale/new_bikes_receipt.h"
#include "shop/screens/shell_shop_sale_host.h"
#include "stock/screens/list/parts_list_screen.h"
#include "ui/controls/lines_text_field.h"
#include "ui/fields/select_field.h"
#include "ui/forms/labeled_choice_field.h"

#include "standin_day_fixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace nurv::testing {

// The seed's inner tubes of the first point, 10 on stock.
inline constexpr const char* kSeedTube = "5eed000b-0000-4000-8000-000000000002";
// The seed's chains of the first point, 4 on stock.
inline constexpr const char* kSeedChain = "5eed000b-0000-4000-8000-000000000001";
// The new bike model a test adds to the seed (addNewBikeModel).
inline constexpr const char* kNewBikeModel = "5eed000b-0000-4000-8000-0000000000b1";
// The bike of the repairs the day's tests take in.
inline const QString kRepairBike = QStringLiteral("Stels Navigator 500");

// A new bike model of the first point, carded with none on stock.
inline void addNewBikeModel(Json& seed) {
    Json bike = seed["tables"]["parts"].front();
    bike["id"] = kNewBikeModel;
    bike["name"] = "Горный велосипед Трейл 29";
    bike["sku"] = "TR-29";
    bike["category"] = "Новые велосипеды";
    bike["qty"] = 0;
    bike.erase("quantity");
    bike["selling_price"] = 45000;
    bike["purchase_price"] = 30000;
    seed["tables"]["parts"].push_back(bike);
}

class StandinDayStepsTest : public StandinDayTest {
protected:
    void TearDown() override {
        roads.reset();
        StandinDayTest::TearDown();
    }

    Json standinPayload(const std::string& type, const std::string& id) const {
        return standinState()["entities"][type][id].value("payload", Json::object());
    }
    // The operations of the kind the desk has stored.
    int queuedOperations(const std::string& kind) {
        return std::stoi(
            one("SELECT COUNT(*) FROM next_entity_cache WHERE entity_type='business_operations' AND "
                "json_extract(payload_json,'$.kind')='" +
                kind + "'"));
    }
    // The live cash rows of the entity as "type|method|kopecks", sorted: on
    // the stand-in and in the desk's cache.
    std::vector<std::string> standinCashOf(const std::string& entityId) const {
        std::vector<std::string> lines;
        for (const Json& row : standinRows("cash_operations", "entity_id", entityId)) {
            if (row.value("operation", "upsert") == "delete") continue;
            const Json& p = row.at("payload");
            lines.push_back(p.value("type", "") + "|" + p.value("payment_method", "") + "|" +
                            std::to_string(std::llround(p.value("amount", 0.0) * 100)));
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    std::vector<std::string> deskCashOf(const std::string& entityId) {
        return rows(
            "SELECT json_extract(payload_json,'$.type') || '|' || json_extract(payload_json,'$.payment_method') || "
            "'|' || CAST(round(json_extract(payload_json,'$.amount') * 100) AS INTEGER) FROM next_entity_cache WHERE "
            "entity_type='cash_operations' AND operation <> 'delete' AND json_extract(payload_json,'$.entity_id')='" +
            entityId + "' ORDER BY 1");
    }
    static QAbstractButton* menuItemWithText(const QString& text) {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QAbstractButton* item : top->findChildren<QAbstractButton*>())
                if (item->isVisible() && item->objectName().startsWith(QStringLiteral("select-menu-item-")) &&
                    item->text() == text)
                    return item;
        return nullptr;
    }
    // The picker's drop-down opened, then its entry with the text.
    void chooseInField(LabeledChoiceField* field, const QString& text) {
        ASSERT_NE(field, nullptr) << shownWindows();
        field->dropDown()->openSelectFieldMenu();
        QAbstractButton* item = nullptr;
        ASSERT_TRUE(runWhileServed([&] { return (item = menuItemWithText(text)) != nullptr; }, 100))
            << text.toStdString();
        click(item);
    }

    // --- Rentals

    // The row menu of the rental's row, then its entry.
    void chooseRentalRowAction(const std::string& rentalId, const char* id) {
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
    // A running rental of the list with `bikes` bikes, the first one found.
    std::string runningRentalOf(std::size_t bikes) const {
        for (const RentalGroup& group : rentalsScreen()->shownGroups()) {
            const std::string id = group.records.front().group_id.value_or("");
            if (group.records.size() == bikes && standinPayload("rentals", id).value("status", "") == "active")
                return id;
        }
        return {};
    }
    // «Вернуть часть»: the first bike of the rental, the time not ridden back
    // in cash; the rental item returned, once the return is queued.
    std::string returnFirstBikeInCash(const std::string& rentalId) {
        return returnFirstBike(rentalId, QStringLiteral("Вернуть наличными"), "partial_rental_return");
    }
    // «Вернуть часть»: the first bike of the rental, the time not ridden
    // `refund` («Не возвращать» keeps it: a partial close); the rental item
    // returned, once an operation of `kind` more is queued.
    std::string returnFirstBike(const std::string& rentalId, const QString& refund, const std::string& kind) {
        const int queued = queuedOperations(kind);
        chooseRentalRowAction(rentalId, "partial_close");
        if (HasFatalFailure()) return {};
        auto* partial = shownAs<PartialReturnDialog>(QStringLiteral("rental-partial-close-dialog"));
        EXPECT_NE(partial, nullptr) << view->state().statusMessage();
        if (partial == nullptr) return {};
        QCheckBox* tick = nullptr;
        for (QCheckBox* box : partial->findChildren<QCheckBox*>())
            if (tick == nullptr && box->objectName().startsWith(QStringLiteral("rental-partial-item-"))) tick = box;
        EXPECT_NE(tick, nullptr);
        if (tick == nullptr) return {};
        const std::string item = tick->objectName().mid(QStringLiteral("rental-partial-item-").size()).toStdString();
        // On its box, at the left: the row is wider than its label.
        QTest::mouseClick(tick, Qt::LeftButton, Qt::NoModifier, QPoint(8, tick->height() / 2));
        EXPECT_TRUE(tick->isChecked());
        chooseInField(shownAs<LabeledChoiceField>(QStringLiteral("rental-partial-refund-method")), refund);
        click(shownAs<QPushButton>(QStringLiteral("rental-partial-close-submit")));
        EXPECT_TRUE(runWhileServed(
            [] { return shownWidget<QWidget>(QStringLiteral("rental-partial-close-dialog")) == nullptr; }, 200))
            << shownWindows();
        // The return is queued once its flow has ended.
        EXPECT_TRUE(runWhileServed([&] { return queuedOperations(kind) == queued + 1; })) << shownWindows();
        return item;
    }
    // «Закрыть прокат» at a custom amount `less` rubles under the paid one,
    // the rest back in cash, with its reason; waits until it is queued.
    void closeBelowPaidWithCashRefund(const std::string& rentalId, double less) {
        const int queued = queuedOperations("partial_rental_return");
        const double paid = standinPayload("rentals", rentalId).value("paid_amount", 0.0);
        ASSERT_GT(paid, less);
        ASSERT_NO_FATAL_FAILURE(chooseRentalRowAction(rentalId, "close"));
        auto* close = shownAs<CloseRentalDialog>(QStringLiteral("closeRentalDialog"));
        ASSERT_NE(close, nullptr) << view->state().statusMessage();
        close->findChild<QRadioButton*>(QStringLiteral("rental-close-basis-custom"))->click();
        auto* amount = close->findChild<QLineEdit*>(QStringLiteral("rental-close-amount"));
        ASSERT_NE(amount, nullptr);
        amount->setFocus();
        QTest::keyClick(amount, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(amount, QString::number(paid - less, 'f', 0));
        ASSERT_NO_FATAL_FAILURE(
            chooseInField(close->findChild<LabeledChoiceField*>(QStringLiteral("rental-close-refund-method")),
                          QStringLiteral("Вернуть наличными")));
        auto* submit = close->findChild<QPushButton*>(QStringLiteral("rental-close-submit"));
        ASSERT_TRUE(runWhileServed([&] { return submit->isEnabled(); }, 100));
        click(submit);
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
        ASSERT_TRUE(runWhileServed([&] { return queuedOperations("partial_rental_return") == queued + 1; }))
            << shownWindows();
    }

    // --- The shop

    // The shop's sale roads over the register services, as the application
    // binds them.
    void installShopSale() {
        std::shared_ptr<ShellKassaServices> register_ = kassa;
        roads = installShopSaleRoads(view->runtime(), view.get(), [register_](ShopSalePayment sale, RentalPoint point) {
            return payShopSaleAtRegister(register_, std::move(sale), std::move(point));
        });
    }
    std::optional<PartStockRecord> loadedPart(const std::string& id) const {
        for (const PartStockRecord& part : view->state().lists.workspace.parts)
            if (part.local_ref.value_or("") == id) return part;
        return std::nullopt;
    }
    // The shown dialog that holds the sale's view.
    static QDialog* saleDialog() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(top);
            if (dialog != nullptr && dialog->isVisible() &&
                dialog->findChild<QWidget*>(QStringLiteral("quick-shop-sale-dialog")) != nullptr)
                return dialog;
        }
        return nullptr;
    }
    // «Продажи» of the quick actions: `count` of the part, then «Продать»;
    // waits until the dialog has closed.
    void sellParts(const std::string& partId, int count) {
        ASSERT_TRUE(runWhileServed([&] { return loadedPart(partId).has_value(); }, 100));
        const QuickActionsMenuHandlers handlers =
            quickActionMenuHandlers(&view->runtime(), QPointer<QWidget>(view.get()));
        const std::optional<LoginRecord>& login = view->state().loginRecord();
        handleQuickActionsMenuChoice(login ? &*login : nullptr, view->state().backend, QStringLiteral("sell_part"),
                                     handlers);
        QDialog* dialog = nullptr;
        ASSERT_TRUE(runWhileServed([&] { return (dialog = saleDialog()) != nullptr; }, 100))
            << view->state().statusMessage();
        const QString increase = QStringLiteral("quick-shop-sale-increase:") + QString::number(loadedPart(partId)->id);
        for (int i = 0; i < count; ++i) {
            auto* plus = dialog->findChild<QAbstractButton*>(increase);
            ASSERT_NE(plus, nullptr);
            ASSERT_TRUE(runWhileServed([&] { return plus->isEnabled(); }, 50));
            click(plus);
            spinPending();
        }
        click(dialog->findChild<QAbstractButton*>(QStringLiteral("quick-shop-sale-submit")));
        ASSERT_TRUE(runWhileServed([] { return saleDialog() == nullptr; }, 300)) << view->state().statusMessage();
    }
    // The combo's entry with the text, chosen by the arrow keys as a person
    // does (the choice is taken on its activation).
    static void chooseByKeys(QComboBox* combo, const QString& text) {
        ASSERT_NE(combo, nullptr);
        const int wanted = combo->findText(text);
        ASSERT_GE(wanted, 0) << text.toStdString();
        combo->setFocus();
        while (combo->currentIndex() != wanted)
            QTest::keyClick(combo, combo->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
    }
    // «Продать велосипед» of the shop section, «Старый из инвентаря»: the
    // free bike it offers first, the price typed, paid in cash; waits until
    // the dialog has closed. The bike as the dialog offered it.
    std::string sellUsedBike(const QString& priceText) {
        openSectionOf(AppSection::shop);
        EXPECT_NO_FATAL_FAILURE(clickShown(QStringLiteral("shop-sell-bike")));
        QWidget* dialog = waitShown(QStringLiteral("bike-sale-dialog"));
        EXPECT_NE(dialog, nullptr) << view->state().statusMessage();
        if (dialog == nullptr) return {};
        // Offered "Новый" first while a new bike is on stock.
        click(dialog->findChild<QWidget*>(QStringLiteral("bike-sale-mode"))
                  ->findChild<QPushButton*>(QStringLiteral("segment-1")));
        QComboBox* bike = nullptr;
        EXPECT_TRUE(runWhileServed(
            [&] {
                return (bike = shownAs<QComboBox>(QStringLiteral("bike-sale-used-bike"))) && bike->currentIndex() >= 0;
            },
            100));
        if (bike == nullptr) return {};
        const std::string name = bike->currentText().toStdString();
        auto* price = shownAs<QLineEdit>(QStringLiteral("bike-sale-price"));
        EXPECT_NE(price, nullptr);
        if (price == nullptr) return {};
        price->setFocus();
        price->selectAll();
        QTest::keyClicks(price, priceText);
        chooseByKeys(shownAs<QComboBox>(QStringLiteral("bike-sale-payment")), QStringLiteral("Наличные"));
        EXPECT_NO_FATAL_FAILURE(clickShown(QStringLiteral("bike-sale-submit")));
        EXPECT_TRUE(
            runWhileServed([] { return shownWidget<QWidget>(QStringLiteral("bike-sale-dialog")) == nullptr; }, 300))
            << view->state().statusMessage() << " | " << labelText(QStringLiteral("bike-sale-error")).toStdString();
        return name;
    }
    // «Поступление велосипедов» of the shop section: `count` of the one new
    // bike model of the shop; waits until the form has closed.
    void receiveNewBikes(const QString& count) {
        ASSERT_TRUE(runWhileServed([this] { return loadedPart(kNewBikeModel).has_value(); }, 200));
        ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::shop));
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("shop-receive-bikes")));
        QWidget* form = waitShown(QStringLiteral("new-bikes-receipt-form"));
        ASSERT_NE(form, nullptr) << view->state().statusMessage();
        // The one new bike model of the shop is the one row.
        QList<QLineEdit*> fields;
        for (QLineEdit* field : form->findChildren<QLineEdit*>())
            if (field->objectName().startsWith(QStringLiteral("new-bikes-receipt-quantity-"))) fields << field;
        ASSERT_EQ(fields.size(), 1);
        QWidget* submit = form->findChild<QWidget*>(QStringLiteral("new-bikes-receipt-submit"));
        ASSERT_NE(submit, nullptr);
        EXPECT_FALSE(submit->isEnabled()) << "nothing entered yet";
        typeInto(fields.front(), count);
        ASSERT_TRUE(submit->isEnabled());
        click(submit);
        ASSERT_TRUE(runWhileServed(
            [] { return shownWidget<QWidget>(QStringLiteral("new-bikes-receipt-form")) == nullptr; }, 300))
            << view->state().statusMessage();
        EXPECT_EQ(view->state().statusMessage(), kNewBikesReceivedStatus);
    }
    Json standinPart(const std::string& id) const {
        const std::vector<Json> found = standinRows("parts", "id", id);
        return found.empty() ? Json() : found.front().value("payload", Json::object());
    }

    // --- Stock

    PartsListView* partsList() const { return shownWidget<PartsListView>(QStringLiteral("parts_list_screen")); }
    // The row menu of the part's row in «Запчасти», then its entry.
    void choosePartRowAction(const std::string& partId, const QString& id) {
        ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::parts));
        int row = -1;
        ASSERT_TRUE(runWhileServed(
            [&] {
                if (partsList() == nullptr || view->state().busy) return false;
                const std::vector<PartStockRecord> shown = partsList()->visibleParts();
                for (std::size_t i = 0; i < shown.size(); ++i)
                    if (shown[i].local_ref.value_or("") == partId) row = static_cast<int>(i);
                return row >= 0;
            },
            200))
            << view->state().statusMessage();
        ASSERT_NO_FATAL_FAILURE(chooseRowMenuEntry(partsList()->list(), row, id));
    }
    // A stock dialog's count typed over its field, its reason given by
    // `explain`, then its submit: waits until the dialog has closed.
    void submitStockDialog(const QString& name, const QString& quantityField, const QString& count,
                           const std::function<void(QWidget*)>& explain, const QString& submit, const QString& error) {
        QWidget* dialog = waitShown(name);
        ASSERT_NE(dialog, nullptr) << shownWindows();
        auto* quantity = dialog->findChild<QLineEdit*>(quantityField);
        ASSERT_NE(quantity, nullptr);
        quantity->setFocus();
        quantity->selectAll();
        QTest::keyClicks(quantity, count);
        explain(dialog);
        ASSERT_NO_FATAL_FAILURE(click(dialog->findChild<QWidget*>(submit)));
        ASSERT_TRUE(runWhileServed([&] { return shownWidget<QWidget>(name) == nullptr; }, 200))
            << labelText(error).toStdString() << shownWindows();
    }
    // «Списать» of the part's row: `count` as a defect, with its reason;
    // waits until the dialog has closed.
    void writeOffPart(const std::string& partId, const QString& count) {
        ASSERT_NO_FATAL_FAILURE(choosePartRowAction(partId, QStringLiteral("write_off")));
        submitStockDialog(
            QStringLiteral("part-writeoff-dialog"), QStringLiteral("part-writeoff-quantity"), count,
            [](QWidget* dialog) {
                click(dialog->findChild<QRadioButton*>(QStringLiteral("part-writeoff-reject")));
                typeInto(dialog->findChild<QWidget*>(QStringLiteral("part-writeoff-description")),
                         QStringLiteral("Брак при установке"));
            },
            QStringLiteral("part-writeoff-submit"), QStringLiteral("part-writeoff-error"));
    }
    // «Внести на остатки» of the part's row: `count` with its reason; waits
    // until the dialog has closed.
    void receivePart(const std::string& partId, const QString& count) {
        ASSERT_NO_FATAL_FAILURE(choosePartRowAction(partId, QStringLiteral("receive")));
        submitStockDialog(
            QStringLiteral("part-transfer-dialog"), QStringLiteral("warehouse-part-quantity"), count,
            [](QWidget* dialog) {
                typeInto(dialog->findChild<QLineEdit*>(QStringLiteral("warehouse-part-reason")),
                         QStringLiteral("Поставка от поставщика"));
            },
            QStringLiteral("warehouse-part-submit"), QStringLiteral("warehouse-part-error"));
    }
    // «Переместить на другую точку» of the part's row in «Запчасти»: `count`
    // to the point named `target`, with the reason; waits until the move is
    // queued.
    void transferPart(const std::string& partId, const QString& target, const QString& count) {
        ASSERT_NO_FATAL_FAILURE(choosePartRowAction(partId, QStringLiteral("transfer")));
        QWidget* dialog = waitShown(QStringLiteral("part-transfer-dialog"));
        ASSERT_NE(dialog, nullptr) << shownWindows();
        // The target's drop-down (the program's own) is made anew for each
        // choice: its menu opened, then the entry with the point's name.
        const auto targetField = [dialog] {
            for (SelectField* field : dialog->findChildren<SelectField*>())
                if (field->isVisible() && field->objectName().startsWith(QStringLiteral("warehouse-target-")))
                    return field;
            return static_cast<SelectField*>(nullptr);
        };
        ASSERT_TRUE(runWhileServed([&] { return targetField() != nullptr && targetField()->isEnabled(); }, 100));
        if (targetField()->shownText() != target) {
            targetField()->openSelectFieldMenu();
            QAbstractButton* item = nullptr;
            ASSERT_TRUE(runWhileServed([&] { return (item = menuItemWithText(target)) != nullptr; }, 100))
                << target.toStdString();
            click(item);
        }
        ASSERT_TRUE(
            runWhileServed([&] { return targetField() != nullptr && targetField()->shownText() == target; }, 100));
        auto* quantity = dialog->findChild<QLineEdit*>(QStringLiteral("warehouse-part-quantity"));
        ASSERT_NE(quantity, nullptr);
        quantity->setFocus();
        quantity->selectAll();
        QTest::keyClicks(quantity, count);
        typeInto(dialog->findChild<QLineEdit*>(QStringLiteral("warehouse-part-reason")),
                 QStringLiteral("Нужны на другой точке"));
        const int queued = queuedOperations("stock_transfer");
        ASSERT_NO_FATAL_FAILURE(click(dialog->findChild<QWidget*>(QStringLiteral("warehouse-part-submit"))));
        ASSERT_TRUE(
            runWhileServed([] { return shownWidget<QWidget>(QStringLiteral("part-transfer-dialog")) == nullptr; }, 200))
            << labelText(QStringLiteral("warehouse-part-error")).toStdString() << shownWindows();
        ASSERT_TRUE(runWhileServed([&] { return queuedOperations("stock_transfer") == queued + 1; })) << shownWindows();
    }

    // --- Repairs

    RepairsListScreen* repairsScreen() const {
        MainWindowFrame* frame = view->workspaceFrame();
        if (frame == nullptr || !frame->isVisible()) return nullptr;
        auto* screen = frame->findChild<RepairsListScreen*>(QStringLiteral("repairs_list_screen"));
        return screen != nullptr && screen->isVisible() ? screen : nullptr;
    }
    static QDialog* repairEditor() { return shownWidget<QDialog>(QStringLiteral("repair-editor-dialog")); }
    // The picker's tiles with these titles checked, then «Готово».
    void pick(const QString& button, const QString& name, const QString& title) {
        auto* open = repairEditor()->findChild<QPushButton*>(button);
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
    // The menu of the repair row that shows `text` (the first row without
    // one), then its entry.
    void chooseRepairRowAction(const QString& id, const QString& text = QString()) {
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
    // «Новый ремонт»: the client of `phoneDigits`, the bike, «Осмотр» and the
    // brake pads (950 ₽ in all), saved; the repair's id once the desk holds it.
    std::string takeInRepair(const QString& phoneDigits, const QString& bikeText) {
        openSectionOf(AppSection::repair);
        EXPECT_TRUE(runWhileServed([this] { return repairsScreen() != nullptr && !view->state().busy; }));
        if (HasFatalFailure() || repairsScreen() == nullptr) return {};
        click(repairsScreen()->findChild<QWidget*>(QStringLiteral("repairs_new_repair")));
        EXPECT_TRUE(runWhileServed([] { return repairEditor() != nullptr; }, 100)) << view->state().statusMessage();
        QDialog* dialog = repairEditor();
        if (dialog == nullptr) return {};
        auto* search = dialog->findChild<QLineEdit*>(QStringLiteral("repair-editor-client-search"));
        EXPECT_NE(search, nullptr);
        if (search == nullptr) return {};
        search->setFocus();
        QTest::keyClicks(search, phoneDigits);
        auto* clients = dialog->findChild<QListWidget*>(QStringLiteral("repair-editor-client-suggestions"));
        EXPECT_TRUE(runWhileServed([&] { return clients->isVisible() && clients->count() == 1; }, 100));
        QTest::mouseClick(clients->viewport(), Qt::LeftButton, Qt::NoModifier,
                          clients->visualItemRect(clients->item(0)).center());
        auto* bike = dialog->findChild<QLineEdit*>(QStringLiteral("repair-editor-bike"));
        bike->setFocus();
        QTest::keyClicks(bike, bikeText);
        pick(QStringLiteral("repair-editor-pick-services"), QStringLiteral("service-picker"), QStringLiteral("Осмотр"));
        pick(QStringLiteral("repair-editor-pick-parts"), QStringLiteral("part-picker"),
             QStringLiteral("Тормозные колодки"));
        if (HasFatalFailure()) return {};
        EXPECT_TRUE(runWhileServed(
            [&] {
                return dialog->findChild<QLineEdit*>(QStringLiteral("repair-editor-total"))->text() ==
                       QStringLiteral("950");
            },
            100))
            << dialog->findChild<QLineEdit*>(QStringLiteral("repair-editor-total"))->text().toStdString();
        auto* save = dialog->findChild<QPushButton*>(QStringLiteral("repair-editor-save"));
        EXPECT_TRUE(runWhileServed([&] { return save->isEnabled(); }, 100));
        click(save);
        EXPECT_TRUE(runWhileServed([] { return repairEditor() == nullptr; }, 200)) << view->state().statusMessage();
        const std::string id =
            one("SELECT entity_id FROM next_entity_cache WHERE entity_type='repairs' AND "
                "json_extract(payload_json,'$.bike_description')='" +
                bikeText.toStdString() + "'");
        return id == "<none>" ? std::string() : id;
    }
    // «Принять предоплату…» of the repair row showing `bikeText`: the amount
    // typed, in cash; waits until the desk holds `expectedRows`.
    void prepayRepair(const std::string& repairId, const QString& bikeText, const QString& amountText,
                      const std::vector<std::string>& expectedRows) {
        ASSERT_NO_FATAL_FAILURE(chooseRepairRowAction(QStringLiteral("repair_prepayment"), bikeText));
        auto* amount = shownAs<QLineEdit>(QStringLiteral("repair-prepayment-amount"));
        ASSERT_NE(amount, nullptr) << view->state().statusMessage();
        amount->setFocus();
        amount->selectAll();
        QTest::keyClicks(amount, amountText);
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("repair-prepayment-confirm")));
        ASSERT_TRUE(runWhileServed(
            [] { return shownWidget<QWidget>(QStringLiteral("repair-prepayment-dialog")) == nullptr; }, 200))
            << view->state().statusMessage();
        // The desk holds the prepayment once its flow has ended.
        ASSERT_TRUE(runWhileServed([&] { return deskCashOf(repairId) == expectedRows; }))
            << ::testing::PrintToString(deskCashOf(repairId)) << shownWindows();
    }
    // «Выдать велосипед» of the repair row showing `bikeText`, the rest in
    // cash as offered (`restText` when given), or split as `typed` gives it
    // (amounts typed by the method's field); waits until the desk holds it
    // issued.
    void issueRepairInCash(const std::string& repairId, const QString& bikeText, const QString& restText = {},
                           const std::vector<std::pair<QString, QString>>& typed = {}) {
        ASSERT_NO_FATAL_FAILURE(chooseRepairRowAction(QStringLiteral("issue_bike"), bikeText));
        QWidget* issue = waitShown(QStringLiteral("bike-issue-dialog"));
        ASSERT_NE(issue, nullptr) << view->state().statusMessage();
        auto* cashField = issue->window()->findChild<QLineEdit*>(QStringLiteral("repair-issue-amount:Наличные"));
        ASSERT_NE(cashField, nullptr);
        if (!restText.isEmpty()) {
            EXPECT_EQ(cashField->text(), restText);
        }
        for (const auto& [method, amount] : typed) {
            auto* field = issue->window()->findChild<QLineEdit*>(QStringLiteral("repair-issue-amount:") + method);
            ASSERT_NE(field, nullptr) << method.toStdString();
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, amount);
        }
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("repair-issue-confirm")));
        ASSERT_TRUE(
            runWhileServed([] { return shownWidget<QWidget>(QStringLiteral("bike-issue-dialog")) == nullptr; }, 200))
            << view->state().statusMessage();
        ASSERT_TRUE(runWhileServed([&] {
            return one("SELECT json_extract(payload_json,'$.status') FROM next_entity_cache WHERE "
                       "entity_type='repairs' AND entity_id='" +
                       repairId + "'") == "issued";
        })) << shownWindows();
    }

    // --- Bookings

    BookingsScreen* bookingsScreen() const {
        MainWindowFrame* frame = view->workspaceFrame();
        if (frame == nullptr || !frame->isVisible()) return nullptr;
        auto* screen = frame->findChild<BookingsScreen*>(QStringLiteral("bookings_screen"));
        return screen != nullptr && screen->isVisible() ? screen : nullptr;
    }
    // "Добавить клиента" of the booking form: "Яндекс", then the new client
    // Белова Анна, with the club card ticked when asked, added.
    void addClientFromTheForm(NewBookingDialog* form, bool clubCard) {
        click(form->findChild<QWidget*>(QStringLiteral("new-booking-add-client")));
        auto* chooser = shownAs<QDialog>(QStringLiteral("referral-source-chooser"));
        ASSERT_NE(chooser, nullptr) << view->state().statusMessage();
        QPushButton* yandex = nullptr;
        for (QPushButton* chip : chooser->findChildren<QPushButton*>())
            if (chip->text() == QStringLiteral("Яндекс")) yandex = chip;
        click(yandex);
        click(chooser->findChild<QPushButton*>(QStringLiteral("referral-source-continue")));
        auto* client = shownAs<QDialog>(QStringLiteral("new-client-form"));
        ASSERT_NE(client, nullptr);
        typeInto(client->findChild<QLineEdit*>(QStringLiteral("new-client-last-name")), QStringLiteral("Белова"));
        typeInto(client->findChild<QLineEdit*>(QStringLiteral("new-client-first-name")), QStringLiteral("Анна"));
        typeInto(client->findChild<QLineEdit*>(QStringLiteral("new-client-phone")), QStringLiteral("8 916 555-44-33"));
        if (clubCard) {
            auto* card = client->findChild<QCheckBox*>(QStringLiteral("new-client-club-card"));
            ASSERT_NE(card, nullptr);
            // On the box itself (the row is wider than the box and its words).
            QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, QPoint(8, card->height() / 2));
            ASSERT_TRUE(card->isChecked());
        }
        click(client->findChild<QPushButton*>(QStringLiteral("new-client-submit")));
    }
    void createClientFromTheForm(NewBookingDialog* form) {
        ASSERT_NO_FATAL_FAILURE(addClientFromTheForm(form, false));
        ASSERT_TRUE(
            runWhileServed([] { return shownWidget<QDialog>(QStringLiteral("new-client-form")) == nullptr; }, 200));
        ASSERT_TRUE(runWhileServed([&] { return form->state().client.has_value(); }, 200))
            << view->state().statusMessage();
    }
    // "Выбрать велосипед": the first two free bikes.
    void chooseTwoBikes(NewBookingDialog* form) {
        click(form->findChild<QWidget*>(QStringLiteral("new-booking-choose-bikes")));
        ASSERT_TRUE(runWhileServed([] { return shownPicker() != nullptr; }, 100));
        InventoryMultiPicker* inventory = shownPicker();
        // Each tap rebuilds the tiles, so the next one is looked up afresh.
        for (int turn = 0; turn < 2; ++turn) {
            QAbstractButton* tile = nullptr;
            for (QAbstractButton* button : inventory->findChildren<QAbstractButton*>())
                if (tile == nullptr && button->objectName().startsWith(QStringLiteral("inventoryPickerTile_")) &&
                    !button->isChecked())
                    tile = button;
            ASSERT_NE(tile, nullptr) << turn;
            click(tile);
            spinPending();
        }
        ASSERT_EQ(inventory->state().chosen.size(), 2u);
        click(inventory->findChild<QWidget*>(QStringLiteral("inventoryPickerChoose")));
        ASSERT_TRUE(runWhileServed([&] { return form->state().items.size() == 2; }, 100));
    }
    // «Новая бронь» for Белова Анна, a client added from the form, of two
    // bikes (with `prepayment`, that amount typed and taken by `paidBy`);
    // waits until the list shows both rows.
    void bookTwoBikesForANewClient(const QString& prepayment = {}, const QString& paidBy = {}) {
        ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::bookings));
        ASSERT_TRUE(runWhileServed([this] { return bookingsScreen() != nullptr && !view->state().busy; }))
            << view->state().statusMessage();
        const std::size_t before = bookingsScreen()->shownBookings().size();
        click(bookingsScreen()->findChild<QWidget*>(QStringLiteral("bookings_new")));
        auto* form = shownAs<NewBookingDialog>(QStringLiteral("new-booking-form"));
        ASSERT_NE(form, nullptr) << view->state().statusMessage();
        ASSERT_NO_FATAL_FAILURE(createClientFromTheForm(form));
        EXPECT_EQ(form->state().client->last_name, "Белова");
        ASSERT_NO_FATAL_FAILURE(chooseTwoBikes(form));
        if (!prepayment.isEmpty()) {
            typeInto(form->findChild<QLineEdit*>(QStringLiteral("new-booking-prepayment")), prepayment);
            ASSERT_NO_FATAL_FAILURE(
                chooseInField(form->findChild<LabeledChoiceField*>(QStringLiteral("new-booking-payment")), paidBy));
        }
        click(form->findChild<QWidget*>(QStringLiteral("new-booking-create")));
        ASSERT_TRUE(runWhileServed([] { return shownWidget<QWidget>(QStringLiteral("new-booking-form")) == nullptr; }))
            << view->state().statusMessage();
        ASSERT_TRUE(runWhileServed([&] {
            return bookingsScreen() != nullptr && bookingsScreen()->shownBookings().size() == before + 2;
        })) << view->state().statusMessage();
    }
    // The row's "Выдать" of the booking of the client named `lastName`, with
    // all its bikes; waits for the status line of the issue.
    void issueBookingOf(const std::string& lastName) {
        ASSERT_TRUE(runWhileServed([this] { return bookingsScreen() != nullptr && !view->state().busy; }));
        const BookingRecord* shown = nullptr;
        for (const BookingRecord& record : bookingsScreen()->shownBookings())
            if (shown == nullptr && record.client_name.find(lastName) != std::string::npos) shown = &record;
        ASSERT_NE(shown, nullptr);
        QWidget* row = bookingsScreen()->findChild<QWidget*>(BookingsScreen::rowName(*shown));
        ASSERT_NE(row, nullptr);
        click(row->findChild<QWidget*>(QStringLiteral("booking_issue_button")));
        auto* issue = shownAs<BookingIssueDialog>(QStringLiteral("booking-issue-dialog"));
        ASSERT_NE(issue, nullptr) << view->state().statusMessage();
        ASSERT_EQ(issue->state().choice.selectedItemIds.size(), 2u);
        click(issue->findChild<QWidget*>(QStringLiteral("booking-issue-confirm")));
        ASSERT_TRUE(runWhileServed([this] {
            return view->state().statusMessage() == "Бронь выдана в прокат и поставлена в очередь";
        })) << view->state().statusMessage();
    }

    std::shared_ptr<ShellShopSaleHost> roads;
};

}  // namespace nurv::testing
