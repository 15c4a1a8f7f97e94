// The stock actions on the shell screen against the fake server, read back
// from the main database file with sqlite3: a receipt of 2 onto 5 staged,
// pushed and confirmed as 7; the administrator's new card of 3 stored with
// qty 0 and its receipt; a write-off onto one of our bikes with its
// comment; a move of all 3 pieces to «Набережная» making the card whose id
// Python recomputes; and the deletions of a part and of a service.

#include "cache/records/part_stock_record.h"
#include "repairs/screens/services/services_list_view.h"
#include "shell/state/section_opening.h"
#include "stock/screens/dialogs/part_transfer_dialog.h"
#include "stock/screens/dialogs/part_writeoff_dialog.h"
#include "stock/transfer/stock_transfers.h"
#include "ui/catalog/catalog_item_editor_panels.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/kit/data_list_view.h"

#include "stock_screens_fixture.h"

#include "navigation/workspace/catalog_update.h"
#include "settings/settings_select_choice.h"
#include "shell/state/shell_catalog_engine.h"
#include "support/catalog_engine_routes.h"
#include "support/category_list_edits.h"
#include "support/child_process.h"
#include "support/settle_task.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>

namespace nurv::testing {
namespace {

// A coroutine that is finished at once with the given bike, standing in for the picker's answer.
// It takes the bike by value, so the value lives in the coroutine's own frame; the lambda that
// calls it is a plain function and none of its captures are needed once it has returned.
QCoro::Task<std::optional<InventoryItemRecord>> pickedBike(std::optional<InventoryItemRecord> bike) { co_return bike; }

// Adds to the stock fixture what the part card needs. The card is shown in an ActionDialog, which
// the tests find by its type among the top-level windows, while the stock dialogs are found by
// object name with shownDialog.
class StockActionsWindowTest : public StockScreensFixture {
protected:
    // Pictures of the shown action dialog in both modes: the switch
    // restyles it in place.
    void actionDialogShots(const QString& name) {
        // Each pass switches the mode, gives the restyling three turns of pending events, and only
        // then looks the dialog up. A missing dialog ends this helper alone, not the test that
        // called it, because ASSERT returns from the function it stands in.
        for (const bool dark : {false, true}) {
            setAppDarkMode(dark);
            for (int turn = 0; turn < 3; ++turn) spinPending();
            ActionDialog* dialog = shownActionDialog();
            ASSERT_NE(dialog, nullptr);
            dialog->repaint();
            EXPECT_TRUE(saveScreenshot(*dialog, name + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"))));
        }
        // Back to light, with the same three turns, so that what the test does after the pictures
        // runs in the light mode.
        setAppDarkMode(false);
        for (int turn = 0; turn < 3; ++turn) spinPending();
    }
    // Returns the first visible ActionDialog among the application's top-level widgets, or null
    // when none is shown. A dialog that was closed but not yet destroyed is passed over, which
    // lets callers poll this from runUntil.
    ActionDialog* shownActionDialog() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<ActionDialog*>(top); found != nullptr && found->isVisible()) return found;
        return nullptr;
    }
    // Finds a widget of type T in the shown card by object name; a null QString matches any name,
    // so the type alone decides. The found list is walked from its end: when a rebuild leaves an
    // older widget of the same name, the later one that is not hidden wins. Null when there is no
    // dialog or no match, so take the pointer again after every rebuild.
    template <typename T>
    T* newestInEditor(const QString& name) {
        ActionDialog* dialog = shownActionDialog();
        if (dialog == nullptr) return nullptr;
        const QList<T*> found = dialog->findChildren<T*>(name);
        for (auto it = found.rbegin(); it != found.rend(); ++it)
            if (!(*it)->isHidden()) return *it;
        return nullptr;
    }
};

// One dialog goes through the whole path: refusals without a part, choosing a part, refusals of
// the quantity, then a submit that is followed into the cache, the outbox and the fake server's
// pushes. A second dialog is then cancelled to show that it leaves no trace.
TEST_F(StockActionsWindowTest, AReceiptOfTwoOntoFiveIsStagedPushedAndConfirmedAsSeven) {
    // signIn checks with ASSERT inside itself, which would only leave signIn. The wrapper turns
    // such a failure into the end of this test, before view state that was never set up is used.
    ASSERT_NO_FATAL_FAILURE(signIn());
    // From the toolbar: no part yet, the picker focused, the usual reason.
    static_cast<void>(startStockReceipt(actions(), context(), std::nullopt));
    // The task was dropped rather than awaited, since it cannot finish until this test has
    // answered the dialog. The dialog appears on a later turn of the event loop, hence the wait.
    ASSERT_TRUE(runUntil([] { return shownDialog(QStringLiteral("part-transfer-dialog")) != nullptr; }));
    QDialog* dialog = shownDialog(QStringLiteral("part-transfer-dialog"));
    auto* picker = dialog->findChild<QLineEdit*>(QStringLiteral("warehouse-part-picker"));
    auto* reason = dialog->findChild<QLineEdit*>(QStringLiteral("warehouse-part-reason"));
    auto* quantity = dialog->findChild<QLineEdit*>(QStringLiteral("warehouse-part-quantity"));
    auto* error = dialog->findChild<QLabel*>(QStringLiteral("warehouse-part-error"));
    auto* submit = dialog->findChild<QPushButton*>(QStringLiteral("warehouse-part-submit"));
    EXPECT_EQ(reason->text(), QStringLiteral("Поступление товара"));
    EXPECT_EQ(dialog->findChild<QListWidget*>(QStringLiteral("warehouse-part-matches"))->count(), 2)
        << "an empty picker offers the first candidates";
    // Without a chosen part the refusal goes to the form's own line, not under the quantity field.
    // The same text returns below when an edited picker has lost its choice.
    QTest::mouseClick(submit, Qt::LeftButton);
    EXPECT_EQ(error->text(), QStringLiteral("Выберите запчасть из списка."));
    picker->setFocus();
    // Typed in small letters against «KMC X11», so the match ignores letter case. Return takes the
    // match, and the picker's text becomes the full label: name, article and point.
    keys(picker, QStringLiteral("x11"));
    QTest::keyClick(picker, Qt::Key_Return);
    EXPECT_EQ(picker->text(), QStringLiteral("Цепь KMC X11 · X11-118 · Центр"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("warehouse-part-stock"))->text(),
              QStringLiteral("Текущий остаток: 5 шт. · Точка: Центр"));
    // One letter more drops the choice.
    keys(picker, QStringLiteral("z"));
    QTest::mouseClick(submit, Qt::LeftButton);
    EXPECT_EQ(error->text(), QStringLiteral("Выберите запчасть из списка."));
    // Taking the extra letter away restores the label's text, and Return chooses the part again.
    // The choice has to be back before the quantity rows, because a submit without a part answers
    // on the form's line instead.
    QTest::keyClick(picker, Qt::Key_Backspace);
    QTest::keyClick(picker, Qt::Key_Return);
    // Letters, an exponent, a minus, nothing or past the bound typed over a
    // quantity stay as typed and are refused right under the field in the
    // reader's words (the form's line stays empty); the quantity before them
    // is not received, and the refusal goes once the field is corrected.
    auto* quantityError = dialog->findChild<QLabel*>(QStringLiteral("warehouse-part-quantity-error"));
    ASSERT_NE(quantityError, nullptr);
    // Each row is the typed text and its refusal. "-5" reads as a whole number and is refused like
    // 0 for not being above zero, while "0,5" and "1e3" are refused as not whole numbers. "1 000
    // 000 001", typed with plain spaces, reads as one past the bound of 1000000000, which the
    // message writes with no-break spaces.
    const std::pair<QString, QString> refusedQuantities[] = {
        {QStringLiteral("0"), QStringLiteral("Укажите количество больше нуля.")},
        {QStringLiteral("abc"), QStringLiteral("Укажите количество целым числом больше нуля.")},
        {QStringLiteral("1e3"), QStringLiteral("Укажите количество целым числом больше нуля.")},
        {QStringLiteral("0,5"), QStringLiteral("Укажите количество целым числом больше нуля.")},
        {QStringLiteral("-5"), QStringLiteral("Укажите количество больше нуля.")},
        {QStringLiteral("1 000 000 001"),
         QStringLiteral("Количество не может быть больше 1\u00a0000\u00a0000\u00a0000.")},
    };
    // Pending layout work is done first, because the field's lower edge measured next is the
    // reference for all rows below.
    spinPending();
    const int fieldBottom = quantity->mapTo(dialog, QPoint(0, quantity->height())).y();
    for (const auto& [typed, refusal] : refusedQuantities) {
        // Every row starts from a valid 1, which is then selected and typed over key by key. If
        // the field swallowed or changed a refused character, its text would differ from what was
        // typed, and if it kept the old 1, the submit would go through.
        replaceText(quantity, QStringLiteral("1"));
        quantity->selectAll();
        keys(quantity, typed);
        EXPECT_EQ(quantity->text(), typed);
        QTest::mouseClick(submit, Qt::LeftButton);
        spinPending();
        EXPECT_TRUE(quantityError->isVisible()) << typed.toStdString();
        EXPECT_EQ(quantityError->text(), refusal) << typed.toStdString();
        EXPECT_TRUE(error->isHidden()) << typed.toStdString() << ": " << error->text().toStdString();
        // Both positions are mapped to the dialog, so they compare even if the field and its line
        // have different parents. The line has to begin at or below the field's lower edge and
        // less than 24 pixels from it.
        const int lineTop = quantityError->mapTo(dialog, QPoint(0, 0)).y();
        EXPECT_TRUE(lineTop >= fieldBottom && lineTop - fieldBottom < 24)
            << typed.toStdString() << ": the line at " << lineTop << ", the field ends at " << fieldBottom;
        // The line that appears must not push the field up or down: the lower edge stays where it
        // was before the first refusal.
        EXPECT_EQ(quantity->mapTo(dialog, QPoint(0, quantity->height())).y(), fieldBottom)
            << "the field stays where it was";
        // The same pointer as at the start: a refused submit neither closes the dialog nor puts a
        // new one in its place.
        EXPECT_EQ(shownDialog(QStringLiteral("part-transfer-dialog")), dialog) << typed.toStdString();
    }
    // The refusal has to go on the edit itself; the check below runs before the next submit.
    replaceText(quantity, QStringLiteral("2"));
    EXPECT_TRUE(quantityError->isHidden()) << "the corrected field keeps its refusal";
    keys(dialog->findChild<QPlainTextEdit*>(QStringLiteral("warehouse-part-comment")), QStringLiteral("накладная 17"));
    QTest::mouseClick(submit, Qt::LeftButton);

    // This text comes only once the server has answered, so the queries below read a settled
    // state: the 5 on the card and the 2 received make the confirmed 7.
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() == "Сервер подтвердил остаток «Цепь KMC X11»: 7 шт.";
    })) << view->state().statusMessage();
    // The fields are joined with || into one text. In SQLite a NULL in such a chain makes the
    // whole result NULL, so a field missing from the payload fails the comparison instead of
    // slipping by.
    EXPECT_EQ(query(std::string("SELECT json_extract(payload_json,'$.qty') || '|' || "
                                "json_extract(payload_json,'$.stock_revision') || '|' || "
                                "json_extract(payload_json,'$._stock_change.kind') FROM next_entity_cache WHERE "
                                "entity_id='") +
                    kChainPart + "'"),
              "7|3|stock_receipt");
    // The operation's row stays in the outbox after the push, with its status turned to Applied,
    // and it carries the reason the dialog offered and the comment typed into it.
    EXPECT_EQ(query("SELECT json_extract(payload_json,'$.kind') || '|' || json_extract(payload_json,'$.reason') || "
                    "'|' || json_extract(payload_json,'$.comment') || '|' || status FROM next_outbox_events WHERE "
                    "entity_type='business_operations'"),
              "stock_receipt|Поступление товара|накладная 17|Applied");
    bool pushed = false;
    // Looks at what the server actually got. The line must carry the received amount, 2, and not
    // the resulting stock, 7. The flag is set anew by each receipt found, so the last one decides;
    // a line without a quantity counts as 0.
    for (const Json& event : pushedEvents())
        if (event.value("entity_type", "") == "business_operations" &&
            event["payload"].value("kind", "") == "stock_receipt")
            pushed = event["payload"]["lines"][0].value("quantity", 0) == 2;
    EXPECT_TRUE(pushed);

    // Cancelling shows nothing and syncs nothing.
    const std::size_t requests = server.requests().size();
    const std::string status = view->state().statusMessage();
    // Started from a given part this time, so the picker already holds its label and nothing has
    // to be searched.
    static_cast<void>(startStockReceipt(actions(), context(), loadedPart(kTubePart)));
    ASSERT_TRUE(runUntil([] { return shownDialog(QStringLiteral("part-transfer-dialog")) != nullptr; }));
    QDialog* again = shownDialog(QStringLiteral("part-transfer-dialog"));
    EXPECT_EQ(again->findChild<QLineEdit*>(QStringLiteral("warehouse-part-picker"))->text(),
              QStringLiteral("Камера 26\" · TB-26 · Центр"));
    QTest::mouseClick(again->findChild<QPushButton*>(QStringLiteral("warehouse-part-cancel")), Qt::LeftButton);
    ASSERT_TRUE(runUntil([] { return shownDialog(QStringLiteral("part-transfer-dialog")) == nullptr; }));
    // Nothing is expected to happen here, so there is no condition to wait for. A few turns give a
    // status or a request that should not come the chance to show up.
    for (int turn = 0; turn < 3; ++turn) spinPending();
    EXPECT_EQ(view->state().statusMessage(), status);
    std::size_t pushes = 0;
    // Counts from the number of requests seen before the dialog was opened, and only pushes, as
    // other requests may arrive meanwhile without having to do with the cancelled receipt.
    for (std::size_t i = requests; i < server.requests().size(); ++i)
        if (server.requests()[i].path == "/api/sync/push") ++pushes;
    EXPECT_EQ(pushes, 0u);

    // Copies of the lists, taken so that the dialogs built for the pictures do not depend on the
    // shell's lists staying as they are.
    const std::vector<PartStockRecord> parts = view->state().lists.workspace.parts;
    const std::vector<RentalPoint> points = pointsInUserScope(view->state().pointScope());
    dialogShots(QStringLiteral("receipt_dialog"), [&] {
        auto* shown = new PartTransferDialog(PartTransferDialogKind::receipt, parts, points, parts.front(), host.get());
        shown->findChild<QLineEdit*>(QStringLiteral("warehouse-part-quantity"))->setText(QStringLiteral("2"));
        return shown;
    });
}

// A new card with a stock becomes two things in the outbox: the card itself with qty 0 and a stock
// receipt of 3 that names it. The second half then tries to create a card whose article is already
// taken at the same point.
TEST_F(StockActionsWindowTest, AnAdministratorsNewCardOfThreeIsStoredWithZeroThenReceived) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    static_cast<void>(openNewPartCard(actions(), context()));
    // The null name leaves the type as the only condition, so this waits for the editor itself to
    // be shown inside the dialog.
    ASSERT_TRUE(runUntil([this] { return newestInEditor<SparePartEditor>(QString()); }));
    EXPECT_EQ(shownActionDialog()->windowTitle(), QStringLiteral("Новая запчасть"));
    keys(newestInEditor<QLineEdit>(QStringLiteral("part-name")), QStringLiteral("Покрышка 26"));
    keys(newestInEditor<QLineEdit>(QStringLiteral("part-article")), QStringLiteral("SH-26"));
    QLineEdit* quantity = newestInEditor<QLineEdit>(QStringLiteral("part-quantity"));
    ASSERT_TRUE(quantity->isEnabled()) << "an administrator may give a new card its stock";
    replaceText(quantity, QStringLiteral("3"));
    // The price is typed with a decimal comma; the queued card below holds it as the number
    // 1490.5.
    replaceText(newestInEditor<QLineEdit>(QStringLiteral("part-sale-price")), QStringLiteral("1490,50"));
    // The point of the card: «Центр» (the editor offers both points).
    ShellStockActions& stock = *actions();
    for (const RentalPoint& point : view->state().pointScope().points)
        if (point.name == "Центр") stock.partEditor().selectedPoint = point;
    // The point was written straight into the editor's state, past its widgets, so the dialog is
    // rebuilt to show it. Widgets fetched before this may be gone, which is why the submit button
    // is looked up afresh below.
    shownActionDialog()->rebuild();
    spinPending();
    actionDialogShots(QStringLiteral("part_editor"));
    QTest::mouseClick(newestInEditor<QPushButton>(QStringLiteral("part-editor-submit")), Qt::LeftButton);

    // The message names 3, so it can only come after the receipt, not after the card alone, whose
    // stock is 0.
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() == "Сервер подтвердил остаток «Покрышка 26»: 3 шт.";
    })) << view->state().statusMessage();
    // The id is made during the save, so it is found by the card's name. The length check, 36
    // characters of a UUID with its hyphens, stops the test before an empty or doubled answer gets
    // into the queries below.
    const std::string id = query(
        "SELECT entity_id FROM next_entity_cache WHERE entity_type='parts' AND "
        "json_extract(payload_json,'$.name')='Покрышка 26'");
    ASSERT_EQ(id.size(), 36u) << id;
    EXPECT_EQ(query("SELECT json_extract(payload_json,'$.qty') || '|' || json_extract(payload_json,'$.category') || "
                    "'|' || json_extract(payload_json,'$.price') FROM next_outbox_events WHERE entity_type='parts'"),
              "0|Колёса|1490.5")
        << "the card goes with qty 0 and the guessed category";
    // The receipt's line points at the card made a moment earlier: its part_id equals the id found
    // in the cache, and its quantity is the 3 typed into the card.
    EXPECT_EQ(query("SELECT json_extract(payload_json,'$.kind') || '|' || json_extract(payload_json,'$.reason') || "
                    "'|' || json_extract(payload_json,'$.lines[0].part_id') || '|' || "
                    "json_extract(payload_json,'$.lines[0].quantity') FROM next_outbox_events WHERE "
                    "entity_type='business_operations'"),
              "stock_receipt|Первичное поступление товара|" + id + "|3");
    // The cache shows 3 although the card was queued with 0: the stock on the card comes from the
    // receipt.
    EXPECT_EQ(query("SELECT json_extract(payload_json,'$.qty') FROM next_entity_cache WHERE entity_id='" + id + "'"),
              "3");
    EXPECT_FALSE(actions()->partEditor().selectedPart);
    EXPECT_EQ(actions()->partEditor().name, "") << "the card is emptied after the save";

    // The same article in another letter case at «Центр» opens that card.
    closeShownWindows();
    static_cast<void>(openNewPartCard(actions(), context()));
    ASSERT_TRUE(runUntil([this] { return newestInEditor<SparePartEditor>(QString()); }));
    keys(newestInEditor<QLineEdit>(QStringLiteral("part-name")), QStringLiteral("Цепь"));
    // The stored article is X11-118. The typed one differs in letter case and also has a space
    // where the stored one has a hyphen, and it still counts as the same article.
    keys(newestInEditor<QLineEdit>(QStringLiteral("part-article")), QStringLiteral("x11 118"));
    for (const RentalPoint& point : view->state().pointScope().points)
        if (point.name == "Центр") stock.partEditor().selectedPoint = point;
    // .dump is a command of the sqlite3 shell that writes the whole database out as SQL. Equal
    // dumps before and after mean that no row of any table was added, changed or removed.
    const std::string before = query(".dump");
    QTest::mouseClick(newestInEditor<QPushButton>(QStringLiteral("part-editor-submit")), Qt::LeftButton);
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() ==
               "Запчасть с артикулом x11 118 уже существует на точке Центр. Открыта существующая карточка.";
    })) << view->state().statusMessage();
    // The editor now holds the card that was found, in place of the one being typed.
    EXPECT_EQ(actions()->partEditor().selectedPart->local_ref, std::optional<std::string>(kChainPart));
    EXPECT_EQ(query(".dump"), before);
}

// An existing card with stock 5 keeps its point; a quantity typed into it
// changes nothing, the edit keeps the stored 5.
TEST_F(StockActionsWindowTest, ACardWithStockKeepsItsPointAndItsQuantity) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ShellStockActions& stock = *actions();
    // This test opens no dialog. It fills the editor's state directly and calls the save, so it
    // checks the rules of the save and not those of the fields.
    selectPartForEditing(stock, loadedPart(kChainPart));
    // The price is kept in the form the field shows, with a no-break space between the thousands.
    EXPECT_EQ(stock.partEditor().purchasePrice, "1\u00a0500");
    RentalPoint center;
    RentalPoint river;
    // Sorts the points by name: «Центр» goes into center and whatever else there is into river.
    // This relies on the user's scope having just one other point.
    for (const RentalPoint& point : view->state().pointScope().points) (point.name == "Центр" ? center : river) = point;
    stock.partEditor().selectedPoint = river;
    const std::string before = query(".dump");
    // With 5 pieces on the card a change of point is refused before anything is written; the two
    // dumps around the save must be equal.
    static_cast<void>(savePartCard(actions()));
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() ==
               "Нельзя перенести карточку с ненулевым остатком на другую точку. Сначала оформите перемещение склада.";
    })) << view->state().statusMessage();
    EXPECT_EQ(query(".dump"), before);

    // With the point put back the save goes through. It carries two edits of which only the price
    // may take effect: the 9 must be ignored and the 2500 stored.
    stock.partEditor().selectedPoint = center;
    stock.partEditor().quantity = "9";
    stock.partEditor().sellingPrice = "2500";
    static_cast<void>(savePartCard(actions()));
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() == "Запчасть сохранена локально и поставлена в очередь";
    })) << view->state().statusMessage();
    // SQLite writes a real number with its fraction, so the price reads 2500.0, while the quantity
    // is still a plain 5.
    EXPECT_EQ(query(std::string("SELECT json_extract(payload_json,'$.qty') || '|' || "
                                "json_extract(payload_json,'$.price') || '|' || revision FROM next_entity_cache WHERE "
                                "entity_id='") +
                    kChainPart + "'"),
              "5|2500.0|5");
}

// The card's price fields show the prices as the other money fields write
// them, kopecks and all, and a save of the card unchanged reads them back to
// the same kopecks.
TEST_F(StockActionsWindowTest, ThePartCardsPriceFieldsShowTheFieldFormAndReadBackUnchanged) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    // Only this copy of the record gets the new prices; the cache keeps its own until the save.
    // Both were picked to have kopecks: 14960 is 149 roubles 60, and 129950 is 1299 roubles 50,
    // which also needs a thousands separator.
    PartStockRecord part = loadedPart(kChainPart);
    part.purchase_price = Money::fromKopecks(14960);
    part.selling_price = Money::fromKopecks(129950);
    static_cast<void>(editPartCard(actions(), context(), part));
    ASSERT_TRUE(runUntil([this] { return newestInEditor<SparePartEditor>(QString()); }));
    EXPECT_EQ(shownActionDialog()->windowTitle(), QStringLiteral("Редактирование запчасти"));
    EXPECT_EQ(newestInEditor<QLineEdit>(QStringLiteral("part-purchase-price"))->text(), QStringLiteral("149,60"));
    EXPECT_EQ(newestInEditor<QLineEdit>(QStringLiteral("part-sale-price"))->text(), QStringLiteral("1\u00a0299,50"));
    // Saved without touching a field, so the prices are read back from the shown text. The comma
    // and the no-break space of «1 299,50» must both be understood for 1299.5 to reach the cache.
    QTest::mouseClick(newestInEditor<QPushButton>(QStringLiteral("part-editor-submit")), Qt::LeftButton);
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() == "Запчасть сохранена локально и поставлена в очередь";
    })) << view->state().statusMessage();
    EXPECT_EQ(query(std::string("SELECT json_extract(payload_json,'$.purchase_price') || '|' || "
                                "json_extract(payload_json,'$.price') FROM next_entity_cache WHERE entity_id='") +
                    kChainPart + "'"),
              "149.6|1299.5");
}

TEST_F(StockActionsWindowTest, AnEmployeesNewCardWithStockIsRefusedAndWritesNothing) {
    // The role has to be set before signIn, as the signed-in user is given it there.
    role = "employee";
    ASSERT_NO_FATAL_FAILURE(signIn());
    static_cast<void>(openNewPartCard(actions(), context()));
    ASSERT_TRUE(runUntil([this] { return newestInEditor<SparePartEditor>(QString()); }));
    EXPECT_FALSE(newestInEditor<QLineEdit>(QStringLiteral("part-quantity"))->isEnabled());
    ShellStockActions& stock = *actions();
    // The quantity field is disabled for an employee, so the 3 is put into the editor's state
    // directly. That way the save itself has to refuse it, whatever the field allows.
    stock.partEditor().name = "Тормозные колодки";
    stock.partEditor().quantity = "3";
    for (const RentalPoint& point : view->state().pointScope().points)
        if (point.name == "Центр") stock.partEditor().selectedPoint = point;
    const std::string before = query(".dump");
    // Cleared first, because the wait below ends as soon as shownError is not empty and must not
    // end on something older.
    log.clear();
    static_cast<void>(savePartCard(actions()));
    ASSERT_TRUE(runUntil([this] { return !shownError().empty(); }));
    EXPECT_NE(shownError().find("Обычный сотрудник создаёт карточку с нулевым остатком. Поступление оформляет "
                                "администратор."),
              std::string::npos)
        << shownError();
    EXPECT_EQ(query(".dump"), before);
    EXPECT_EQ(stock.partEditor().name, "Тормозные колодки") << "a refused save keeps the card";
}

// The dialog asks for the bike through the pickOwnBike hook, which the test replaces, so no picker
// window is opened. The bike then has to survive a second, cancelled pick and end up in the status
// line and in the event's comment.
TEST_F(StockActionsWindowTest, AWriteOffOntoOurBikeKeepsTheBikeInItsComment) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    // Starts as an empty record, so the check of the name below also tells whether the bike was
    // found in the workspace at all.
    InventoryItemRecord ours;
    for (const InventoryItemRecord& bike : view->state().lists.workspace.bikes)
        if (bike.local_ref == std::optional<std::string>(kOwnBike)) ours = bike;
    ASSERT_EQ(ours.name, "Merida Big Nine 42");
    int picks = 0;
    // The answer depends on the bike already chosen: with none it gives ours, and with one it
    // gives nothing, like a picker that was closed. The counter is captured by reference and stays
    // valid because it is a local of this test.
    actions()->pickOwnBike = [&picks, ours](QPointer<QWidget>, std::optional<InventoryItemRecord> current) {
        ++picks;
        // The second time the picker is closed without a choice.
        return pickedBike(current ? std::nullopt : std::optional<InventoryItemRecord>(ours));
    };
    static_cast<void>(startPartWriteOff(actions(), context(), loadedPart(kTubePart)));
    ASSERT_TRUE(runUntil([] { return shownDialog(QStringLiteral("part-writeoff-dialog")) != nullptr; }));
    QDialog* dialog = shownDialog(QStringLiteral("part-writeoff-dialog"));
    auto* quantity = dialog->findChild<QLineEdit*>(QStringLiteral("part-writeoff-quantity"));
    auto* description = dialog->findChild<QPlainTextEdit*>(QStringLiteral("part-writeoff-description"));
    auto* error = dialog->findChild<QLabel*>(QStringLiteral("part-writeoff-error"));
    auto* submit = dialog->findChild<QPushButton*>(QStringLiteral("part-writeoff-submit"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("part-writeoff-stock"))->text(),
              QStringLiteral("Остаток: 3. Точка: Центр"));
    // The quantity's refusals stand under its field, the form's line empty.
    auto* quantityError = dialog->findChild<QLabel*>(QStringLiteral("part-writeoff-quantity-error"));
    ASSERT_NE(quantityError, nullptr);
    // The stock is 3, so 4 is the first quantity that is too many. The other two rows get the same
    // words as in the receipt dialog.
    for (const auto& [typed, refusal] :
         {std::pair{QStringLiteral("4"), QStringLiteral("Нельзя списать больше, чем есть на остатке (3).")},
          std::pair{QStringLiteral("abc"), QStringLiteral("Укажите количество целым числом больше нуля.")},
          std::pair{QStringLiteral("-5"), QStringLiteral("Укажите количество больше нуля.")}}) {
        replaceText(quantity, typed);
        QTest::mouseClick(submit, Qt::LeftButton);
        EXPECT_TRUE(quantityError->isVisible()) << typed.toStdString();
        EXPECT_EQ(quantityError->text(), refusal) << typed.toStdString();
        EXPECT_TRUE(error->isHidden()) << typed.toStdString();
        // y() is compared without mapping, which holds because the field, its line and the
        // description are measured in the same parent. The line has to start at or below the
        // field's end and above the description.
        EXPECT_GE(quantityError->y(), quantity->y() + quantity->height()) << "right under the field";
        EXPECT_LT(quantityError->y(), description->y()) << "above the next fields";
    }
    replaceText(quantity, QStringLiteral("1"));
    EXPECT_TRUE(quantityError->isHidden()) << "the corrected field keeps its refusal";
    // A person clicks the choice's circle or its words.
    auto* ownBike = dialog->findChild<QRadioButton*>(QStringLiteral("part-writeoff-own-bike"));
    // QTest clicks the middle of a widget unless told otherwise. On a radio button wider than its
    // words the middle may lie outside the part that reacts, so the click goes near the left edge,
    // at half height.
    QTest::mouseClick(ownBike, Qt::LeftButton, {}, QPoint(8, ownBike->height() / 2));
    ASSERT_TRUE(runUntil([&] { return picks == 1; })) << "choosing «Наш велосипед» opens the picker at once";
    // The hook has been called at this point, but the dialog still has to take the answer and
    // write the bike's name; that happens on the following turns.
    spinPending();
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("part-writeoff-bike-name"))->text(),
              QStringLiteral("Merida Big Nine 42"));
    // The picker closed without a choice keeps the bike.
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("part-writeoff-pick-bike")), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return picks == 2; }));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("part-writeoff-bike-name"))->text(),
              QStringLiteral("Merida Big Nine 42"));
    // The quantity and the bike are in order now, so the missing description is the next thing
    // refused, this time on the form's line.
    QTest::mouseClick(submit, Qt::LeftButton);
    EXPECT_EQ(error->text(), QStringLiteral("Опишите причину списания."));
    keys(description, QStringLiteral("прокол при замене"));
    QTest::mouseClick(submit, Qt::LeftButton);

    const std::string done =
        "Списано 1 шт. \"Камера 26\"\". Причина: Наш велосипед. Велосипед: Merida Big Nine 42. прокол при замене";
    ASSERT_TRUE(runUntil([&] { return view->state().statusMessage() == done; })) << view->state().statusMessage();
    // The event has no separate field checked for the bike: its name travels inside the comment,
    // after the typed description. The status line above has them the other way round, the bike
    // first.
    EXPECT_EQ(query("SELECT json_extract(payload_json,'$.kind') || '|' || json_extract(payload_json,'$.reason') || "
                    "'|' || json_extract(payload_json,'$.comment') FROM next_outbox_events WHERE "
                    "entity_type='business_operations'"),
              "stock_writeoff|Наш велосипед|прокол при замене Велосипед: Merida Big Nine 42.");
    EXPECT_EQ(query(std::string("SELECT json_extract(payload_json,'$.qty') FROM next_entity_cache WHERE entity_id='") +
                    kTubePart + "'"),
              "2");
    // The log line must begin with the action's name and contain the quantity and the reason
    // further on. The part's identifier between them is left out of the comparison.
    bool logged = false;
    for (const std::string& line : log)
        logged = logged || (line.find("part_write_off part=") == 0 &&
                            line.find(" qty=1 reason=Наш велосипед") != std::string::npos);
    EXPECT_TRUE(logged);

    // Taken again after the write-off instead of reusing an earlier copy. The empty picker is
    // enough here, since the dialog is only drawn and nobody chooses a bike in it.
    const PartStockRecord tube = loadedPart(kTubePart);
    dialogShots(QStringLiteral("part_writeoff_dialog"), [&] {
        auto* shown = new PartWriteOffDialog(tube, OwnBikePicker{}, host.get());
        shown->findChild<QPlainTextEdit*>(QStringLiteral("part-writeoff-description"))
            ->setPlainText(QStringLiteral("прокол при замене"));
        return shown;
    });
}

// A move of the whole stock to a point that has no card of this part: the source card stays with 0
// and a new card appears at the target. Its id is derived from the operation, the part and the
// point, and Python works it out independently of the program.
TEST_F(StockActionsWindowTest, MovingAllThreeLeavesZeroAndMakesTheCardPythonNames) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    static_cast<void>(startPartTransfer(actions(), context(), loadedPart(kTubePart)));
    ASSERT_TRUE(runUntil([] { return shownDialog(QStringLiteral("part-transfer-dialog")) != nullptr; }));
    QDialog* dialog = shownDialog(QStringLiteral("part-transfer-dialog"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("warehouse-part-source"))->text(),
              QStringLiteral("Откуда: Центр"));
    // The drop-down's object name is built from the ids of the part and of the target point, so
    // finding it by name already proves that both are the expected ones.
    const QString targetName = QStringLiteral("warehouse-target-%1-%2").arg(kTubePart, kStockRiver);
    auto* target = dialog->findChild<SelectField*>(targetName);
    ASSERT_NE(target, nullptr) << "the program's own drop-down names the part and its target";
    EXPECT_TRUE(target->isEnabled());
    EXPECT_EQ(target->shownText(), QStringLiteral("Набережная"));
    // Chosen from its menu as a person does: the drop-down is made anew
    // with the same name and the choice.
    ASSERT_TRUE(chooseSelectEntry(target, 0));
    // The old pointer must not be used from here on, since the drop-down has been replaced. Two of
    // the same name may exist for a while, so the visible one is taken.
    spinPending();
    SelectField* chosen = nullptr;
    for (SelectField* field : dialog->findChildren<SelectField*>(targetName))
        if (field->isVisible()) chosen = field;
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->shownText(), QStringLiteral("Набережная"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("warehouse-part-available"))->text(),
              QStringLiteral("Доступно: 3"));
    auto* quantity = dialog->findChild<QLineEdit*>(QStringLiteral("warehouse-part-quantity"));
    auto* error = dialog->findChild<QLabel*>(QStringLiteral("warehouse-part-error"));
    auto* submit = dialog->findChild<QPushButton*>(QStringLiteral("warehouse-part-submit"));
    auto* quantityError = dialog->findChild<QLabel*>(QStringLiteral("warehouse-part-quantity-error"));
    // The stock is 3, so 5 falls outside the allowed range, and the refusal names both ends of it,
    // 1 and 3.
    replaceText(quantity, QStringLiteral("5"));
    QTest::mouseClick(submit, Qt::LeftButton);
    EXPECT_EQ(quantityError->text(), QStringLiteral("Количество должно быть от 1 до 3."))
        << "more than the stock is the quantity's refusal, under its field";
    EXPECT_TRUE(error->isHidden());
    replaceText(quantity, QStringLiteral("3"));
    EXPECT_TRUE(quantityError->isHidden());
    // With the quantity corrected the reason is refused next. A move offers no usual reason,
    // unlike the receipt, and the error appears on the form's line.
    QTest::mouseClick(submit, Qt::LeftButton);
    EXPECT_TRUE(quantityError->isHidden());
    EXPECT_EQ(error->text(), QStringLiteral("Укажите причину (не менее 3 символов)."));
    keys(dialog->findChild<QLineEdit*>(QStringLiteral("warehouse-part-reason")), QStringLiteral("пополнение точки"));
    // Copied before the submit, while the tube still has its 3 pieces. The pictures at the end are
    // made from these copies; after the move the card's stock is 0.
    const std::vector<PartStockRecord> parts = view->state().lists.workspace.parts;
    const std::vector<RentalPoint> points = pointsInUserScope(view->state().pointScope());
    QTest::mouseClick(submit, Qt::LeftButton);

    // The message speaks of the queue and not of a confirmation, so the rows below are those
    // written locally by the move.
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() ==
               "Перемещение поставлено в очередь: Камера 26\", 3 шт., Центр → Набережная.";
    })) << view->state().statusMessage();
    // The operation's id is made during the move and is one of the inputs of the new card's id, so
    // it has to be read back first.
    const std::string operation = query(
        "SELECT entity_id FROM next_outbox_events WHERE entity_type='business_operations' AND "
        "json_extract(payload_json,'$.kind')='stock_transfer'");
    // The expected id is the first 16 bytes of the SHA-256 of "stock-transfer:", the operation,
    // the part and the target point, joined by colons and written as a UUID. The bytes are taken
    // as they are, without setting version bits. The same three ids therefore give the same card
    // id every time.
    QProcess python;
    python.start(
        "python3",
        {"-c", "import hashlib,sys,uuid;print(uuid.UUID(bytes=hashlib.sha256(sys.argv[1].encode()).digest()[:16]))",
         QString::fromStdString("stock-transfer:" + operation + ":" + kTubePart + ":" + kStockRiver)});
    ASSERT_TRUE(testing::waitUntilEnded(python));
    const std::string destination = QString::fromUtf8(python.readAllStandardOutput()).trimmed().toStdString();
    // If Python failed to start or to compute, its output is empty, and the test stops here
    // instead of searching the cache for an empty id.
    ASSERT_EQ(destination.size(), 36u);
    // The type is read along with the value: the stock that is left must be the whole number 0,
    // not a missing field, a text or 0.0.
    EXPECT_EQ(query(std::string("SELECT json_type(payload_json,'$.qty') || '|' || json_extract(payload_json,'$.qty') "
                                "FROM next_entity_cache WHERE entity_id='") +
                    kTubePart + "'"),
              "integer|0");
    // The new card stands at the target point with all 3 pieces, begins both of its revisions at
    // 1, and takes the name and the article over from the source card.
    EXPECT_EQ(query("SELECT point_id || '|' || json_extract(payload_json,'$.qty') || '|' || "
                    "json_extract(payload_json,'$.stock_revision') || '|' || revision || '|' || "
                    "json_extract(payload_json,'$.name') || '|' || json_extract(payload_json,'$.sku') FROM "
                    "next_entity_cache WHERE entity_id='" +
                    destination + "'"),
              std::string(kStockRiver) + "|3|1|1|Камера 26\"|TB-26");
    // The event names the same destination id as the cache and marks the card as new. SQLite reads
    // a JSON true out as 1.
    EXPECT_EQ(query("SELECT json_extract(payload_json,'$.lines[0].destination_part_id') || '|' || "
                    "json_extract(payload_json,'$.lines[0].destination_is_new') FROM next_outbox_events WHERE "
                    "entity_type='business_operations'"),
              destination + "|1");

    dialogShots(
        QStringLiteral("part_transfer_dialog"),
        [&] {
            // The part is looked up in the copy made before the move, so the dialog is drawn with
            // a stock that can be moved.
            std::optional<PartStockRecord> shown;
            for (const PartStockRecord& part : parts)
                if (part.local_ref == std::optional<std::string>(kTubePart)) shown = part;
            auto* made = new PartTransferDialog(PartTransferDialogKind::transfer, parts, points, shown, host.get());
            made->findChild<QLineEdit*>(QStringLiteral("warehouse-part-reason"))->setText(QStringLiteral("пополнение"));
            return made;
        },
        DialogLook::checked);
}

// Both deletions go the same way: the confirmation dialog, a local tombstone in the cache and a
// delete event in the outbox. The part is deleted by calling the action, the service by clicking
// through its section.
TEST_F(StockActionsWindowTest, DeletingAPartAndAServiceWritesTheirTombstonesAndDeleteEvents) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    // The part is put into the editor first, so that the check further down can show that deleting
    // it also empties the editor.
    selectPartForEditing(*actions(), loadedPart(kChainPart));
    static_cast<void>(deletePartWithConfirmation(actions(), context(), loadedPart(kChainPart)));
    ASSERT_TRUE(runUntil([] { return shownDialog(QStringLiteral("deletionConfirmationDialog")) != nullptr; }));
    EXPECT_EQ(shownDialog(QStringLiteral("deletionConfirmationDialog"))->windowTitle(),
              QStringLiteral("Удалить запчасть?"));
    QTest::mouseClick(
        shownDialog(QStringLiteral("deletionConfirmationDialog"))->findChild<QPushButton*>("deletionConfirm"),
        Qt::LeftButton);
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() == "Запчасть удалена локально, синхронизация поставлена в очередь";
    })) << view->state().statusMessage();
    // The row is not removed from the cache: it stays under its id with the operation set to
    // delete.
    EXPECT_EQ(query(std::string("SELECT operation || '|' || revision FROM next_entity_cache WHERE entity_id='") +
                    kChainPart + "'"),
              "delete|5");
    // Besides the id, the payload of the delete event may hold only the offline actor's key. The
    // inner query counts all other keys and must find exactly one, the id itself.
    EXPECT_EQ(query("SELECT operation || '|' || revision || '|' || json_extract(payload_json,'$.id') || '|' || "
                    "(SELECT count(*) FROM json_each(payload_json) WHERE key <> '_offline_actor_user_id') FROM "
                    "next_outbox_events WHERE entity_type='parts'"),
              "delete|5|" + std::string(kChainPart) + "|1");
    EXPECT_FALSE(actions()->partEditor().selectedPart) << "the editor showed the deleted part";
    // The workspace had two parts, so one is left in the loaded list without any reload.
    EXPECT_EQ(view->state().lists.workspace.parts.size(), 1u);

    // «Удалить услугу» of the services section.
    std::optional<ServiceRecord> service;
    for (const ServiceRecord& candidate : view->state().lists.workspace.services)
        if (candidate.local_ref == std::optional<std::string>(kGearService)) service = candidate;
    ASSERT_TRUE(service);
    static_cast<void>(openSection(&view->state(), AppSection::services));
    // The section is shown over several turns of the loop, so the test waits for its frame and for
    // the shell to stop being busy before it looks for the list.
    ASSERT_TRUE(runUntil([this] { return view->workspaceFrame() != nullptr && !view->state().busy; }));
    for (int turn = 0; turn < 3; ++turn) spinPending();
    ServiceCatalogScreen* services = nullptr;
    // The view may hold more than one services screen, so the visible one is taken, and only once
    // its list is filled: the click below needs a first row.
    ASSERT_TRUE(runUntil([&] {
        for (ServiceCatalogScreen* candidate : view->findChildren<ServiceCatalogScreen*>())
            if (candidate->isVisible()) services = candidate;
        return services != nullptr && !services->shownServices().empty();
    }));
    DataListView* table = services->list();
    for (int turn = 0; turn < 3; ++turn) spinPending();
    // An item view gets its mouse events on the viewport, so the click goes there and not to the
    // view. The height comes from the place of the first row, which is known only after the layout
    // turns above.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      QPoint(120, table->visualRect(table->listModel()->index(0)).center().y()));
    QPushButton* remove = nullptr;
    // The screen is looked up again on each turn, as choosing a row may have replaced it. The
    // delete button turning enabled is the sign that the click did choose a service.
    ASSERT_TRUE(runUntil([&] {
        for (ServiceCatalogScreen* candidate : view->findChildren<ServiceCatalogScreen*>())
            if (candidate->isVisible()) services = candidate;
        remove = services->findChild<QPushButton*>(QStringLiteral("services_delete"));
        return remove != nullptr && remove->isEnabled();
    })) << "a chosen service may be deleted";
    QTest::mouseClick(remove, Qt::LeftButton);
    ASSERT_TRUE(runUntil([] { return shownDialog(QStringLiteral("deletionConfirmationDialog")) != nullptr; }));
    EXPECT_EQ(shownDialog(QStringLiteral("deletionConfirmationDialog"))->windowTitle(),
              QStringLiteral("Удалить услугу?"));
    QTest::mouseClick(
        shownDialog(QStringLiteral("deletionConfirmationDialog"))->findChild<QPushButton*>("deletionConfirm"),
        Qt::LeftButton);
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() == "Услуга удалена локально, синхронизация поставлена в очередь";
    })) << view->state().statusMessage();
    EXPECT_EQ(query(std::string("SELECT operation || '|' || revision FROM next_entity_cache WHERE entity_id='") +
                    kGearService + "'"),
              "delete|3");
    EXPECT_EQ(query("SELECT operation || '|' || revision FROM next_outbox_events WHERE entity_type='services'"),
              "delete|3");
}

// Without the parts edit and delete rights every stock action is refused
// under its title before any dialog, and nothing is written.
TEST_F(StockActionsWindowTest, WithoutThePartsRightsEveryActionIsRefusedUnderItsTitle) {
    // Sections are granted with access only, without any right to edit or delete. This has to be
    // set before signIn for the account to come with it.
    permissions = R"({"__complete":true,"rental":{"access":true},"parts":{"access":true},)"
                  R"("services":{"access":true}})";
    ASSERT_NO_FATAL_FAILURE(signIn());
    // The shell's own timers write elsewhere in the file meanwhile.
    const std::string stock =
        "SELECT entity_type || '|' || entity_id || '|' || revision FROM next_entity_cache WHERE "
        "entity_type IN ('parts', 'business_operations') ORDER BY entity_id";
    // The state to compare is the revisions of the parts and operations plus the number of outbox
    // events, so a queued event would show even if no card changed.
    const std::string before = query(stock) + "\n" + query("SELECT count(*) FROM next_outbox_events");
    const PartStockRecord chain = loadedPart(kChainPart);
    // One row per action: a name for the failure message, the call that starts it, and the title
    // and error it has to be refused with.
    struct Row {
        const char* what;
        std::function<void()> start;
        std::string shown;
    };
    const std::vector<Row> table{
        {"receipt", [&] { static_cast<void>(startStockReceipt(actions(), context(), chain)); },
         "title=Остаток не изменён error=У аккаунта нет права редактировать складские запчасти."},
        {"write-off", [&] { static_cast<void>(startPartWriteOff(actions(), context(), chain)); },
         "title=Запчасть не списана error=У аккаунта нет права редактировать складские запчасти."},
        {"move", [&] { static_cast<void>(startPartTransfer(actions(), context(), chain)); },
         "title=Товар не перемещён error=Перемещение между точками доступно только администратору с правом "
         "редактирования запчастей."},
        {"deletion", [&] { static_cast<void>(deletePartWithConfirmation(actions(), context(), chain)); },
         "title=Запчасть не удалена error=У пользователя нет права «Удаление» в разделе «Запчасти». Для уменьшения "
         "остатка используйте действие «Списать»."},
        {"card edit",
         [&] {
             selectPartForEditing(*actions(), chain);
             static_cast<void>(savePartCard(actions()));
         },
         "title=Запчасть не сохранена error=У аккаунта нет права редактировать карточки запчастей."},
    };
    // The log is cleared before each start, so that the refusal found belongs to this row, and the
    // windows are closed after it, so that the next row does not meet them.
    for (const Row& row : table) {
        log.clear();
        row.start();
        ASSERT_TRUE(runUntil([this] { return !shownError().empty(); })) << row.what;
        EXPECT_NE(shownError().find(row.shown), std::string::npos) << row.what << ": " << shownError();
        EXPECT_EQ(shownDialog(QStringLiteral("part-transfer-dialog")), nullptr) << row.what;
        EXPECT_EQ(shownDialog(QStringLiteral("part-writeoff-dialog")), nullptr) << row.what;
        closeShownWindows();
    }
    EXPECT_EQ(query(stock) + "\n" + query("SELECT count(*) FROM next_outbox_events"), before);
}

// On the legacy backend the card and a write-off are pending rows of
// parts_cache with their legacy operations: a new card a "table.create"
// under a negative id, the write-off of it a change of that create.
TEST_F(StockActionsWindowTest, OnTheLegacyBackendTheCardAndItsWriteOffArePendingRows) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    // Switched only after signing in, so the sign-in itself runs as in the other tests and just
    // the actions below see the legacy backend.
    view->state().backend = BackendKind::legacy;
    ShellStockActions& stock = *actions();
    // With no part selected in the editor, the save makes a new card instead of changing one.
    resetPartEditor(stock);
    stock.partEditor().name = "Тормозные колодки";
    stock.partEditor().article = "BR-5";
    stock.partEditor().quantity = "4";
    stock.partEditor().sellingPrice = "650";
    for (const RentalPoint& point : view->state().pointScope().points)
        if (point.name == "Центр") stock.partEditor().selectedPoint = point;
    static_cast<void>(savePartCard(actions()));
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() == "Запчасть создана локально и поставлена в очередь";
    })) << view->state().statusMessage();
    // The query has no condition, so it also shows that the table holds this row alone. Here the
    // card carries its stock of 4 itself; on the other backend it would go with 0 and a separate
    // receipt.
    EXPECT_EQ(query("SELECT (id < 0) || '|' || name || '|' || quantity || '|' || local_state FROM parts_cache"),
              "1|Тормозные колодки|4|pending_create");
    EXPECT_EQ(query("SELECT operation_type || '|' || table_name || '|' || json_extract(payload_json,'$.name') FROM "
                    "outbox_operations"),
              "table.create|parts|Тормозные колодки");
    EXPECT_EQ(query("SELECT count(*) FROM next_entity_cache WHERE entity_type IN ('parts', 'business_operations') "
                    "AND json_extract(payload_json,'$.name') = 'Тормозные колодки'"),
              "0")
        << "nothing of it reaches the next store";

    // The record is built from the row just written, so it has the negative id, the local
    // reference and the pending state by which the write-off must recognise the card.
    const PartStockRecord pads = partStockRecordFromRow(Json::parse(
        query("SELECT json_object('id', id, 'name', name, 'sku', sku, 'category', category, 'point_id', point_id, "
              "'point_name', point_name, 'quantity', quantity, 'purchase_price', purchase_price, 'selling_price', "
              "selling_price, 'local_ref', local_ref, 'local_state', local_state) FROM "
              "parts_cache")));
    static_cast<void>(startPartWriteOff(actions(), context(), pads));
    ASSERT_TRUE(runUntil([] { return shownDialog(QStringLiteral("part-writeoff-dialog")) != nullptr; }));
    QDialog* dialog = shownDialog(QStringLiteral("part-writeoff-dialog"));
    // Only the description is typed. The quantity of 1 and the reason «Брак», both seen in the
    // status below, are what the dialog starts with.
    keys(dialog->findChild<QPlainTextEdit*>(QStringLiteral("part-writeoff-description")), QStringLiteral("трещина"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("part-writeoff-submit")), Qt::LeftButton);
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() == "Списано 1 шт. \"Тормозные колодки\". Причина: Брак. трещина";
    })) << view->state().statusMessage();
    // 4 less 1 leaves 3, and the row is still waiting to be created.
    EXPECT_EQ(query("SELECT quantity || '|' || local_state FROM parts_cache"), "3|pending_create");
    // Again without a condition: there is still one operation in the queue, the creation, now with
    // quantity 3.
    EXPECT_EQ(query("SELECT operation_type || '|' || json_extract(payload_json,'$.quantity') FROM outbox_operations"),
              "table.create|3")
        << "the write-off of a card never sent changes its queued creation";
}

// Stock that is not there: a write-off of a part at 0 opens no dialog, a
// move when every part is at 0 offers no dialog.
TEST_F(StockActionsWindowTest, WithoutStockNoDialogOpens) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    // Only this copy is set to 0 while the loaded list keeps the real stock, so the refusal
    // follows from the record handed to the action. It is a plain status message and not an error
    // window.
    PartStockRecord empty = loadedPart(kTubePart);
    empty.quantity = 0;
    static_cast<void>(startPartWriteOff(actions(), context(), empty));
    ASSERT_TRUE(runUntil([this] { return view->state().statusMessage() == "У запчасти нет остатка для списания."; }));
    EXPECT_EQ(shownDialog(QStringLiteral("part-writeoff-dialog")), nullptr);
    // Here no part is handed over and the dialog would offer the loaded ones, so the list itself
    // is emptied of stock.
    for (PartStockRecord& part : view->state().lists.workspace.parts) part.quantity = 0;
    log.clear();
    static_cast<void>(startPartTransfer(actions(), context(), std::nullopt));
    ASSERT_TRUE(runUntil([this] { return !shownError().empty(); }));
    EXPECT_NE(shownError().find("title=Операция недоступна error=Нет доступных складских карточек для этой операции."),
              std::string::npos)
        << shownError();
    EXPECT_EQ(shownDialog(QStringLiteral("part-transfer-dialog")), nullptr);
    closeShownWindows();
    // A receipt in the same situation opens its dialog.
    static_cast<void>(startStockReceipt(actions(), context(), std::nullopt));
    // A receipt adds stock, so parts at 0 are no obstacle to it.
    EXPECT_TRUE(runUntil([] { return shownDialog(QStringLiteral("part-transfer-dialog")) != nullptr; }));
}

// A search hit of a part: found in the lists while it is there, its card
// opened from the search; gone once it is deleted.
TEST_F(StockActionsWindowTest, AFoundPartOpensItsCardUntilItIsDeleted) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    const PartStockRecord chain = loadedPart(kChainPart);
    // The whole record is compared, so the hit has to give the same part as the loaded list, with
    // every field that equality covers.
    EXPECT_EQ(findFoundPart(view->runtime(), FoundRecord{"part", "next", kChainPart, Json::object()}), chain);
    EXPECT_FALSE(findFoundPart(view->runtime(), FoundRecord{"part", "next", "", Json::object()}))
        << "an empty record id finds nothing";
    // The hit's id is a text in both cases: the part's reference for "next" and its local number
    // written out for "legacy".
    EXPECT_EQ(findFoundPart(view->runtime(), FoundRecord{"part", "legacy", std::to_string(chain.id), Json::object()}),
              chain)
        << "an older hit names the part by its local id";
    // The search opens the card through a hook of the runtime. It is checked first, because
    // calling an empty std::function throws.
    ASSERT_TRUE(view->runtime().foundPartEditor);
    static_cast<void>(view->runtime().foundPartEditor(FoundRecord{"part", "next", kChainPart, Json::object()}));
    ASSERT_TRUE(runUntil([this] { return shownActionDialog() != nullptr; }));
    EXPECT_EQ(shownActionDialog()->windowTitle(), QStringLiteral("Редактирование запчасти"));
    EXPECT_EQ(actions()->partEditor().name, "Цепь KMC X11");
    closeShownWindows();

    CatalogCardRepository cards(actions()->operations());
    // Deletes through the repository, without the confirmation and without the shell action that
    // would also update the loaded list. The part is therefore taken out of the list by hand
    // below; left there, it would still be found.
    deleteCatalogEntityOnNext(cards, kChainPart, "parts");
    std::vector<PartStockRecord>& loaded = view->state().lists.workspace.parts;
    loaded.erase(std::remove_if(loaded.begin(), loaded.end(),
                                [](const PartStockRecord& part) {
                                    return part.local_ref == std::optional<std::string>(kChainPart);
                                }),
                 loaded.end());
    EXPECT_FALSE(findFoundPart(view->runtime(), FoundRecord{"part", "next", kChainPart, Json::object()}))
        << "a part deleted here is found neither in the lists nor in the cache";
}

// The part categories of the organisation's catalogue engine, applied as the
// catalogue refresh does; the owner edits them from the part card.
class PartCategoryCatalogWindowTest : public StockActionsWindowTest {
protected:
    // The role is set in the constructor, which runs before SetUp and well before signIn.
    PartCategoryCatalogWindowTest() { role = "owner"; }
    // The base runs first because it makes the view whose runtime is changed here. The engine is
    // then given the test signer's keyring, so that documents signed by that signer are accepted,
    // and the first category list is published before any test fetches it.
    void SetUp() override {
        StockActionsWindowTest::SetUp();
        view->runtime().catalogEngine.loadKeyring = [this]() -> std::optional<PinnedRuleKeyring> {
            return signer.keyring();
        };
        routes.publish(categoryListDocument("part_category", categoryListStart("prt")));
    }
    void TearDown() override {
        StockActionsWindowTest::TearDown();
        // The category list in force is the process's: the next test starts without it.
        catalogGlobals().partCategories.clear();
        catalogGlobals().partCategoriesFromCatalog = false;
    }

    // The order of these two matters: members are made in the order they are declared, and the
    // routes are built with the signer and the base fixture's server.
    CatalogSigner signer;
    FakeCatalogEngineRoutes routes{server, signer};
};

// The category list's editors' table (category_list_edits.h) from the part
// card: the categories the card is filled with are the published list, and
// «Без категории» after it.
TEST_F(PartCategoryCatalogWindowTest, EachEditedEntryOfTheCategoryListIsReadBackByThePartCard) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    AppShellState& shell = view->state();
    // The fetch is run to its end on the test's own clock, so the list is there before the card is
    // opened.
    const CatalogDelivery delivery =
        settleOnClock(clock, view->runtime().catalogEngine.fetchWithCachedFallback("part_category"));
    ASSERT_EQ(delivery.document.kind, "part_category");
    applyCatalogUpdate(shell.workspace, shell.workspaceHooks, delivery.document);
    // Without this check the card could be showing categories from another source and the
    // comparisons below would say nothing about the published list.
    ASSERT_TRUE(catalogGlobals().partCategoriesFromCatalog);
    static_cast<void>(openNewPartCard(actions(), context()));
    ASSERT_TRUE(runUntil([this] { return newestInEditor<SparePartEditor>(QString()); }));
    // The edits themselves are shared with other editors of such lists. This test gives them the
    // starting list, a way to wait, the button that opens the editor, the document now published,
    // and the choices the part card offers.
    runCategoryListEdits(
        categoryListStart("prt"), [this](const std::function<bool()>& done) { return runUntil(done); },
        [this] {
            QTest::mouseClick(newestInEditor<QPushButton>(QStringLiteral("part-categories-edit-list")), Qt::LeftButton);
        },
        [this] { return routes.current("part_category"); },
        [this] {
            // «Без категории» is added by the card and is not in the published list, so it is
            // dropped before the two are compared. It is dropped only from the last place:
            // anywhere else it stays and makes the comparison fail.
            std::vector<std::string> offered = partCategoryChoices(view->runtime());
            if (!offered.empty() && offered.back() == "Без категории") offered.pop_back();
            return offered;
        });
}

}  // namespace
}  // namespace nurv::testing
