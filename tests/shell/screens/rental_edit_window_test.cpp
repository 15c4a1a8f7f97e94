// A rental edited after issue from the rentals list on the shell screen
// against the fake server: the cashier issues a cash rental of 600, opens
// its card from the row menu and picks "Изменить / продлить"; the editor
// opens once (a second edit of the same rental opens no second one) and
// the duration wheel lengthens the ride and raises the total; "Сохранить"
// asks for the surcharge and taking it closes the editor. Closing the card
// instead changes nothing. The work desk's "Прокат" and a rental the top
// bar's search suggests open the same card and edit, down to the staged
// correction and its push.

#include "new_rental_window_fixture.h"
#include "window_rebuild_sources.h"

#include "core/json/lenient_values.h"
#include "navigation/next_frame/main_window_frame.h"
#include "navigation/next_frame/shell_search_field.h"
#include "rentals/screens/edit/rental_edit_dialog.h"
#include "rentals/screens/workspace/shell_rental_changes.h"
#include "ui/controls/lines_text_field.h"
#include "ui/kit/data_list_view.h"
#include "ui/theme/app_colors.h"
#include "ui/ui_screenshots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>
#include "support/async_test.h"

namespace nurv::testing {
namespace {

class RentalEditWindowTest : public NewRentalWindowTest {
protected:
    void SetUp() override {
        NewRentalWindowTest::SetUp();
        rentalChangeFlows = shellRentalChangeFlows();
    }
    void TearDown() override {
        setAppDarkMode(false);
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) {
                dialog->reject();
            }
        }
        EXPECT_TRUE(runUntil([this] { return !view->state().busy; }));
        spinPending();
        desk.reset();
        NewRentalWindowTest::TearDown();
    }
    // Signed in, a cash rental issued ten minutes ago, its card's
    // "Изменить / продлить" until the editor shows.
    void openEditorOfAnIssuedRental() {
        signIn();
        ASSERT_NO_FATAL_FAILURE(issueCashRental());
        clock.advance(std::chrono::minutes(10));
        QAction* open = rowMenuAction(QStringLiteral("context-action-open"));
        ASSERT_NE(open, nullptr);
        pressWhenShown(QStringLiteral("rental-card-edit"));
        run(open);
        ASSERT_TRUE(runUntil([this] { return editDialog() != nullptr; }))
            << view->state().statusMessage() << shownWindows();
    }
    void issueCashRental() {
        click(rentalsScreen()->findChild<QWidget*>(QStringLiteral("rentals_new_rental")));
        ASSERT_TRUE(runUntil([this] { return form() != nullptr; })) << view->state().statusMessage();
        ASSERT_NO_FATAL_FAILURE(chooseClientBikeAndCash(form(), false));
        click(form()->findChild<QAbstractButton*>(QStringLiteral("new-rental-issue")));
        ASSERT_TRUE(runUntil([this] { return form() == nullptr; })) << view->state().statusMessage();
        ASSERT_TRUE(runUntil([this] {
            RentalsScreen* list = rentalsScreen();
            return list != nullptr && list->shownGroups().size() == 1;
        })) << view->state().statusMessage();
    }
    // The entry of the first row's menu, or null.
    QAction* rowMenuAction(const QString& name) {
        view->activateWindow();
        if (!nurv::testing::waitForWindowActive(view.get())) return nullptr;
        // Read after the wait: a workspace reload meanwhile rebuilds the list.
        RentalsScreen* list = nullptr;
        if (!runUntil([&] { return (list = rentalsScreen()) != nullptr && list->shownGroups().size() == 1; }))
            return nullptr;
        DataListView* table = list->list();
        const QPoint row(120, table->visualRect(table->listModel()->index(0)).center().y());
        QTest::mouseClick(table->viewport(), Qt::RightButton, {}, row);
        QMenu* menu = nullptr;
        runUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* shownMenu = qobject_cast<QMenu*>(top);
                if (shownMenu != nullptr && shownMenu->objectName() == QStringLiteral("row-context-menu") &&
                    shownMenu->isVisible())
                    menu = shownMenu;
            }
            return menu != nullptr;
        });
        if (menu == nullptr) return nullptr;
        return menu->findChild<QAction*>(name);
    }
    // The card's modal loop runs inside the menu's action: its button is
    // pressed from the event loop once the card shows.
    void pressWhenShown(const QString& name) {
        pressed = false;
        auto* timer = new QTimer(view.get());
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, name] {
            if (auto* button = shown<QAbstractButton>(name)) {
                timer->stop();
                timer->deleteLater();
                pressed = true;
                button->click();
            }
        });
        timer->start();
    }
    // Runs the row menu's entry the way a click does and closes the menu.
    static void run(QAction* action) {
        action->trigger();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(top); menu != nullptr && menu->isVisible()) menu->close();
    }
    bool pressed = false;
    // The ticks the shell's wheel tick was asked for.
    int wheelTicks = 0;
    static void notch(QWidget* target, int angleDeltaY) {
        for (QWidget* w = target; w != nullptr; w = w->parentWidget()) {
            const QPointF at(w->width() / 2.0, w->height() / 2.0);
            QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, angleDeltaY), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(w, &event);
            if (event.isAccepted()) return;
        }
    }
    static void screenshot(QWidget* dialog, const QString& name) {
        QImage image(dialog->size(), QImage::Format_ARGB32);
        dialog->render(&image);
        EXPECT_TRUE(image.save(screenshotPath(name)));
    }
    std::string one(const std::string& sql) {
        const std::vector<std::string> found = rows(sql);
        return found.size() == 1 ? found.front() : "<" + std::to_string(found.size()) + " rows>";
    }
    // The names and texts of what is shown, for a failure's message.
    static std::string shownWindows() {
        std::string text;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            text += " [" + top->objectName().toStdString();
            for (QLabel* label : top->findChildren<QLabel*>())
                if (label->isVisible() && !label->text().isEmpty()) text += " " + label->text().toStdString();
            text += "]";
        }
        return text;
    }
    RentalEditDialog* editDialog() { return shown<RentalEditDialog>(QStringLiteral("rental-edit-dialog")); }
    // The row menu's "Открыть прокат", then "Изменить / продлить" on the card:
    // the editor, or null.
    RentalEditDialog* openEditor() {
        QAction* open = rowMenuAction(QStringLiteral("context-action-open"));
        if (open == nullptr) return nullptr;
        pressWhenShown(QStringLiteral("rental-card-edit"));
        run(open);
        RentalEditDialog* dialog = nullptr;
        runUntil([&] { return (dialog = editDialog()) != nullptr; });
        return dialog;
    }
    // The rental's cached revision and its correction operations, for
    // comparing before and after.
    std::string rentalRevision() { return one("SELECT revision FROM next_entity_cache WHERE entity_type='rentals'"); }
    std::string corrections() {
        return one(
            "SELECT COUNT(*) FROM next_entity_cache WHERE entity_type='business_operations' AND "
            "json_extract(payload_json,'$.kind')='rental_admin_correction'");
    }
    // Presses `button` once the card shows over it and waits for the
    // editor the card's "Изменить / продлить" opens; null when none opens.
    RentalEditDialog* editorFrom(QAbstractButton* button) {
        if (button == nullptr) return nullptr;
        pressWhenShown(QStringLiteral("rental-card-edit"));
        button->click();
        RentalEditDialog* dialog = nullptr;
        runUntil([&] { return (dialog = editDialog()) != nullptr; });
        return dialog;
    }
    // An hour more on the wheel, the surcharge taken in cash and `reason`
    // confirmed; true once the correction is queued and the shell is idle.
    bool correctByAnHourMore(RentalEditDialog* dialog, const QString& reason) {
        auto* wheel = dialog->findChild<QWidget*>(QStringLiteral("rental-duration-wheel"));
        auto* save = dialog->findChild<QPushButton*>(QStringLiteral("rental-edit-save"));
        if (wheel == nullptr || save == nullptr) return false;
        notch(wheel, -120);
        notch(wheel, -120);
        if (!runUntil([&] { return save->isEnabled(); })) return false;
        click(save);
        QPushButton* cash = nullptr;
        if (!runUntil([&] { return (cash = shown<QPushButton>(QStringLiteral("rental-additional-cash"))) != nullptr; }))
            return false;
        click(cash);
        QDialog* prompt = nullptr;
        if (!runUntil([&] { return (prompt = shown<QDialog>(QStringLiteral("textEntryDialog"))) != nullptr; }))
            return false;
        auto* field = prompt->findChild<LinesTextField*>(QStringLiteral("textEntryField"));
        if (field == nullptr) return false;
        field->setText(reason);
        QTest::keyClick(field, Qt::Key_Return);
        if (!runUntil([this] { return view->state().statusMessage() == "Корректировка проката поставлена в очередь"; }))
            return false;
        const bool idle = runUntil([this] { return !view->state().busy; });
        spinPending();
        return idle;
    }
    // Every push is applied and its events kept, so that a case sees what
    // went out at once after an action.
    void applyAndKeepEveryPush() {
        server.route("POST", "/api/sync/push", [this](const RecordedRequest& request) {
            Json applied = Json::array();
            const Json body = request.json();
            for (const Json& event : body["events"]) {
                applied.push_back(event["id"]);
                pushedEvents.push_back(event);
            }
            return FakeResponse::json(200, Json{{"applied", applied}});
        });
    }
    std::vector<Json> pushedEvents;
    std::string unsentEvents() {
        return one("SELECT COUNT(*) FROM next_outbox_events WHERE status IN ('Pending', 'Sending')");
    }
    // The correction went out once, with no sync asked for, and nothing waits.
    bool sentAtOnce(const std::string& operationId) {
        return runUntil([&] { return correctionsPushed(pushedEvents, operationId) == 1 && unsentEvents() == "0"; });
    }
    static long long correctionsPushed(const std::vector<Json>& pushed, const std::string& operationId) {
        long long count = 0;
        for (const Json& event : pushed)
            if (jsonTextForm(event["payload"].value("kind", Json())) == "rental_admin_correction" &&
                event.dump().find(operationId) != std::string::npos)
                ++count;
        return count;
    }
    std::string correctionId() {
        return one(
            "SELECT entity_id FROM next_entity_cache WHERE entity_type='business_operations' AND "
            "json_extract(payload_json,'$.kind')='rental_admin_correction'");
    }
    // Types any text, Cyrillic included, as key presses.
    static void typeInto(QWidget* widget, const QString& text) {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    std::string runningState() {
        std::string text;
        for (const RentalRecord& row : view->state().lists.workspace.runningRentals)
            text += " [" + std::to_string(row.id) + " " + row.group_id.value_or("-") + " " + row.status + "]";
        for (std::size_t i = log.size() > 12 ? log.size() - 12 : 0; i < log.size(); ++i) text += "\n  " + log[i];
        return text;
    }
    std::string deskState() {
        if (!desk) return "no desk";
        return "overdue " + std::to_string(desk->model().overdueGroups.size()) + " soon " +
               std::to_string(desk->model().dueWithinHour.size()) + " groups " +
               std::to_string(desk->model().rentalGroups.size());
    }
    // The work desk the home section shows, built by the shell with its
    // handlers (the home frame waits for the report cache, which the fake
    // server does not serve); its "Прокат" button of the only rental group,
    // or null.
    QAbstractButton* deskRentalButton() {
        desk.reset(view->buildWorkDesk());
        desk->resize(1200, 640);
        desk->show();
        if (!nurv::testing::waitForWindowExposed(desk.get())) return nullptr;
        desk->activateWindow();
        if (!nurv::testing::waitForWindowActive(desk.get())) return nullptr;
        for (QPushButton* button : desk->findChildren<QPushButton*>())
            if (button->isVisible() && button->text() == QStringLiteral("Прокат")) return button;
        return nullptr;
    }
    std::unique_ptr<WorkDeskPanel> desk;
};

TEST_F(RentalEditWindowTest, TheCardOpensTheEditorWhoseWheelRaisesTheTotalOnce) {
    view->runtime().wheelTick = [this](int count) { wheelTicks += count; };
    ASSERT_NO_FATAL_FAILURE(openEditorOfAnIssuedRental());
    RentalEditDialog* dialog = editDialog();
    auto* footer = dialog->findChild<QLabel*>(QStringLiteral("rental-edit-footer-total"));
    ASSERT_NE(footer, nullptr);
    const QString before = footer->text();
    screenshot(dialog, QStringLiteral("rental_edit_dialog_light"));

    // A second edit of the same rental while the dialog is open shows the
    // card but opens no second dialog.
    QAction* again = rowMenuAction(QStringLiteral("context-action-open"));
    if (again != nullptr) {
        pressWhenShown(QStringLiteral("rental-card-edit"));
        run(again);
        ASSERT_TRUE(runUntil([this] { return pressed; })) << shownWindows();
        spinPending();
        int dialogs = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<RentalEditDialog*>(top) != nullptr && top->isVisible()) ++dialogs;
        EXPECT_EQ(dialogs, 1);
    }

    // Two notches forward lengthen the ride and raise the total.
    auto* wheel = dialog->findChild<QWidget*>(QStringLiteral("rental-duration-wheel"));
    ASSERT_NE(wheel, nullptr);
    notch(wheel, -120);
    notch(wheel, -120);
    ASSERT_TRUE(runUntil([&] { return footer->text() != before; })) << footer->text().toStdString();
    // Each step ticks on the shell's player.
    ASSERT_TRUE(runUntil([&] { return wheelTicks == 2; })) << wheelTicks;
    auto* save = dialog->findChild<QPushButton*>(QStringLiteral("rental-edit-save"));
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->isEnabled());
    // Nothing is stored before "Сохранить".
    EXPECT_EQ(one("SELECT COUNT(*) FROM next_entity_cache WHERE entity_type='business_operations' AND "
                  "json_extract(payload_json,'$.kind')='rental_admin_correction'"),
              "0");

    // "Сохранить" asks how the surcharge of 200 is taken; taking it closes
    // the editor and goes on to the correction's confirmation.
    click(save);
    QWidget* surcharge = nullptr;
    ASSERT_TRUE(runUntil([&] {
        return (surcharge = shown<QWidget>(QStringLiteral("additional-payment-dialog"))) != nullptr;
    })) << shownWindows();
    QPushButton* take = nullptr;
    for (QPushButton* button : surcharge->findChildren<QPushButton*>()) {
        const QString name = button->objectName();
        if (take == nullptr && name.startsWith(QStringLiteral("rental-additional-")) &&
            name != QStringLiteral("rental-additional-later") && name != QStringLiteral("rental-additional-back"))
            take = button;
    }
    ASSERT_NE(take, nullptr);
    EXPECT_TRUE(take->text().contains(QStringLiteral("200"))) << take->text().toStdString();
    screenshot(surcharge, QStringLiteral("additional_payment_dialog_light"));
    click(take);
    EXPECT_TRUE(runUntil([this] { return editDialog() == nullptr; })) << shownWindows();
    // The correction asks for its reason; declining it stores nothing.
    QDialog* reason = nullptr;
    ASSERT_TRUE(runUntil([&] { return (reason = shown<QDialog>(QStringLiteral("textEntryDialog"))) != nullptr; }))
        << shownWindows();
    reason->reject();
    EXPECT_TRUE(runUntil([this] { return !view->state().busy; }));
    spinPending();
    EXPECT_EQ(one("SELECT COUNT(*) FROM next_entity_cache WHERE entity_type='business_operations' AND "
                  "json_extract(payload_json,'$.kind')='rental_admin_correction'"),
              "0");
}

// A lengthened ride, not yet saved, stays in the open editor through
// everything that used to build the section anew.
TEST_F(RentalEditWindowTest, AnUnsavedChangeStaysInTheEditorThroughEveryRebuildSource) {
    ASSERT_NO_FATAL_FAILURE(openEditorOfAnIssuedRental());
    RentalEditDialog* dialog = editDialog();
    // The newest shown total (a redraw leaves the old one for deletion).
    const auto total = [&dialog]() -> QString {
        const QList<QLabel*> found = dialog->findChildren<QLabel*>(QStringLiteral("rental-edit-footer-total"));
        for (auto it = found.rbegin(); it != found.rend(); ++it)
            if (!(*it)->isHidden()) return (*it)->text();
        return QString();
    };
    const QString before = total();
    auto* wheel = dialog->findChild<QWidget*>(QStringLiteral("rental-duration-wheel"));
    ASSERT_NE(wheel, nullptr);
    notch(wheel, -120);
    notch(wheel, -120);
    ASSERT_TRUE(runUntil([&] { return total() != before; })) << total().toStdString();
    const QString lengthened = total();
    for (const WindowRebuildSource& rebuild :
         windowRebuildSources(*view, *host, [this](std::function<bool()> done) { return runUntil(done); })) {
        SCOPED_TRACE(rebuild.what);
        ASSERT_TRUE(rebuild.fire());
        ASSERT_EQ(editDialog(), dialog) << "the editor was closed";
        EXPECT_EQ(total().toStdString(), lengthened.toStdString());
    }
    EXPECT_EQ(one("SELECT COUNT(*) FROM next_entity_cache WHERE entity_type='business_operations' AND "
                  "json_extract(payload_json,'$.kind')='rental_admin_correction'"),
              "0");
}

TEST_F(RentalEditWindowTest, ClosingTheCardWithoutEditingChangesNothing) {
    signIn();
    ASSERT_NO_FATAL_FAILURE(issueCashRental());
    const std::vector<std::string> before = rows("SELECT id FROM next_outbox_events ORDER BY id");

    QAction* open = rowMenuAction(QStringLiteral("context-action-open"));
    ASSERT_NE(open, nullptr);
    pressWhenShown(QStringLiteral("rental-card-close"));
    run(open);
    ASSERT_TRUE(runUntil([this] { return pressed; })) << shownWindows();
    spinPending();
    EXPECT_EQ(editDialog(), nullptr);
    EXPECT_EQ(rows("SELECT id FROM next_outbox_events ORDER BY id"), before);
}

// The whole correction: an hour more on the wheel, the surcharge taken in
// cash, a reason confirmed; the correction is staged as one operation with
// the rental's next revision, sent at once, and a second edit of it that
// saves nothing stores and sends nothing more.
TEST_F(RentalEditWindowTest, AConfirmedCorrectionIsStagedOnceAndSentAtOnce) {
    signIn();
    applyAndKeepEveryPush();
    ASSERT_NO_FATAL_FAILURE(issueCashRental());
    clock.advance(std::chrono::minutes(10));
    const std::string revision = rentalRevision();
    ASSERT_NE(revision.front(), '<') << revision;

    // The editor and the surcharge question are drawn dark this time.
    setAppDarkMode(true);
    RentalEditDialog* dialog = openEditor();
    ASSERT_NE(dialog, nullptr) << view->state().statusMessage() << shownWindows();
    screenshot(dialog, QStringLiteral("rental_edit_dialog_dark"));
    auto* wheel = dialog->findChild<QWidget*>(QStringLiteral("rental-duration-wheel"));
    ASSERT_NE(wheel, nullptr);
    notch(wheel, -120);
    notch(wheel, -120);
    auto* save = dialog->findChild<QPushButton*>(QStringLiteral("rental-edit-save"));
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(runUntil([&] { return save->isEnabled(); }));
    click(save);
    QPushButton* cash = nullptr;
    ASSERT_TRUE(runUntil([&] {
        return (cash = shown<QPushButton>(QStringLiteral("rental-additional-cash"))) != nullptr;
    })) << shownWindows();
    screenshot(shown<QWidget>(QStringLiteral("additional-payment-dialog")),
               QStringLiteral("additional_payment_dialog_dark"));
    setAppDarkMode(false);
    click(cash);
    QDialog* reason = nullptr;
    ASSERT_TRUE(runUntil([&] { return (reason = shown<QDialog>(QStringLiteral("textEntryDialog"))) != nullptr; }))
        << shownWindows();
    auto* field = reason->findChild<LinesTextField*>(QStringLiteral("textEntryField"));
    ASSERT_NE(field, nullptr);
    field->setText(QStringLiteral("Клиент продлил прокат на час"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() == "Корректировка проката поставлена в очередь";
    })) << view->state().statusMessage()
        << shownWindows();
    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
    spinPending();

    EXPECT_EQ(corrections(), "1");
    EXPECT_EQ(one("SELECT json_extract(payload_json,'$.reason') FROM next_entity_cache WHERE "
                  "entity_type='business_operations' AND "
                  "json_extract(payload_json,'$.kind')='rental_admin_correction'"),
              "Клиент продлил прокат на час");
    EXPECT_EQ(rentalRevision(), std::to_string(std::stoll(revision) + 1));
    const std::string operationId = correctionId();
    ASSERT_TRUE(sentAtOnce(operationId)) << operationId;

    // A second edit that saves nothing stores and sends nothing more.
    if (RentalEditDialog* again = openEditor()) {
        again->reject();
        spinPending();
    }
    EXPECT_TRUE(runUntil([this] { return !view->state().busy; }));
    spinPending();
    EXPECT_EQ(corrections(), "1");
    std::vector<std::string> kinds;
    for (const Json& event : pushedEvents) kinds.push_back(jsonTextForm(event["payload"].value("kind", Json())));
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "rental_admin_correction"), 1) << ::testing::PrintToString(kinds);
    EXPECT_EQ(unsentEvents(), "0");
}

// The work desk lists the running rental as due within the hour; its
// "Прокат" shows the group's card over the desk, and "Изменить / продлить"
// goes on to the same correction as the row menu: staged once with the next
// revision, and sent at once.
TEST_F(RentalEditWindowTest, TheWorkDeskOpensTheCardWhoseEditStagesACorrectionSentAtOnce) {
    signIn();
    applyAndKeepEveryPush();
    ASSERT_NO_FATAL_FAILURE(issueCashRental());
    clock.advance(std::chrono::minutes(10));
    const std::string revision = rentalRevision();
    ASSERT_NE(revision.front(), '<') << revision;

    QAbstractButton* button = deskRentalButton();
    ASSERT_NE(button, nullptr) << view->state().statusMessage() << " " << deskState() << shownWindows();
    RentalEditDialog* dialog = editorFrom(button);
    ASSERT_NE(dialog, nullptr) << view->state().statusMessage() << shownWindows();
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("rental-edit-title"))
                    ->text()
                    .startsWith(QStringLiteral("Редактирование проката #")));
    ASSERT_TRUE(correctByAnHourMore(dialog, QStringLiteral("Продлили с рабочего стола")))
        << view->state().statusMessage() << shownWindows();

    EXPECT_EQ(corrections(), "1");
    EXPECT_EQ(one("SELECT json_extract(payload_json,'$.reason') FROM next_entity_cache WHERE "
                  "entity_type='business_operations' AND "
                  "json_extract(payload_json,'$.kind')='rental_admin_correction'"),
              "Продлили с рабочего стола");
    EXPECT_EQ(rentalRevision(), std::to_string(std::stoll(revision) + 1));
    const std::string operationId = correctionId();
    EXPECT_TRUE(sentAtOnce(operationId)) << operationId;
}

// A running rental suggested by the top bar's search: choosing it opens the
// rentals section with the group's card, whose edit is staged as one
// correction; closing the card instead stores nothing.
TEST_F(RentalEditWindowTest, ARentalFoundByTheTopBarSearchOpensItsCardAndEdit) {
    signIn();
    applyAndKeepEveryPush();
    ASSERT_NO_FATAL_FAILURE(issueCashRental());
    clock.advance(std::chrono::minutes(10));
    ASSERT_TRUE(runUntil([this] { return !view->state().lists.workspace.runningRentals.empty(); }));
    ASSERT_TRUE(runUntil([this] { return unsentEvents() == "0"; })) << unsentEvents();
    const std::string eventsBefore = one("SELECT COUNT(*) FROM next_outbox_events");
    static_cast<void>(openSection(&view->state(), AppSection::home));
    ASSERT_TRUE(runUntil([this] { return view->state().selectedSection == AppSection::home; }));

    // The suggestion row of the rental, after typing the bike's name.
    const auto suggestion = [this]() -> QWidget* {
        MainWindowFrame* frame = nullptr;
        TopBarSearchField* search = nullptr;
        if (!runUntil([&] {
                frame = view->workspaceFrame();
                return frame != nullptr && (search = frame->searchField()) != nullptr && search->isVisible();
            }))
            return nullptr;
        view->activateWindow();
        if (!nurv::testing::waitForWindowActive(view.get())) return nullptr;
        search->lineEdit()->clear();
        QTest::mouseClick(search->lineEdit(), Qt::LeftButton);
        typeInto(search->lineEdit(), QStringLiteral("stels"));
        QWidget* row = nullptr;
        runUntil([&] {
            row = nullptr;
            if (search->resultsPanel() == nullptr || !search->resultsPanel()->isVisible()) return false;
            for (QWidget* found : search->resultsPanel()->findChildren<QWidget*>())
                if (found->objectName().startsWith(QStringLiteral("nurv3-search-rental-")) && found->isVisible())
                    row = found;
            return row != nullptr;
        });
        return row;
    };

    // Closing the card leaves everything as it was.
    QWidget* row = suggestion();
    ASSERT_NE(row, nullptr) << view->state().statusMessage() << shownWindows();
    pressWhenShown(QStringLiteral("rental-card-close"));
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    ASSERT_TRUE(runUntil([this] { return pressed; })) << shownWindows();
    spinPending();
    EXPECT_EQ(editDialog(), nullptr);
    EXPECT_EQ(view->state().selectedSection, AppSection::rental);
    EXPECT_EQ(corrections(), "0");
    EXPECT_EQ(one("SELECT COUNT(*) FROM next_outbox_events"), eventsBefore);

    // "Изменить / продлить" goes on to the correction.
    row = suggestion();
    ASSERT_NE(row, nullptr) << view->state().statusMessage() << shownWindows();
    pressWhenShown(QStringLiteral("rental-card-edit"));
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    RentalEditDialog* dialog = nullptr;
    ASSERT_TRUE(runUntil([&] { return (dialog = editDialog()) != nullptr; }))
        << view->state().statusMessage() << " pressed " << pressed << " " << runningState() << shownWindows();
    ASSERT_TRUE(correctByAnHourMore(dialog, QStringLiteral("Клиент попросил ещё час")))
        << view->state().statusMessage() << shownWindows();
    EXPECT_EQ(corrections(), "1");
    EXPECT_TRUE(sentAtOnce(correctionId()));
}

}  // namespace
}  // namespace nurv::testing
