// The parts section in the signed-in window against the fake server: opened
// from the sidebar, searched and sorted (the choices stored per user in
// app_meta), a receipt of 3 from a row's menu staged, pushed and confirmed;
// the movement history from the server and from its saved copy; and the
// supplier document import with a preset file, previewed, corrected and
// applied, its uploads checked byte for byte and its stage folder gone.

#include "core/text/money.h"
#include "core/text/money_format.h"
#include "stock/screens/history/stock_movement_history_window.h"
#include "stock/screens/import/stock_import_preview_dialog.h"
#include "stock/screens/list/parts_list_screen.h"
#include "ui/fields/category_menu.h"
#include "ui/fields/select_menu_overlay.h"
#include "ui/fields/select_menu_panel.h"
#include "ui/kit/data_list_model.h"
#include "ui/kit/data_list_view.h"
#include "ui/kit/windows_table_header.h"

#include "stock_screens_fixture.h"
#include "support/screenshot_path.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>
#include <fstream>

#include <sys/stat.h>

namespace nurv::testing {
namespace {

// Takes the place of the file dialog: the coroutine finishes with the given document without
// waiting for a person. The parameter is taken by value so that the coroutine frame owns its copy;
// the callers pass a temporary, which a reference could outlive if the coroutine were resumed
// later.
QCoro::Task<std::optional<ChosenGaleonDocument>> presetDocument(std::optional<ChosenGaleonDocument> document) {
    co_return document;
}

// The digest is turned into hex text so that a mismatch prints two short strings instead of raw
// file contents.
std::string sha256Of(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

// Drives the real window by object names. The helpers look widgets up at the moment of use and
// store no pointers, because the frame can replace the section's widgets between two steps.
// Helpers that contain ASSERT checks leave only themselves on failure, so the tests wrap most
// calls in ASSERT_NO_FATAL_FAILURE to stop there too.
class PartsSectionWindowTest : public StockScreensFixture {
protected:
    // Finds a visible widget by object name in any open window, or gives nullptr. The type cannot
    // be deduced from the argument and falls back to QWidget, which is enough when only presence
    // matters.
    template <typename T = QWidget>
    static T* shown(const QString& name) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            // findChild looks at descendants only, so a dialog that is itself a top-level window
            // has to be compared separately.
            if (auto* found = qobject_cast<T*>(top); found != nullptr && top->objectName() == name) return found;
            // Just the first match inside a window is examined: if that one is hidden, the search
            // moves on to the next top-level window.
            if (auto* found = top->findChild<T*>(name); found != nullptr && found->isVisible()) return found;
        }
        return nullptr;
    }
    void clickShown(const QString& name) {
        QWidget* widget = nullptr;
        // The widget is looked up again on each turn of the wait, so the pointer used for the
        // click is the one from the turn that succeeded. Waiting for the enabled state as well
        // matters because a click on a disabled button does nothing and the test would fail much
        // later, in a less telling place.
        ASSERT_TRUE(runUntil([&] {
            widget = shown(name);
            return widget != nullptr && widget->isEnabled();
        })) << name.toStdString()
            << " | " << view->state().statusMessage();
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }
    // Gives nullptr while no list is visible, for instance while the section is being rebuilt, so
    // the waits test the pointer before they read the list.
    PartsListView* partsList() { return shown<PartsListView>(QStringLiteral("parts_list_screen")); }
    void openPartsSection() {
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv3-nav-grp_shop")));
        QAbstractButton* tab = nullptr;
        // The assignment inside the condition keeps the tab found by the last turn of the wait for
        // the steps below.
        ASSERT_TRUE(runUntil([&] { return (tab = shown<QAbstractButton>(QStringLiteral("nurv3-screen-parts"))); }));
        EXPECT_EQ(tab->text(), QStringLiteral("Запчасти"));
        // The tab is pressed from the keyboard: Qt buttons react to Space when they have the
        // focus, so this also covers opening the section without a mouse.
        tab->setFocus();
        QTest::keyClick(tab, Qt::Key_Space);
        // Both conditions are needed, the section chosen in the state and the list visible on
        // screen; a test that went on after the first alone could find no list.
        ASSERT_TRUE(runUntil([this] { return view->state().selectedSection == AppSection::parts && partsList(); }));
    }
    void clickHeader(const QString& title) {
        auto* header = shown(QStringLiteral("parts_table_header"));
        ASSERT_NE(header, nullptr);
        // The header is found by its visible title, so the argument must equal the column's text
        // exactly. The function returns right after the click, since the labels gathered for this
        // loop may not outlive a header rebuilt by the sort.
        for (QLabel* label : header->findChildren<QLabel*>(QStringLiteral("windows_table_header_title"))) {
            if (label->text() != title) continue;
            QWidget* cell = label->parentWidget();
            // The click goes to the cell that holds the label, near its left edge and at half its
            // height, because the label covers only part of the cell.
            QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(4, cell->height() / 2));
            spinPending();
            return;
        }
        // ADD_FAILURE marks the test as failed but does not stop it, unlike the ASSERT on the
        // header itself.
        ADD_FAILURE() << "no header " << title.toStdString();
    }
    void chooseRowMenu(DataListView* rows, int index, const QString& id) {
        // visualRect gives viewport coordinates, and the click is sent to the viewport too. Only
        // the vertical position selects the row; 60 pixels from the left is just a point inside
        // it.
        const QPoint at(60, rows->visualRect(rows->listModel()->index(index)).center().y());
        QTest::mouseClick(rows->viewport(), Qt::RightButton, {}, at);
        QMenu* menu = nullptr;
        ASSERT_TRUE(runUntil([&] {
            // An open context menu is a top-level window of its own and not a child of the list,
            // so it is searched for among the application's windows. Visibility is checked because
            // a closed menu can linger there until it is deleted.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* open = qobject_cast<QMenu*>(top);
                    open != nullptr && open->objectName() == QStringLiteral("row-context-menu") && open->isVisible())
                    menu = open;
            return menu != nullptr;
        }));
        // The name is built from the action's id, so "receive" is looked up as
        // "context-action-receive", independent of the translated caption.
        auto* action = menu->findChild<QAction*>(QStringLiteral("context-action-") + id);
        ASSERT_NE(action, nullptr) << id.toStdString();
        // Triggering the action directly runs its handler but does not dismiss the menu as a mouse
        // click would, hence the explicit close.
        action->trigger();
        menu->close();
    }
    // Returns copies of the matching requests in the order the server recorded them. The path is
    // compared without the query string, which is kept in the request's target.
    std::vector<RecordedRequest> requestsTo(const std::string& path) {
        std::vector<RecordedRequest> found;
        for (const RecordedRequest& request : server.requests())
            if (request.path == path) found.push_back(request);
        return found;
    }
    // The names keep the order in which the parts were sent, so a comparison with a list checks
    // the order as well as the presence.
    static std::vector<std::string> partNames(const RecordedRequest& request) {
        std::vector<std::string> names;
        for (const MultipartPart& part : request.multipartParts()) names.push_back(part.name);
        return names;
    }
    static std::string field(const RecordedRequest& request, const std::string& name) {
        for (const MultipartPart& part : request.multipartParts())
            if (part.name == name) return part.data.toStdString();
        // A marker instead of an empty string lets a missing field be told from one that was sent
        // empty.
        return "<none>";
    }
};

TEST_F(PartsSectionWindowTest, SearchSortAndAReceiptOfThreeFromARowConfirmedByTheServer) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openPartsSection());
    // The frame may build the section anew, so the list is looked up each time.
    ASSERT_TRUE(runUntil([&] { return partsList() && partsList()->visibleParts().size() == 2; }));
    // The summary is plain text made for staff, so this pins the wording as well as the count; the
    // same label later reads "1 из 2" once the search narrows the list.
    EXPECT_EQ(shown<QLabel>(QStringLiteral("parts_summary"))->text(), QStringLiteral("позиций 2 · мало 0"));
    EXPECT_NE(shown(QStringLiteral("parts_import")), nullptr) << "an administrator with the parts rights imports";
    saveShots(QStringLiteral("parts_list"));

    auto* search = shown<QLineEdit>(QStringLiteral("parts_search"));
    ASSERT_NE(search, nullptr);
    search->setFocus();
    keys(search, QStringLiteral("цеп"));
    // No Enter is pressed: typing alone has to filter the list, and the wait allows for the filter
    // being applied later than the last key.
    ASSERT_TRUE(runUntil([&] { return partsList() && partsList()->visibleParts().size() == 1; }));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("parts_summary"))->text(), QStringLiteral("позиций 1 из 2 · мало 0"));
    // The percent sign stands for the user's id, which the test does not need to know.
    EXPECT_EQ(query("SELECT value FROM app_meta WHERE key LIKE 'ui.user.%.parts.search'"), "цеп");

    // The first click on a column makes it the sort key in descending order, the second on the
    // same column turns the direction round. The list is fetched anew after each click because the
    // old pointer may be gone.
    ASSERT_NO_FATAL_FAILURE(clickHeader(QStringLiteral("Остаток")));
    ASSERT_NE(partsList(), nullptr);
    EXPECT_EQ(partsList()->state().sortKey, "quantity");
    EXPECT_FALSE(partsList()->state().sortAscending);
    ASSERT_NO_FATAL_FAILURE(clickHeader(QStringLiteral("Остаток")));
    ASSERT_NE(partsList(), nullptr);
    EXPECT_TRUE(partsList()->state().sortAscending);
    // The expression cuts the user's prefix from each key: in 'ui.user.7.parts.sort.key' the text
    // '.parts.' begins at position 10, so substr from 11 leaves 'parts.sort.key'. The inner query
    // sorts by key to give the joined string a steady order. The category and hide_zero choices
    // are stored as well, though the test never touched them.
    EXPECT_EQ(query("SELECT group_concat(substr(key, instr(key, '.parts.') + 1) || '=' || value, ';') FROM (SELECT "
                    "key, value FROM app_meta WHERE key LIKE 'ui.user.%.parts.%' ORDER BY key)"),
              "parts.category=;parts.hide_zero=false;parts.search=цеп;parts.sort.asc=true;parts.sort.key=quantity");

    // The receive entry is disabled while the section is busy, so the menu must not be opened
    // before the sorting and its storing have settled.
    ASSERT_TRUE(runUntil([this] { return !view->state().busy && partsList() != nullptr; }));
    auto* rows = partsList()->list();
    ASSERT_EQ(rows->listModel()->rowCount(), 1);
    ASSERT_NO_FATAL_FAILURE(chooseRowMenu(rows, 0, QStringLiteral("receive")));
    ASSERT_TRUE(runUntil([] { return shownDialog(QStringLiteral("part-transfer-dialog")) != nullptr; }));
    QDialog* dialog = shownDialog(QStringLiteral("part-transfer-dialog"));
    // The picker already names the part of the clicked row with its article and point, which shows
    // that the row and not some default reached the dialog.
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("warehouse-part-picker"))->text(),
              QStringLiteral("Цепь KMC X11 · X11-118 · Центр"));
    // The quantity replaces the one the dialog opened with, and the receipt is submitted with the
    // other fields as they were prefilled.
    replaceText(dialog->findChild<QLineEdit*>(QStringLiteral("warehouse-part-quantity")), QStringLiteral("3"));
    auto* submit = dialog->findChild<QPushButton*>(QStringLiteral("warehouse-part-submit"));
    EXPECT_EQ(submit->text(), QStringLiteral("Внести"));
    QTest::mouseClick(submit, Qt::LeftButton);

    // The part starts at 5, so a receipt of 3 must end at 8. Waiting for this text and not for the
    // dialog to close makes sure that the server's answer has arrived, not just the local change.
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() == "Сервер подтвердил остаток «Цепь KMC X11»: 8 шт.";
    })) << view->state().statusMessage();
    // The cached record must carry the new total and the kind of change that led to it; both are
    // read from the JSON payload in one string, so a single comparison covers them.
    EXPECT_EQ(query(std::string("SELECT json_extract(payload_json,'$.qty') || '|' || "
                                "json_extract(payload_json,'$._stock_change.kind') FROM next_entity_cache WHERE "
                                "entity_id='") +
                    kChainPart + "'"),
              "8|stock_receipt");
    bool pushed = false;
    // The pushed event carries the amount received, 3, and not the resulting balance of 8. value()
    // with a default keeps events of other kinds, which may lack the field, from throwing.
    for (const Json& event : pushedEvents())
        if (event["payload"].value("kind", "") == "stock_receipt")
            pushed = event["payload"]["lines"][0].value("quantity", 0) == 3;
    EXPECT_TRUE(pushed);
    // The search typed earlier is still in force, so the refreshed list again holds the one part.
    ASSERT_TRUE(runUntil([&] { return partsList() && partsList()->visibleParts().size() == 1; }));
    EXPECT_EQ(partsList()->visibleParts()[0].quantity, 8);
}

TEST_F(PartsSectionWindowTest, TheHistoryFromTheServerThenFromItsSavedCopy) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    // One movement adds 2 and one takes 1 away, and the second has no reason field, so the totals,
    // the signs and the missing reason are all covered by two records. The times come from the
    // test clock.
    const Json items = Json::array({Json{{"id", "m1"},
                                         {"part_name", "Цепь KMC X11"},
                                         {"sku", "X11-118"},
                                         {"point_name", "Центр"},
                                         {"employee_name", "Волкова Ирина"},
                                         {"operation", "receipt"},
                                         {"reason", "Поступление товара"},
                                         {"occurred_at", clock.now().toIso8601()},
                                         {"quantity_before", 5},
                                         {"quantity_after", 7},
                                         {"delta", 2}},
                                    Json{{"id", "m2"},
                                         {"part_name", "Камера 26\""},
                                         {"sku", "TB-26"},
                                         {"point_name", "Набережная"},
                                         {"employee_name", "Петров Олег"},
                                         {"operation", "shop_sale"},
                                         {"occurred_at", clock.now().toIso8601()},
                                         {"quantity_before", 3},
                                         {"quantity_after", 2},
                                         {"delta", -1}}});
    server.route("GET", "/api/stock/movements", FakeResponse::json(200, Json{{"items", items}}));
    ASSERT_NO_FATAL_FAILURE(openPartsSection());
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("parts_history")));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("stock-movement-history")) != nullptr; }))
        << view->state().statusMessage();
    auto* window = shown<StockMovementHistoryWindow>(QStringLiteral("stock-movement-history"));
    EXPECT_EQ(window->shownRecords().size(), 2u);
    // Both operations are counted, but the written-off total takes in only the negative delta: the
    // receipt of 2 leaves it at 1.
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("stock-history-summary"))->text(),
              QStringLiteral("Найдено операций: 2 · списано: 1 шт."));
    EXPECT_EQ(view->state().statusMessage(), "История движения запчастей загружена с сервера");
    ASSERT_EQ(requestsTo("/api/stock/movements").size(), 1u);
    // The lookup ignored the query, so the limit is checked here on the full target.
    EXPECT_EQ(requestsTo("/api/stock/movements")[0].target, "/api/stock/movements?limit=1500");
    // rfind with position 0 can match only at the very start, so a result of 0 means that the
    // header begins with this prefix; the token after it is not compared.
    EXPECT_EQ(requestsTo("/api/stock/movements")[0].header("authorization").rfind("Bearer ", 0), 0u);
    // The second row's menu copies its movement: a sale without reason, six lines.
    ASSERT_NO_FATAL_FAILURE(chooseRowMenu(window->list(), 1, QStringLiteral("copy")));
    // Six lines are joined by five line breaks. The clipboard is polled because the copy may not
    // be finished when the menu closes.
    ASSERT_TRUE(runUntil([] { return QApplication::clipboard()->text().count(QLatin1Char('\n')) == 5; }))
        << QApplication::clipboard()->text().toStdString();
    EXPECT_TRUE(QApplication::clipboard()->text().endsWith(QStringLiteral("Продажа\nНабережная · Петров Олег")))
        << QApplication::clipboard()->text().toStdString();
    // The screenshots are made from separate windows fed with the same JSON through the program's
    // own parser, so the window under test is left alone.
    StockMovementHistoryView served;
    for (const Json& item : items) served.records.push_back(stockMovementRecordFromJson(item));
    dialogShots(QStringLiteral("stock_movement_history"),
                [&] { return new StockMovementHistoryWindow(served, clock); });
    // Pending events are run so that this window is gone before the same name is waited for again;
    // otherwise the next wait could find the old window at once.
    window->findChild<QPushButton*>(QStringLiteral("stock-history-close"))->click();
    spinPending();

    // Replacing the route makes the same request fail. The history saved by the successful load
    // above is what the second opening has to fall back on, so the order of the two halves
    // matters.
    server.route("GET", "/api/stock/movements", FakeResponse::json(503, Json{{"detail", "down"}}));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("parts_history")));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("stock-movement-history")) != nullptr; }))
        << view->state().statusMessage();
    window = shown<StockMovementHistoryWindow>(QStringLiteral("stock-movement-history"));
    EXPECT_EQ(view->state().statusMessage(), "Сервер недоступен — показана сохранённая история склада");
    // Only the start of the banner is compared, because the date and time follow it.
    EXPECT_TRUE(window->findChild<QLabel*>(QStringLiteral("stock-history-banner"))
                    ->text()
                    .startsWith(QStringLiteral("Сервер недоступен. Показана сохранённая история на ")));
    EXPECT_EQ(window->shownRecords().size(), 2u);
    // The same records now serve as the saved view: the flag and the time of saving are set by
    // hand for the second set of screenshots.
    served.savedCopy = true;
    served.savedAt = clock.now().toLocal();
    dialogShots(QStringLiteral("stock_movement_history_saved"),
                [&] { return new StockMovementHistoryWindow(served, clock); });
    window->findChild<QPushButton*>(QStringLiteral("stock-history-close"))->click();
}

// Without a saved copy the window does not open: the top bar's notice tells
// the person why, in Russian, and the log keeps the failure's own text.
TEST_F(PartsSectionWindowTest, TheHistoryWithoutAServerOrASavedCopyIsToldOnTheNotice) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    // The failing answer is in place from the first request, so no earlier load can have left a
    // saved copy.
    server.route("GET", "/api/stock/movements", FakeResponse::json(503, Json{{"detail", "down"}}));
    ASSERT_NO_FATAL_FAILURE(openPartsSection());
    // Lines written during sign-in are dropped, so the entry looked for at the end must come from
    // this attempt.
    log.clear();
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("parts_history")));
    const std::string head = "Не удалось загрузить историю склада: ";
    ASSERT_TRUE(runUntil([&] { return view->state().statusMessage().rfind(head, 0) == 0; }))
        << view->state().statusMessage();
    // A window opened slightly later than the status message would be missed by an immediate
    // check, so pending events are run before its absence is asserted.
    spinPending();
    EXPECT_EQ(shown(QStringLiteral("stock-movement-history")), nullptr);
    const auto* notice = view->findChild<QLabel*>(QStringLiteral("nurv3-status-notice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text().toStdString(), view->state().statusMessage());
    // The reason has to follow the fixed beginning: a notice with the beginning alone, or with a
    // stray character or two after it, fails here.
    EXPECT_GT(notice->text().toStdString().size(), head.size() + 2) << notice->text().toStdString();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
        return line.rfind("stock_movements:fetch_failed ", 0) == 0;
    })) << ::testing::PrintToString(log);
}

// An apply whose answer is lost is told as unconfirmed, never «не проведён»;
// the same document sent again is told as loaded before, the stock not
// added to twice.
TEST_F(PartsSectionWindowTest, ASupplierDocumentWhoseAnswerIsLostIsToldUnconfirmedAndItsRepeatAsLoadedBefore) {
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("nakladnaya.csv")).toStdString();
    {
        // The inner block closes the stream, so the whole text is on disk before the import reads
        // it; binary mode keeps the bytes exactly as written.
        std::ofstream out(path, std::ios::binary);
        out << "код;наименование;категория;количество;цена\nX11-118;Цепь KMC X11;Трансмиссия;2;1500\n";
    }
    // The path is captured by value and the hook can be called repeatedly, which this test relies
    // on: the same document is chosen twice.
    partsHooks.import->chooseDocument = [path](QPointer<QWidget>) {
        return presetDocument(ChosenGaleonDocument{"Накладная 18.csv", path});
    };
    // The stage is placed inside the test's own temporary directory, so its contents can be
    // inspected and vanish with the test. The hooks are set before sign-in, ahead of any import.
    partsHooks.import->stagePlace.temporaryFolder = folder.filePath(QStringLiteral("tmp")).toStdString();
    partsHooks.import->stagePlace.clock = &clock;
    const Json preview = {{"preview_hash", "ph-2"},
                          {"document", {{"filename", "Накладная 18.csv"}, {"number", "18"}, {"date", "28.12.2026"}}},
                          {"point_name", "Центр"},
                          {"price_column", "Цена со скидкой"},
                          {"lines",
                           {{{"line_id", std::string(64, 'c')},
                             {"product_code", "X11-118"},
                             {"name", "Цепь KMC X11"},
                             {"category", "Трансмиссия"},
                             {"quantity", 2},
                             {"discounted_unit_price", 1500},
                             {"action", "increment"},
                             {"quantity_before", 5}}}}};
    server.route("POST", "/api/stock/galeon-imports/preview", FakeResponse::json(200, preview));
    // The connection is dropped instead of answered, so the client cannot know whether the server
    // carried out the apply.
    server.route("POST", "/api/stock/galeon-imports/apply", FakeResponse::reset());
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openPartsSection());

    // One full pass from the toolbar button to the closed notice, returning the notice's title and
    // body. It reports missing windows with EXPECT and an empty pair, because ASSERT cannot be
    // used in a function that returns a value.
    const auto importOnce = [this]() -> std::pair<std::string, std::string> {
        const auto done = [this] { return shown(QStringLiteral("galeon-import-notice")) != nullptr; };
        clickShown(QStringLiteral("parts_import"));
        clickShown(QStringLiteral("galeon-point-choose"));
        EXPECT_TRUE(runUntil([] { return shown(QStringLiteral("stock-import-preview")) != nullptr; }));
        auto* dialog = shown<StockImportPreviewDialog>(QStringLiteral("stock-import-preview"));
        if (dialog == nullptr) return {};
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("stock-import-apply")), Qt::LeftButton);
        EXPECT_TRUE(runUntil(done)) << view->state().statusMessage();
        auto* notice = shown<QDialog>(QStringLiteral("galeon-import-notice"));
        if (notice == nullptr) return {};
        // The texts are copied before the close button is clicked, since the labels may be deleted
        // with the notice.
        const std::pair<std::string, std::string> told{
            notice->windowTitle().toStdString(),
            notice->findChild<QLabel*>(QStringLiteral("galeon-import-notice-body"))->text().toStdString()};
        notice->findChild<QPushButton*>(QStringLiteral("galeon-import-notice-close"))->click();
        // The notice must be gone before the next pass, or that pass would take the old one for
        // its own.
        EXPECT_TRUE(runUntil([] { return shown(QStringLiteral("galeon-import-notice")) == nullptr; }));
        return told;
    };
    const auto [lostTitle, lostBody] = importOnce();
    EXPECT_EQ(lostTitle, "Проведение документа не подтверждено");
    EXPECT_EQ(lostBody.find("не проведён"), std::string::npos) << lostBody;
    EXPECT_NE(lostBody.find("Загрузите этот же документ ещё раз"), std::string::npos) << lostBody;

    // The second attempt gets an ordinary 200 answer whose status says duplicate. The figures fit
    // the single line: 2 pieces at 1500 make 3000.
    server.route("POST", "/api/stock/galeon-imports/apply",
                 FakeResponse::json(200, Json{{"status", "duplicate"},
                                              {"summary",
                                               {{"positions", 1},
                                                {"total_quantity", 2},
                                                {"total_discounted_cost", 3000},
                                                {"create_count", 0},
                                                {"update_count", 1}}}}));
    const auto [repeatTitle, repeatBody] = importOnce();
    EXPECT_EQ(repeatTitle, "Документ уже был загружен");
    // Two requests show that the repeat was really sent, and that the answer about the duplicate
    // came from the server and not from a guess on the client.
    EXPECT_EQ(requestsTo("/api/stock/galeon-imports/apply").size(), 2u);
}

TEST_F(PartsSectionWindowTest, ASupplierDocumentIsPreviewedCorrectedAndAppliedWithItsOwnBytes) {
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("nakladnaya.csv")).toStdString();
    {
        std::ofstream out(path, std::ios::binary);
        out << "код;наименование;категория;количество;цена\nX11-118;Цепь KMC X11;Трансмиссия;2;1500\n"
               "BR-05;Колодки Shimano B05S;Тормоза;5;390,50\n";
    }
    // The expected bytes are read back from the file itself, so the later comparison is with what
    // lay on disk and not with the literals above.
    std::ifstream in(path, std::ios::binary);
    const QByteArray fileBytes = QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
    // The chosen name holds quotes and a line break, which would break the header of a multipart
    // part if sent as they are. The name expected in the uploads is the same one without these
    // characters.
    partsHooks.import->chooseDocument = [path](QPointer<QWidget>) {
        return presetDocument(ChosenGaleonDocument{"Накладная \"17\"\r\n.csv", path});
    };
    partsHooks.import->stagePlace.temporaryFolder = folder.filePath(QStringLiteral("tmp")).toStdString();
    partsHooks.import->stagePlace.clock = &clock;
    // Each line gets its own id, and the decisions sent on apply must return them with the right
    // line.
    const std::string lineA(64, 'a'), lineB(64, 'b');
    // The two lines differ on purpose: the first tops up a part with 5 in stock and has a numeric
    // price, the second creates a part with an empty category and gives its price as text with a
    // decimal comma.
    const Json preview = {{"preview_hash", "ph-1"},
                          {"document", {{"filename", "Накладная 17.csv"}, {"number", "17"}, {"date", "28.12.2026"}}},
                          {"point_name", "Центр"},
                          {"price_column", "Цена со скидкой"},
                          {"lines",
                           {{{"line_id", lineA},
                             {"product_code", "X11-118"},
                             {"name", "Цепь KMC X11"},
                             {"category", "Трансмиссия"},
                             {"quantity", 2},
                             {"discounted_unit_price", 1500},
                             {"action", "increment"},
                             {"quantity_before", 5}},
                            {{"line_id", lineB},
                             {"product_code", "BR-05"},
                             {"name", "Колодки Shimano B05S"},
                             {"category", ""},
                             {"quantity", 5},
                             {"discounted_unit_price", "390,50"},
                             {"action", "create"},
                             {"quantity_before", 0}}}}};
    server.route("POST", "/api/stock/galeon-imports/preview", FakeResponse::json(200, preview));
    // The server's summary of 9 pieces matches the corrected quantities, 4 and 5, and not the 2
    // and 5 of the preview.
    server.route("POST", "/api/stock/galeon-imports/apply",
                 FakeResponse::json(200, Json{{"status", "applied"},
                                              {"summary",
                                               {{"positions", 2},
                                                {"total_quantity", 9},
                                                {"total_discounted_cost", 7562},
                                                {"create_count", 1},
                                                {"update_count", 1}}}}));
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openPartsSection());

    // The point dialog in both modes, closed without a choice.
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        // Several rounds of events let the new colours reach the widgets before a screenshot is
        // taken.
        for (int turn = 0; turn < 3; ++turn) spinPending();
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("parts_import")));
        ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("galeon-point-dialog")) != nullptr; }));
        auto* dialog = shown<QDialog>(QStringLiteral("galeon-point-dialog"));
        EXPECT_EQ(dialog->findChild<QComboBox*>(QStringLiteral("galeon-point-choice"))->currentText(),
                  QStringLiteral("Центр"));
        for (int turn = 0; turn < 3; ++turn) spinPending();
        EXPECT_TRUE(saveScreenshot(*dialog, QStringLiteral("galeon_point_dialog") +
                                                (dark ? QStringLiteral("_dark") : QStringLiteral("_light"))));
        dialog->findChild<QPushButton*>(QStringLiteral("galeon-point-cancel"))->click();
        // The dialog must have gone before the next round opens another with the same name.
        ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("galeon-point-dialog")) == nullptr; }));
    }
    setAppDarkMode(false);
    for (int turn = 0; turn < 3; ++turn) spinPending();
    // Cancelling at the point dialog, done twice above, must leave the server without any upload.
    EXPECT_TRUE(requestsTo("/api/stock/galeon-imports/preview").empty());

    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("parts_import")));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("galeon-point-choose")));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("stock-import-preview")) != nullptr; }))
        << view->state().statusMessage();
    // The preview changes nothing in the stock, and the status has to say so before the person
    // decides.
    EXPECT_EQ(view->state().statusMessage(), "Документ Галеона проверен. Остатки пока не изменены.");
    auto* dialog = shown<StockImportPreviewDialog>(QStringLiteral("stock-import-preview"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("stock-import-document"))->text(),
              QStringLiteral("Центр · Накладная 17.csv · № 17 · 28.12.2026"));
    // The server sent an empty category for this line, and the field shows the placeholder in its
    // place; the same words later go into the decisions.
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("stock-import-category-1"))->text(),
              QStringLiteral("Без категории"));
    // The line's category button opens the category menu under the field;
    // the chosen name goes into the field.
    auto* category = dialog->findChild<QLineEdit*>(QStringLiteral("stock-import-category-1"));
    QTest::mouseClick(dialog->findChild<QToolButton*>(QStringLiteral("stock-import-category-menu-1")), Qt::LeftButton);
    ASSERT_TRUE(selectMenuIsOpen());
    SelectMenuPanel* menu = nullptr;
    // A menu that is closing can still be a child of the window, so the panel that is not closing
    // is the one to use.
    for (SelectMenuPanel* panel : dialog->window()->findChildren<SelectMenuPanel*>())
        if (!panel->closing()) menu = panel;
    ASSERT_NE(menu, nullptr);
    EXPECT_GE(menu->width(), kCategoryMenuWidth);
    QStringList offered;
    // The prefix picks out the menu's options and passes over any other button in the panel.
    for (QAbstractButton* item : menu->findChildren<QAbstractButton*>())
        if (item->objectName().startsWith(QStringLiteral("select-menu-item-"))) offered.push_back(item->text());
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Колёса"), QStringLiteral("Трансмиссия")}));
    // The numbering of the options starts at 0, so this is the second one offered.
    QTest::mouseClick(menu->findChild<QAbstractButton*>(QStringLiteral("select-menu-item-1")), Qt::LeftButton);
    EXPECT_FALSE(selectMenuIsOpen());
    EXPECT_EQ(category->text(), QStringLiteral("Трансмиссия"));
    // The placeholder is typed back after the menu has been tried, so that the decisions for this
    // line carry it and not the category chosen above.
    replaceText(category, QStringLiteral("Без категории"));
    auto* quantity = dialog->findChild<QLineEdit*>(QStringLiteral("stock-import-quantity-0"));
    replaceText(quantity, QStringLiteral("4"));
    // The balance follows the typed quantity at once: 5 in stock and 4 to come make 9, where the
    // document's own 2 would have given 7.
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("stock-import-balance-0"))->text(), QStringLiteral("5 → 9"));
    auto* apply = dialog->findChild<QPushButton*>(QStringLiteral("stock-import-apply"));
    EXPECT_TRUE(apply->isEnabled());
    const GaleonImportPreview rated = parseGaleonImportPreview(preview);
    // The screenshots use a fresh dialog with its own size and categories, so the corrections
    // typed into the open one are not disturbed.
    dialogShots(QStringLiteral("stock_import_preview"), [&] {
        auto* made = new StockImportPreviewDialog(rated, "Центр", {"Трансмиссия", "Тормоза", "Без категории"});
        made->resize(1280, 640);
        return made;
    });
    QTest::mouseClick(apply, Qt::LeftButton);
    // The text after the condition is built only if the wait fails; it then lists the requests
    // made so far and tells whether the preview is still open, which shows where the import
    // stopped.
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("galeon-import-notice")) != nullptr; }))
        << view->state().statusMessage() << " | " <<
        [this] {
            std::string paths;
            for (const RecordedRequest& r : server.requests()) paths += r.method + " " + r.path + "; ";
            return paths;
        }()
        << " dialog " << (shown(QStringLiteral("stock-import-preview")) != nullptr);
    EXPECT_EQ(view->state().statusMessage().rfind("Документ проведён: 2 поз., 9 шт.", 0), 0u)
        << view->state().statusMessage();
    auto* notice = shown<QDialog>(QStringLiteral("galeon-import-notice"));
    const std::string body =
        notice->findChild<QLabel*>(QStringLiteral("galeon-import-notice-body"))->text().toStdString();
    // The body is cut before the amount, so that this comparison does not depend on how money is
    // written; the amount is checked separately with the program's own formatter.
    EXPECT_EQ(body.substr(0, body.find("\nЗакупочная")),
              "Точка: Центр\nПозиций: 2\nКоличество: 9 шт.\nНовых карточек: 1\nПополнено существующих: 1");
    // The total is the one the server sent, 7562 rubles or 756200 kopecks. It is not worked out
    // from the lines, which with the corrected quantity would give 4 × 1500 + 5 × 390.5 = 7952.5.
    EXPECT_NE(body.find("\nЗакупочная сумма со скидкой: " + formatRublesExact(Money::fromKopecks(756200))),
              std::string::npos)
        << body;
    notice->findChild<QPushButton*>(QStringLiteral("galeon-import-notice-close"))->click();

    const std::vector<RecordedRequest> previews = requestsTo("/api/stock/galeon-imports/preview");
    const std::vector<RecordedRequest> applies = requestsTo("/api/stock/galeon-imports/apply");
    // One upload for each step: the two cancelled rounds and the correcting of lines have added
    // none.
    ASSERT_EQ(previews.size(), 1u);
    ASSERT_EQ(applies.size(), 1u);
    EXPECT_EQ(partNames(previews[0]), (std::vector<std::string>{"point_id", "file"}));
    // The apply sends the file again beside the preview's hash and the decisions, so the server
    // gets everything it needs in this one request.
    EXPECT_EQ(partNames(applies[0]),
              (std::vector<std::string>{"point_id", "idempotency_key", "preview_hash", "decisions_json", "file"}));
    EXPECT_EQ(field(previews[0], "point_id"), kStockCenter);
    EXPECT_EQ(field(applies[0], "preview_hash"), "ph-1");
    // The key's text is not known to the test, so only its length is compared.
    EXPECT_EQ(field(applies[0], "idempotency_key").size(), 36u);
    // The whole text is compared, so the order of the fields counts too. It holds the corrected
    // quantity 4 beside the untouched 5, and the price given as "390,50" has become the number
    // 390.5.
    EXPECT_EQ(field(applies[0], "decisions_json"),
              "[{\"line_id\":\"" + lineA +
                  "\",\"include\":true,\"quantity\":4,\"category\":\"Трансмиссия\",\"name\":\"Цепь KMC X11\","
                  "\"discounted_unit_price\":1500.0},{\"line_id\":\"" +
                  lineB +
                  "\",\"include\":true,\"quantity\":5,\"category\":\"Без категории\",\"name\":\"Колодки Shimano "
                  "B05S\",\"discounted_unit_price\":390.5}]");
    // The same checks run on both uploads, since preview and apply must carry the identical file
    // under the identical name.
    for (const RecordedRequest* request : {&previews[0], &applies[0]}) {
        EXPECT_EQ(request->header("authorization").rfind("Bearer ", 0), 0u);
        EXPECT_EQ(request->header("connection"), "close");
        for (const MultipartPart& part : request->multipartParts()) {
            if (part.name != "file") continue;
            // Equal digests mean that nothing on the way, such as a conversion of line ends or
            // encoding, has changed the document.
            EXPECT_EQ(sha256Of(part.data), sha256Of(fileBytes));
            EXPECT_EQ(part.fileName, "Накладная 17.csv") << "quotes and line breaks are dropped from the name";
            EXPECT_EQ(part.contentType, "application/octet-stream");
        }
    }
    // The stage folder is gone; the imports folder stays for the next run.
    const std::filesystem::path imports = galeonImportsFolder(partsHooks.import->stagePlace);
    ASSERT_TRUE(std::filesystem::exists(imports));
    // The stage may be removed slightly after the notice appears, so its absence is waited for.
    // The existence check comes first because is_empty throws for a missing folder.
    EXPECT_TRUE(runUntil([&] { return std::filesystem::is_empty(imports); }));
}

}  // namespace
}  // namespace nurv::testing

namespace nurv::testing {
namespace {

// Closing the preview without applying posts nothing and deletes the
// stage; a document the server already posted answers as a duplicate; a
// name that is no Galeon export is refused before anything is staged.
TEST_F(PartsSectionWindowTest, ClosingThePreviewPostsNothingAndADuplicateIsToldApart) {
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("doc.csv")).toStdString();
    // The stream is a temporary destroyed at the end of this statement, which flushes and closes
    // the file before anything reads it.
    std::ofstream(path, std::ios::binary) << "X11-118;Цепь;Трансмиссия;1;100\n";
    // The hook and the test share this string, so a new name set between two runs is picked up at
    // the next choice without installing the hook again.
    auto name = std::make_shared<std::string>("doc.xlsm");
    partsHooks.import->chooseDocument = [path, name](QPointer<QWidget>) {
        return presetDocument(ChosenGaleonDocument{*name, path});
    };
    partsHooks.import->stagePlace.temporaryFolder = folder.filePath(QStringLiteral("tmp")).toStdString();
    partsHooks.import->stagePlace.clock = &clock;
    // The document details, the point name, the action and the earlier quantity are left out, so
    // the preview also has to open from a sparse answer.
    const Json preview = {{"preview_hash", "ph-2"},
                          {"lines",
                           {{{"line_id", std::string(64, 'c')},
                             {"product_code", "X11-118"},
                             {"name", "Цепь"},
                             {"category", "Трансмиссия"},
                             {"quantity", 1},
                             {"discounted_unit_price", 100}}}}};
    server.route("POST", "/api/stock/galeon-imports/preview", FakeResponse::json(200, preview));
    // The status is in capitals and comes without a summary; it must still be recognised as a
    // duplicate.
    server.route("POST", "/api/stock/galeon-imports/apply", FakeResponse::json(200, Json{{"status", "DUPLICATE"}}));
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openPartsSection());
    // This only works out where the folder would be; it is not created until a document is staged,
    // as the check after the refusal shows.
    const std::filesystem::path imports = galeonImportsFolder(partsHooks.import->stagePlace);
    const auto choosePointThen = [this] {
        clickShown(QStringLiteral("parts_import"));
        clickShown(QStringLiteral("galeon-point-choose"));
    };

    // An xlsm file: refused by its extension.
    ASSERT_NO_FATAL_FAILURE(choosePointThen());
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("galeon-import-notice")) != nullptr; }));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("galeon-dialog-title"))->text(),
              QStringLiteral("Неподдерживаемый документ"));
    shown<QPushButton>(QStringLiteral("galeon-import-notice-close"))->click();
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("galeon-import-notice")) == nullptr; }));
    EXPECT_FALSE(std::filesystem::exists(imports)) << "nothing staged";

    // The preview closed without applying.
    *name = "doc.CSV";
    // The extension is now in capitals, and the document is accepted all the same.
    ASSERT_NO_FATAL_FAILURE(choosePointThen());
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("stock-import-preview")) != nullptr; }));
    shown<QPushButton>(QStringLiteral("stock-import-close"))->click();
    // The folder must exist as well as be empty: that shows the document was staged and then
    // removed, whereas a missing folder would mean that nothing had been staged.
    ASSERT_TRUE(runUntil([&] { return std::filesystem::exists(imports) && std::filesystem::is_empty(imports); }));
    EXPECT_TRUE(requestsTo("/api/stock/galeon-imports/apply").empty());

    // Applied again: the server's duplicate.
    ASSERT_NO_FATAL_FAILURE(choosePointThen());
    // The earlier preview was closed without an apply, so the document can be chosen again and
    // goes through a new preview.
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("stock-import-preview")) != nullptr; }));
    clickShown(QStringLiteral("stock-import-apply"));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("galeon-import-notice")) != nullptr; }));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("galeon-dialog-title"))->text(),
              QStringLiteral("Документ уже был загружен"));
    EXPECT_EQ(
        view->state().statusMessage().rfind("Этот документ уже был проведён ранее. Повторного пополнения нет.", 0), 0u);
    shown<QPushButton>(QStringLiteral("galeon-import-notice-close"))->click();
    EXPECT_TRUE(runUntil([&] { return std::filesystem::is_empty(imports); }));
    // The preview closed earlier sent no apply, so the one recorded belongs to the last run.
    ASSERT_EQ(requestsTo("/api/stock/galeon-imports/apply").size(), 1u);
}

// A folder or a pipe chosen as the document: the notice speaks to staff and
// names no path; the file system's text goes to the debug log.
TEST_F(PartsSectionWindowTest, AFolderOrAPipeChosenAsTheDocumentIsRefusedInPlainWords) {
    QTemporaryDir folder;
    const std::string directory = folder.filePath(QStringLiteral("doc.csv")).toStdString();
    // The folder bears the name of a valid document, so it passes the check of the extension and
    // fails only when it is to be read as a file.
    std::filesystem::create_directory(directory);
    const std::string pipe = folder.filePath(QStringLiteral("pipe.csv")).toStdString();
    // Opening a pipe for reading normally blocks until somebody opens it for writing, and nobody
    // does here; an import that simply opened it could hang instead of showing the notice.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // The shared string lets the loop below point the one hook at the folder first and the pipe
    // second.
    auto path = std::make_shared<std::string>(directory);
    partsHooks.import->chooseDocument = [path](QPointer<QWidget>) {
        return presetDocument(ChosenGaleonDocument{"doc.csv", *path});
    };
    partsHooks.import->stagePlace.temporaryFolder = folder.filePath(QStringLiteral("tmp")).toStdString();
    partsHooks.import->stagePlace.clock = &clock;
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openPartsSection());
    for (const std::string& chosen : {directory, pipe}) {
        SCOPED_TRACE(chosen);
        *path = chosen;
        // Without this the pipe's turn could find the log line left by the folder's turn.
        log.clear();
        clickShown(QStringLiteral("parts_import"));
        clickShown(QStringLiteral("galeon-point-choose"));
        ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("galeon-import-notice")) != nullptr; }));
        EXPECT_EQ(shown<QLabel>(QStringLiteral("galeon-dialog-title"))->text(), QStringLiteral("Документ не прочитан"));
        // The full text is compared and is the same for both choices, so neither the path nor the
        // cause can slip into it.
        EXPECT_EQ(shown<QLabel>(QStringLiteral("galeon-import-notice-body"))->text(),
                  QStringLiteral("Не удалось прочитать выбранный файл. Выберите файл документа и повторите попытку."));
        const auto logged = std::find_if(log.begin(), log.end(), [](const std::string& line) {
            return line.rfind("galeon_import:stage_failed ", 0) == 0;
        });
        // The iterator is read in the next check, so a missing line has to stop the test here.
        ASSERT_NE(logged, log.end());
        EXPECT_NE(logged->find(chosen), std::string::npos) << *logged;
        shown<QPushButton>(QStringLiteral("galeon-import-notice-close"))->click();
        // The next turn waits for a notice of the same name, so this one must be gone first.
        ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("galeon-import-notice")) == nullptr; }));
    }
    // Both choices fail at the staging step, before anything is sent to the server.
    EXPECT_TRUE(requestsTo("/api/stock/galeon-imports/preview").empty());
}

}  // namespace
}  // namespace nurv::testing
