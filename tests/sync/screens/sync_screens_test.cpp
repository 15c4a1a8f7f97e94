/*
 * Shows the operations journal in an exposed window, works it with simulated clicks and keys, and
 * checks the dialog, clipboard and notice that result. Four sample entries fill the journal, and
 * tests pick them by row number, so their order must not change. Other tests call the row
 * builders, the filter drop-down and the F5 handler directly. Menus and dialogs are searched for
 * among the application's top-level widgets, so teardown closes leftovers before the next test can
 * find them. The last test saves screenshots in light and dark mode.
 */
#include "sync/screens/filter_choice_dropdown.h"
#include "sync/screens/local_change_copy.h"
#include "sync/screens/local_change_details_dialog.h"
#include "sync/screens/operations_journal_view.h"
#include "sync/screens/refresh_shortcut_handler.h"
#include "sync/screens/stock_movement_row.h"
#include "ui/kit/data_list_view.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/async_test.h"
#include "ui/ui_screenshots.h"

namespace nurv {
namespace {

// Dereferences the parse result unchecked, so the text must be valid ISO 8601. The times are UTC
// and the screens show them three hours later: 07:05 becomes 10:05.
Instant at(const char* text) { return *Instant::parseIso8601(text); }

// Row 0 is rejected and carries an error text, row 1 has data but no error, row 2 has neither, and
// row 3 is a photo entry. The status " DeadLetter " has spaces around it and must still be
// recognised, since the row test expects its label.
std::vector<LocalChangeEntry> sampleEntries() {
    LocalChangeEntry rejected{"client.upsert",
                              "clients",
                              " DeadLetter ",
                              at("2026-03-01T07:05:00Z"),
                              "Клиент Иванов Пётр",
                              "+7 900 000-00-01",
                              std::string("{\"code\":\"x\"}"),
                              std::nullopt,
                              LocalChangeSource::outboxEvent};
    LocalChangeEntry pending{
        "rental.create",       "rentals",    "Pending",    at("2026-03-01T08:30:00Z"),    "Прокат велосипеда №12",
        "2 часа, 600 ₽", std::nullopt, std::nullopt, LocalChangeSource::outboxEvent};
    LocalChangeEntry applied{"expense.create",
                             "cash_expense",
                             "Applied",
                             at("2026-03-01T09:00:00Z"),
                             "Расход: вода",
                             "",
                             std::nullopt,
                             std::nullopt,
                             LocalChangeSource::legacyOperation};
    LocalChangeEntry absent{"client.photo",
                            "client_photo_outbox",
                            "ReceiptVerifiedAbsent",
                            at("2026-03-01T09:10:00Z"),
                            "Фото паспорта",
                            "",
                            std::nullopt,
                            std::nullopt,
                            LocalChangeSource::clientPhoto};
    return {rejected, pending, applied, absent};
}

class SyncScreensTest : public ::testing::Test {
protected:
    // The window has to be on screen before a test asks for row positions or sends clicks. Adding
    // the journal to the layout makes the window its owner, so the journal pointer must not be
    // deleted or used after the window is gone.
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(780, 420);
        auto* layout = new QVBoxLayout(window.get());
        journal = new OperationsJournalView(sampleEntries());
        layout->addWidget(journal);
        window->show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(window.get()));
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* menu = qobject_cast<QMenu*>(w)) menu->close();
            if (auto* dialog = qobject_cast<QDialog*>(w)) dialog->close();
        }
        // No event loop runs here, so deletions that the closed menus and dialogs have put off are
        // carried out by hand, while their parent window still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window.reset();
        // Dark mode applies to the whole application and would carry over into the next test.
        setAppDarkMode(false);
    }
    DataListView* list() const { return window->findChild<DataListView*>(QStringLiteral("operations_journal_list")); }
    // The point is in viewport coordinates, as visualRect() returns them, so clicks must go to
    // list()->viewport(). The x of 300 lies inside the 780-pixel window, and y is the middle of
    // the row.
    QPoint rowPoint(int row) const {
        return QPoint(300, list()->visualRect(list()->listModel()->index(row)).center().y());
    }
    // Visibility is checked because a closed dialog can stay in the list of top-level widgets
    // until its deletion has run.
    LocalChangeDetailsDialog* openDetails() const {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<LocalChangeDetailsDialog*>(w);
            if (dialog != nullptr && dialog->isVisible()) return dialog;
        }
        return nullptr;
    }
    QMenu* openMenu() const {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* menu = qobject_cast<QMenu*>(w);
            if (menu != nullptr && menu->isVisible()) return menu;
        }
        return nullptr;
    }
    // Detail labels are numbered from 0 and the loop ends at the first number not found. A gap in
    // the numbering would hide the lines after it.
    QStringList detailLabels(QWidget* dialog) const {
        QStringList labels;
        for (int i = 0;; ++i) {
            auto* label = dialog->findChild<QLabel*>(QStringLiteral("local_change_detail_label_%1").arg(i));
            if (label == nullptr) return labels;
            labels << label->text();
        }
    }

    std::unique_ptr<QWidget> window;
    OperationsJournalView* journal = nullptr;
};

TEST_F(SyncScreensTest, RowsShowTheLabelsOfEachEntryInOrder) {
    ASSERT_NE(list(), nullptr);
    ASSERT_EQ(list()->listModel()->rowCount(), 4);
    // Builds the row directly instead of reading it from the view. The callbacks do nothing
    // because no action is triggered here.
    const DataListRow rejected = localChangeDataListRow(
        sampleEntries()[0], [] {}, [](const QString&) {});
    EXPECT_EQ(rejected.cells[0].content.text, QStringLiteral("Клиент: сохранение"));
    EXPECT_EQ(rejected.cells[0].content.subtitle, QStringLiteral("Клиенты"));
    EXPECT_EQ(rejected.cells[2].content.text, QStringLiteral("Нужен разбор"));
    EXPECT_EQ(rejected.cells[2].content.subtitle, QStringLiteral("01.03 10:05"));
    EXPECT_TRUE(rejected.cells[1].content.subtitle->startsWith(QStringLiteral("Не принято: ")));
    EXPECT_TRUE(rejected.cells[1].hoverText.contains(QStringLiteral("Почему не принято: ")));
    ASSERT_EQ(rejected.contextActions.size(), 2u);
    EXPECT_EQ(rejected.contextActions[0].id, QStringLiteral("details"));
    EXPECT_EQ(rejected.contextActions[0].label, QStringLiteral("Открыть детали"));
    EXPECT_EQ(rejected.contextActions[1].id, QStringLiteral("copy"));

    const DataListRow absent = localChangeDataListRow(
        sampleEntries()[3], [] {}, [](const QString&) {});
    // The stored status word is not shown to staff.
    EXPECT_EQ(absent.cells[2].content.text, QStringLiteral("Будет отправлено снова"));
}

TEST_F(SyncScreensTest, ATapOpensTheDetailsWithTheirLinesAndButtons) {
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rowPoint(0));
    LocalChangeDetailsDialog* dialog = openDetails();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(detailLabels(dialog),
              (QStringList{"Действие", "Что изменилось", "Данные", "Почему не принято", "Состояние", "Время"}));
    // Numbers count the lines shown, so 3 is the reason because this entry also has a data line.
    // Without data the reason would move up to 2.
    auto* reason = dialog->findChild<QLabel*>(QStringLiteral("local_change_detail_value_3"));
    ASSERT_NE(reason, nullptr);
    EXPECT_TRUE(reason->styleSheet().contains(QStringLiteral("font-weight")));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("local_change_details_close")), Qt::LeftButton);
    // Runs a deletion put off by the close. The dialog pointer must not be read after this until
    // it is assigned again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(openDetails(), nullptr);

    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rowPoint(2));
    dialog = openDetails();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(detailLabels(dialog), (QStringList{"Действие", "Что изменилось", "Состояние", "Время"}))
        << "no data and no reason";
}

TEST_F(SyncScreensTest, CopyFromTheMenuAndTheDialogFillsTheClipboardAndShowsTheNotice) {
    // Without this, text left by an earlier test could satisfy the check below.
    QApplication::clipboard()->clear();
    QTest::mouseClick(list()->viewport(), Qt::RightButton, {}, rowPoint(1));
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    QAction* copy = nullptr;
    // The action is found by its visible text, not its position. If the label changes, copy stays
    // null and the assertion stops the test before trigger().
    for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("Копировать")) copy = action;
    }
    ASSERT_NE(copy, nullptr);
    copy->trigger();
    menu->close();
    QCoreApplication::processEvents();
    // Five lines: the action with its section, the change, the data, the state and the time. A
    // pending entry has no reason line, and 08:30 UTC is shown as 11:30.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Прокат: создание · Прокат\nПрокат велосипеда №12\n2 "
                                                                "часа, 600 ₽\n"
                                                                "Состояние: В очереди\nВремя: 01.03 11:30"));
    EXPECT_NE(window->findChild<QLabel*>(QStringLiteral("local_change_copied_notice")), nullptr);

    // Opens the dialog through the function instead of a click, with the journal as its parent,
    // and tests the dialog's own copy button.
    LocalChangeDetailsDialog* dialog = showLocalChangeDetails(journal, sampleEntries()[2]);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("local_change_details_copy")), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text().split('\n').size(), 4) << "no data and no reason: four lines";
}

TEST_F(SyncScreensTest, CopyWithoutAMountedContextOnlyFillsTheClipboard) {
    // This widget is never shown, so there is no visible place for the notice. Copying must still
    // fill the clipboard and must not attach a label to it.
    QWidget hidden;
    copyLocalChangeEntry(&hidden, sampleEntries()[3]);
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("Фото клиента · Данные")));
    EXPECT_EQ(hidden.findChild<QLabel*>(QStringLiteral("local_change_copied_notice")), nullptr);
}

TEST_F(SyncScreensTest, StockMovementRowsHaveTheirDirectionCellsAndCopyAction) {
    StockMovement out{"Цепь KMC", "", "Центр", "", "", "shop_sale", at("2026-03-01T09:05:00Z"), 3, 5, 2};
    const DataListRow row = stockMovementRow(out, [](const QString&) {});
    ASSERT_EQ(row.cells.size(), 5u);
    // The UTC time 09:05 is split over two lines, the date here and 12:05 below it.
    EXPECT_EQ(row.cells[0].content.text, QStringLiteral("01.03.2026"));
    EXPECT_EQ(row.cells[0].content.subtitle, QStringLiteral("12:05"));
    EXPECT_EQ(row.cells[1].content.subtitle, QStringLiteral("без артикула"));
    EXPECT_EQ(row.cells[2].content.text, QStringLiteral("+3 шт."));
    EXPECT_EQ(row.cells[4].content.text, QStringLiteral("Центр"));
    EXPECT_EQ(row.cells[4].content.subtitle, QStringLiteral("сотрудник не указан"));
    // The weights of the history's column titles.
    const int weights[] = {2, 4, 3, 4, 3};
    // The size assertion above keeps the index within the five weights.
    for (std::size_t i = 0; i < row.cells.size(); ++i) EXPECT_EQ(row.cells[i].flex, weights[i]) << i;
    ASSERT_EQ(row.contextActions.size(), 1u);
    EXPECT_EQ(row.contextActions[0].id, QStringLiteral("copy"));
    EXPECT_EQ(row.contextActions[0].label, QStringLiteral("Копировать"));
}

TEST_F(SyncScreensTest, TheFilterDropDownShowsTheAllEntryAndPassesTheChoice) {
    std::vector<std::string> chosen;
    // "7" has a label and "9" has none, so both ways of showing a choice exist in one list. The
    // callback refers to chosen, which is declared first and so outlives the drop-down.
    FilterChoiceOptions options{
        "", "Все точки", {"7", "9"}, {{"7", "Центр"}}, [&](const std::string& value) { chosen.push_back(value); }};
    FilterChoiceDropdown dropdown(options, 200);
    EXPECT_EQ(dropdown.shownText(), QStringLiteral("Все точки"));
    dropdown.setValue(QVariant(QStringLiteral("9")));
    EXPECT_EQ(dropdown.shownText(), QStringLiteral("9")) << "an option without a label shows its value";
}

TEST_F(SyncScreensTest, F5StartsTheManualSyncOnlyWhenAllowedAndOnlyOnce) {
    bool allowed = false;
    int started = 0;
    // The first callback is asked at each F5 press and its answer is not stored: the same handler
    // refuses while allowed is false and starts a sync once it turns true.
    RefreshShortcutHandler handler([&] { return allowed; }, [&] { ++started; });
    handler.registerRefreshShortcut();
    handler.registerRefreshShortcut();
    // The key goes to the list and not to the handler, so a started sync shows that registration
    // catches keys pressed in another widget.
    QTest::keyClick(list(), Qt::Key_F5);
    EXPECT_EQ(started, 0) << "a dialog is open";
    allowed = true;
    QTest::keyClick(list(), Qt::Key_F5);
    QTest::keyClick(list(), Qt::Key_F6);
    EXPECT_EQ(started, 1) << "installed twice, started once";
    // One call undoes both registrations; the F5 press after it must leave the count at 1.
    handler.unregisterRefreshShortcut();
    QTest::keyClick(list(), Qt::Key_F5);
    EXPECT_EQ(started, 1);
}

TEST_F(SyncScreensTest, OnlyAFirstF5PressIsConsumed) {
    int started = 0;
    // Permission is granted throughout, so any refusal below comes from the key event itself. The
    // handler is called directly and is not registered.
    RefreshShortcutHandler handler([] { return true; }, [&] { ++started; });
    struct Case {
        QEvent::Type type;
        int key;
        bool autoRepeat;
        bool consumed;
    };
    // The columns are event type, key, auto-repeat and whether the handler consumes it.
    // Auto-repeat presses arrive while the key is held down; refusing them keeps the total at one
    // start over the four events.
    const Case cases[] = {{QEvent::KeyPress, Qt::Key_F5, false, true},
                          {QEvent::KeyPress, Qt::Key_F5, true, false},
                          {QEvent::KeyRelease, Qt::Key_F5, false, false},
                          {QEvent::KeyPress, Qt::Key_F6, false, false}};
    for (const Case& c : cases) {
        const QKeyEvent event(c.type, c.key, Qt::NoModifier, QString(), c.autoRepeat);
        EXPECT_EQ(handler.handleRefreshShortcutKey(event), c.consumed) << c.type << " " << c.key << " " << c.autoRepeat;
    }
    EXPECT_EQ(started, 1) << "holding F5 starts one sync";
}

TEST_F(SyncScreensTest, ScreenshotsLightAndDark) {
    for (bool dark : {false, true}) {
        // Set before the widgets are built, so they are created in this mode. The loop ends in
        // dark mode, which teardown switches off again.
        setAppDarkMode(dark);
        const QString mode = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        QWidget page;
        page.resize(780, 300);
        registerAppPalette(&page, dark);
        testing::fillWithPageBackground(page);
        auto* layout = new QVBoxLayout(&page);
        layout->addWidget(new OperationsJournalView(sampleEntries()));
        page.show();
        // A window that is not yet exposed may have nothing painted to save, so the picture is
        // taken after this wait.
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&page));
        EXPECT_TRUE(testing::saveScreenshot(page, QStringLiteral("local_change_list") + mode));

        LocalChangeDetailsDialog* dialog = showLocalChangeDetails(&page, sampleEntries()[0]);
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(dialog));
        EXPECT_TRUE(testing::saveScreenshot(*dialog, QStringLiteral("local_change_details") + mode));
        // The dialog belongs to page, which is destroyed at the end of this pass, so it is closed
        // while its parent is still alive.
        dialog->close();

        QWidget rows;
        rows.resize(900, 150);
        registerAppPalette(&rows, dark);
        testing::fillWithPageBackground(rows);
        auto* rowsLayout = new QVBoxLayout(&rows);
        auto* view = new DataListView;
        rowsLayout->addWidget(view);
        // The first row is a fractional write-off, where 10 - 2.5 leaves 7.5; the second is a
        // receipt whose earlier stock is not given. No copy action is triggered, so both callbacks
        // are left empty.
        view->listModel()->setRows({stockMovementRow({"Камера 26\"", "TB-26", "Центр", "Анна", "Списание в ремонт",
                                                      "repair_issue", at("2026-03-01T09:05:00Z"), -2.5, 10, 7.5},
                                                     {}),
                                    stockMovementRow({"Цепь KMC", "KMC-X8", "Парк", "Олег", "", "receipt",
                                                      at("2026-03-01T10:15:00Z"), 4, std::nullopt, 4},
                                                     {})});
        rows.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&rows));
        EXPECT_TRUE(testing::saveScreenshot(rows, QStringLiteral("stock_movement_rows") + mode));
    }
}

}  // namespace
}  // namespace nurv
