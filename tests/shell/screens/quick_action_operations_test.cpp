// The quick actions menu's entries over the shell screen: what each entry
// starts (a dialog, a section, the API check or a notice for a part of the
// program that is not there yet), the busy guard around the API check and
// the database load, a partner's refusals, and Ctrl+K over the open menu.

#include "shell/screens/quick_action_operations.h"
#include "core/base/errors.h"
#include "core/database/ui_preference_store.h"
#include "navigation/next_frame/global_search_palette.h"
#include "navigation/next_frame/shell_search_field.h"
#include "settings/screens/knowledge_base_body.h"
#include "shell/screens/quick_actions_button.h"
#include "shell/state/workspace_reload.h"

#include "app_shell_view_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoroSignal>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>

#include <memory>
#include <set>
#include <string>
#include <vector>
#include "support/async_test.h"

namespace nurv::testing {
namespace {

class QuickActionOperationsTest : public AppShellViewTest {
protected:
    void SetUp() override {
        AppShellViewTest::SetUp();
        preferences = std::make_unique<UiPreferenceStore>(*database);
        view->runtime().session.preferences = preferences.get();
        server.route("GET", "/health", FakeResponse::json(200, Json{{"status", "ok"}, {"version", "7.1"}}));
    }
    void TearDown() override {
        closeDialogs();
        view->runtime().session.preferences = nullptr;
        AppShellViewTest::TearDown();
    }

    void signIn(const std::string& role) {
        showAndStart();
        AppShellState& shell = view->state();
        LoginRecord login;
        login.id = 5;
        login.login = "anna";
        login.fullName = "Анна";
        login.role = role;
        shell.applyChange([&] { shell.session.loginRecord = login; });
        ASSERT_TRUE(runUntil([&] { return !shell.busy; }));
    }
    void choose(const QString& value, QuickActionViews views = {}) {
        const QuickActionsMenuHandlers handlers =
            quickActionMenuHandlers(&view->runtime(), QPointer<QWidget>(view.get()), std::move(views));
        const std::optional<LoginRecord>& login = view->state().loginRecord();
        handleQuickActionsMenuChoice(login ? &*login : nullptr, view->state().backend, value, handlers);
        spinPending();
    }
    // The names of the dialogs on screen.
    static std::vector<std::string> shownDialogs() {
        std::vector<std::string> names;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(widget) != nullptr && widget->isVisible())
                names.push_back(widget->objectName().toStdString());
        return names;
    }
    static QDialog* shownDialog(const QString& name) {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == name && widget->isVisible()) return qobject_cast<QDialog*>(widget);
        return nullptr;
    }
    // Closes every dialog on screen; a form that asks before it closes
    // («Закрыть оформление проката?») is answered «Закрыть без сохранения»,
    // so that no road is left waiting for a form that never finishes.
    static void closeDialogs() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog != nullptr && dialog->isVisible())
                dialog->reject();
        spinPending();
        if (QDialog* question = shownDialog(QStringLiteral("confirmDiscardDialog")))
            if (auto* close = question->findChild<QPushButton*>(QStringLiteral("confirmDiscardClose"))) {
                close->click();
                spinPending();
            }
    }
    std::string status() const { return view->state().statusMessage(); }

    std::unique_ptr<UiPreferenceStore> preferences;
};

// Each entry of the menu and what it starts.
TEST_F(QuickActionOperationsTest, EachEntryStartsItsDialogSectionOrNotice) {
    signIn("admin");
    struct Case {
        const char* value;
        const char* dialog;  // the dialog shown, or nullptr
        const char* notice;  // the status notice posted, or nullptr
    };
    const std::vector<Case> cases = {
        {"tasks", "tasks_dialog_window", nullptr},
        {"journal", "operations_journal_dialog", nullptr},
        {"knowledge", "knowledge_base_dialog", nullptr},
        {"evening_report", nullptr, "«Вечерний отчёт» появится в следующих версиях программы."},
        {"sell_part", nullptr, "«Продажи» появится в следующих версиях программы."},
        {"take_advance", nullptr, "«Взять аванс» появится в следующих версиях программы."},
        {"withdrawals", nullptr, "«Заявки партнёров на выплату» появится в следующих версиях программы."},
    };
    for (const Case& c : cases) {
        view->state().applyChange([&] { view->state().postStatus("—"); });
        choose(QString::fromLatin1(c.value));
        ASSERT_TRUE(runUntil([&] { return !view->state().busy; })) << c.value;
        if (c.dialog != nullptr) {
            EXPECT_EQ(shownDialogs(), std::vector<std::string>{c.dialog}) << c.value;
        } else {
            EXPECT_TRUE(shownDialogs().empty()) << c.value;
        }
        EXPECT_EQ(status(), c.notice != nullptr ? std::string(c.notice) : std::string("—")) << c.value;
        closeDialogs();
    }

    // The tasks dialog lists the point's tasks from the shell and the
    // journal dialog holds its panel.
    choose(QStringLiteral("tasks"));
    QDialog* tasks = shownDialog(QStringLiteral("tasks_dialog_window"));
    ASSERT_NE(tasks, nullptr);
    EXPECT_NE(tasks->findChild<QWidget*>(QStringLiteral("tasks_empty")), nullptr);
    EXPECT_NE(tasks->findChild<QWidget*>(QStringLiteral("tasks_add")), nullptr) << "an administrator manages tasks";
    QTest::mouseClick(tasks->findChild<QPushButton*>(QStringLiteral("tasks_close")), Qt::LeftButton);
    spinPending();
    EXPECT_TRUE(shownDialogs().empty());

    // A section-bound action opens its section.
    choose(QStringLiteral("new_repair"));
    ASSERT_TRUE(runUntil([&] { return view->state().selectedSection == AppSection::repair; }));
    // «Новый прокат» opens its form over the rental section, once the tasks
    // dialog closed before it gave the window back; closed, the form asks
    // first and its road ends.
    choose(QStringLiteral("new_rental"));
    ASSERT_TRUE(runUntil([&] { return view->state().selectedSection == AppSection::rental; }));
    QDialog* form = nullptr;
    ASSERT_TRUE(runUntil([&] { return (form = shownDialog(QStringLiteral("new-rental-form"))) != nullptr; }));
    QPointer<QDialog> rentalForm(form);
    closeDialogs();
    ASSERT_TRUE(runUntil([&] { return rentalForm.isNull(); }));
    EXPECT_TRUE(shownDialogs().empty());
    // "Инкассация" is the cash section's, never a notice of a later version.
    view->state().applyChange([&] { view->state().postStatus("—"); });
    choose(QStringLiteral("encashment"));
    ASSERT_TRUE(runUntil([&] { return view->state().selectedSection == AppSection::cash; }));
    EXPECT_EQ(status(), "—");

    // The API check asks the server and shows its answer.
    const std::size_t before = server.requestCount("/health");
    choose(QStringLiteral("check_api"));
    ASSERT_TRUE(
        runUntil([&] { return view->state().apiStatus == ApiConnectionStatus::online && !view->state().busy; }));
    EXPECT_GT(server.requestCount("/health"), before);
    EXPECT_EQ(view->state().apiStatusText, "Сервер на связи · сборка 7.1");
}

// «Новый ремонт» with the repair editor installed: the editor opens over the
// repair section, never over the section the user was on; with an unsaved
// change elsewhere and «Отмена» on the leave question neither happens.
TEST_F(QuickActionOperationsTest, NewRepairOpensItsEditorOverTheRepairSectionOnlyOnceLeft) {
    signIn("admin");
    AppShellState& shell = view->state();
    shell.applyChange([&] { shell.selectedSection = AppSection::rental; });
    std::vector<AppSection> editorOpenedOver;
    view->runtime().repairEditorRoad = [&](std::optional<RepairRecord> repair) {
        EXPECT_FALSE(repair);
        editorOpenedOver.push_back(shell.selectedSection);
        return true;
    };
    bool mayLeave = false;
    int asked = 0;
    const int owner = 0;
    shell.leaveGuards.add(&owner, [&]() -> QCoro::Task<bool> {
        ++asked;
        co_return mayLeave;
    });
    choose(QStringLiteral("new_repair"));
    ASSERT_TRUE(runUntil([&] { return asked == 1; }));
    spinPending();
    EXPECT_EQ(shell.selectedSection, AppSection::rental);
    EXPECT_TRUE(editorOpenedOver.empty());

    mayLeave = true;
    choose(QStringLiteral("new_repair"));
    ASSERT_TRUE(runUntil([&] { return !editorOpenedOver.empty(); }));
    EXPECT_EQ(editorOpenedOver, std::vector<AppSection>{AppSection::repair});
    EXPECT_EQ(shell.selectedSection, AppSection::repair);
    shell.leaveGuards.remove(&owner);
    view->runtime().repairEditorRoad = nullptr;
}

// "Обновить экран" runs the local refresh as a guarded action and says so;
// a failing reload reaches the status line instead of getting lost.
// «База знаний» with the settings' body: a search typed as a person types,
// the article it finds and a related link.
TEST_F(QuickActionOperationsTest, KnowledgeBaseFindsAnArticleAndFollowsARelatedLink) {
    signIn("admin");
    QuickActionViews views;
    views.knowledgeBase = buildKnowledgeBaseBody;
    choose(QStringLiteral("knowledge"), views);
    QDialog* dialog = shownDialog(QStringLiteral("knowledge_base_dialog"));
    ASSERT_NE(dialog, nullptr);
    auto* search = dialog->findChild<QLineEdit*>(QStringLiteral("nurv_knowledge_search"));
    ASSERT_NE(search, nullptr);
    for (const QChar character : QStringLiteral("закрыть прокат")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(search, &press);
        spinPending();
    }
    EXPECT_EQ(search->text(), QStringLiteral("закрыть прокат"));
    auto* card = dialog->findChild<QPushButton*>(QStringLiteral("nurv_kb_return_rental"));
    ASSERT_NE(card, nullptr);
    QTest::mouseClick(card, Qt::LeftButton);
    spinPending();
    ASSERT_NE(dialog->findChild<QWidget*>(QStringLiteral("nurv_kb_article_return_rental")), nullptr);
    auto* link = dialog->findChild<QPushButton*>(QStringLiteral("nurv_kb_related_create_rental"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->text(), QStringLiteral("Как выдать прокат"));
    QTest::mouseClick(link, Qt::LeftButton);
    spinPending();
    EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("nurv_kb_article_create_rental")), nullptr);
    EXPECT_TRUE(search->text().isEmpty());
}

TEST_F(QuickActionOperationsTest, RefreshLocalReloadsUnderTheGuardAndSaysSo) {
    signIn("admin");
    AppShellState& shell = view->state();
    int passes = 0;
    bool fail = false;
    shell.reloadSteps.refreshUsersLazily = [&passes, &fail]() -> QCoro::Task<void> {
        ++passes;
        if (fail) throw StateError("Локальная база недоступна");
        co_return;
    };
    choose(QStringLiteral("refresh_local"));
    ASSERT_TRUE(runUntil([&] { return !shell.busy; }));
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(status(), kLocalDataReloadedNotice);
    fail = true;
    choose(QStringLiteral("refresh_local"));
    ASSERT_TRUE(runUntil([&] { return !shell.busy; }));
    EXPECT_EQ(passes, 2);
    EXPECT_EQ(status(), "Локальная база недоступна");
}

// The tasks dialog shows the shell's tasks and is rebuilt after a control's
// operation: the check box completes the task through the guarded step and
// the row shows it completed; a deletion asks first.
TEST_F(QuickActionOperationsTest, TheTasksDialogIsRebuiltAfterTheCheckBoxAndAnAskedDeletion) {
    signIn("admin");
    RentalPoint center;
    center.id = 1;
    center.name = "Центр";
    center.external_id = "pt-center";
    EmployeeRecord anna;
    anna.name = "Анна";
    anna.local_ref = "emp-anna";
    ASSERT_TRUE(view->runtime().runDashboardTaskStep([&](const LoginRecord* who, DashboardTaskRepository& tasks) {
        return addDashboardTaskStep(who, tasks, NewTaskRequest{"Смазать цепи", "repair", center, anna, clock.now()});
    })) << status();
    const std::vector<DashboardTask> added = view->runtime().dashboardTasks().listDashboardTasks(std::nullopt);
    ASSERT_EQ(added.size(), 1u);
    const QString id = QString::fromStdString(added.front().id);

    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        spinPending();
        choose(QStringLiteral("tasks"));
        QDialog* dialog = shownDialog(QStringLiteral("tasks_dialog_window"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("tasks_open_count"))->text(),
                  dark ? QStringLiteral("Открыто: 0") : QStringLiteral("Открыто: 1"));
        dialog->resize(820, 360);
        spinPending();
        EXPECT_TRUE(saveScreenshot(*dialog, dark ? QStringLiteral("quick_actions_tasks_dialog_dark")
                                                 : QStringLiteral("quick_actions_tasks_dialog_light")));
        if (!dark) {
            auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("task_done_") + id);
            ASSERT_NE(box, nullptr);
            EXPECT_FALSE(box->isChecked());
            QTest::mouseClick(box, Qt::LeftButton);
            spinPending();
            EXPECT_EQ(status(), "Задача отмечена выполненной");
            box = dialog->findChild<QCheckBox*>(QStringLiteral("task_done_") + id);
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(box->isChecked()) << "the dialog shows the reloaded list";
            EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("tasks_open_count"))->text(),
                      QStringLiteral("Открыто: 0"));
        }
        closeDialogs();
    }

    // "Удалить" in the row's menu asks first: "Отмена" keeps the task,
    // "Удалить" deletes it and the dialog shows the empty list.
    choose(QStringLiteral("tasks"));
    QDialog* dialog = shownDialog(QStringLiteral("tasks_dialog_window"));
    ASSERT_NE(dialog, nullptr);
    for (const char* answer : {"deletionCancel", "deletionConfirm"}) {
        SCOPED_TRACE(answer);
        auto* actions = dialog->findChild<QToolButton*>(QStringLiteral("task_actions_") + id);
        ASSERT_NE(actions, nullptr);
        QAction* remove = nullptr;
        for (QAction* action : actions->menu()->actions())
            if (action->data().toString() == QStringLiteral("delete")) remove = action;
        ASSERT_NE(remove, nullptr);
        remove->trigger();
        spinPending();
        QDialog* question = shownDialog(QStringLiteral("deletionConfirmationDialog"));
        ASSERT_NE(question, nullptr);
        // Over the modal tasks dialog, which would block it over the main window.
        EXPECT_EQ(question->parentWidget(), dialog);
        QTest::mouseClick(question->findChild<QPushButton*>(QString::fromLatin1(answer)), Qt::LeftButton);
        spinPending();
    }
    EXPECT_EQ(status(), "Задача удалена");
    EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("tasks_empty")), nullptr);
    EXPECT_TRUE(view->runtime().dashboardTasks().listDashboardTasks(std::nullopt).empty());
}

// "passports": the forced refresh of the notices first, then the dialog
// over the refreshed list.
TEST_F(QuickActionOperationsTest, PassportNoticesAreRefreshedBeforeTheirDialogShows) {
    signIn("super_admin");
    std::vector<std::string> steps;
    std::vector<Json> notices;
    QuickActionViews views;
    views.refreshPassportNotices = [&]() -> QCoro::Task<void> {
        steps.push_back("refresh");
        notices = {Json{{"id", "n-1"}}};
        co_return;
    };
    views.passportNotices.notices = [&] { return notices; };
    views.passportNotices.panel = [&](std::vector<Json> shown, PassportNoticeAcknowledge) {
        steps.push_back("panel " + std::to_string(shown.size()));
        return new QWidget;
    };
    choose(QStringLiteral("passports"), views);
    EXPECT_EQ(steps, (std::vector<std::string>{"refresh", "panel 1"}));
    EXPECT_EQ(shownDialogs(), std::vector<std::string>{"passport_notices_dialog"});
    closeDialogs();

    // Without the shell mounted after the refresh no dialog follows.
    steps.clear();
    views.refreshPassportNotices = [&]() -> QCoro::Task<void> {
        steps.push_back("refresh");
        view->state().setMounted(false);
        co_return;
    };
    choose(QStringLiteral("passports"), views);
    view->state().setMounted(true);
    EXPECT_EQ(steps, std::vector<std::string>{"refresh"});
    EXPECT_TRUE(shownDialogs().empty());
}

// The API check and the database load run under the busy guard: while
// another guarded action runs they do nothing.
TEST_F(QuickActionOperationsTest, CheckApiAndLoadDataDoNothingWhileAnotherGuardedActionRuns) {
    signIn("admin");
    AppShellState& shell = view->state();
    // The other action waits until the button is clicked.
    QPushButton release;
    std::function<QCoro::Task<void>()> holding = [&release]() -> QCoro::Task<void> {
        co_await qCoro(&release, &QPushButton::clicked);
    };
    StartedTask<void> other(shell.runExclusiveBusyAction(holding));
    ASSERT_TRUE(shell.busy);
    const ApiConnectionStatus statusBefore = shell.apiStatus;
    const std::string textBefore = shell.apiStatusText;
    shell.applyChange([&] { shell.postStatus("занято"); });
    for (const char* value : {"check_api", "load_data"}) {
        choose(QString::fromLatin1(value));
        EXPECT_EQ(status(), "занято") << value;
        EXPECT_EQ(shell.apiStatus, statusBefore) << value;
        EXPECT_EQ(shell.apiStatusText, textBefore) << value;
    }
    release.click();
    ASSERT_TRUE(runUntil([&] { return other.done() && !shell.busy; }));

    // Once the other action has ended the check runs.
    choose(QStringLiteral("check_api"));
    ASSERT_TRUE(runUntil([&] { return shell.apiStatus == ApiConnectionStatus::online && !shell.busy; }));
}

// A partner may run no quick action: every action is refused with the
// notice and starts nothing.
TEST_F(QuickActionOperationsTest, APartnerIsRefusedEveryAction) {
    signIn("partner");
    const AppSection section = view->state().selectedSection;
    for (const char* value : {"evening_report", "new_rental", "new_repair", "sell_part", "take_advance", "encashment",
                              "refresh_local", "check_api", "check_updates", "load_data"}) {
        view->state().applyChange([&] { view->state().postStatus("—"); });
        choose(QString::fromLatin1(value));
        EXPECT_EQ(status(), kQuickActionRefusedNotice) << value;
        EXPECT_TRUE(shownDialogs().empty()) << value;
        EXPECT_FALSE(view->state().busy) << value;
    }
    EXPECT_EQ(view->state().selectedSection, section);
}

// Each action of the menu shows its own picture; the attention entries show
// their words only.
TEST(QuickActionsButtonTest, EachActionEntryShowsItsOwnPicture) {
    LoginRecord admin;
    admin.id = 5;
    admin.role = "admin";
    QuickActionsMenuInputs inputs;
    inputs.login = &admin;
    for (const QuickActionDefinition& row : quickActionTable()) inputs.currentSet.push_back(row.id);
    const QuickActionsMenuModel model = buildQuickActionsMenu(inputs);
    ASSERT_EQ(model.actions.size(), kQuickActionCount);
    QuickActionsButton button(model, {});
    std::set<QByteArray> pictures;
    std::size_t actions = 0;
    for (QAction* action : button.menu()->actions()) {
        if (action->isSeparator()) continue;
        const std::string value = action->data().toString().toStdString();
        if (!parseQuickActionKey(value)) {
            EXPECT_TRUE(action->icon().isNull()) << value;
            continue;
        }
        ++actions;
        const QImage image = action->icon().pixmap(18, 18).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(image.isNull()) << value;
        bool drawn = false;
        for (int y = 0; y < image.height() && !drawn; ++y)
            for (int x = 0; x < image.width() && !drawn; ++x) drawn = qAlpha(image.pixel(x, y)) > 0;
        EXPECT_TRUE(drawn) << value;
        pictures.insert(QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
    }
    EXPECT_EQ(actions, kQuickActionCount);
    EXPECT_EQ(pictures.size(), kQuickActionCount) << "each action has a picture of its own";
}

// Ctrl+K with the quick actions menu open closes the menu and opens the
// search palette with the keyboard in its field, also when the top bar's
// search field had the focus below the menu.
TEST_F(QuickActionOperationsTest, CtrlKOverTheOpenMenuOpensTheSearchPalette) {
    signIn("admin");
    view->activateWindow();
    ASSERT_TRUE(nurv::testing::waitForWindowActive(view.get()));
    // The first round in the light theme, the second in the dark one.
    for (const bool fieldFocused : {false, true}) {
        SCOPED_TRACE(fieldFocused ? "search field focused" : "nothing focused");
        const bool dark = fieldFocused;
        setAppDarkMode(dark);
        spinPending();
        QuickActionsButton* quick = nullptr;
        ASSERT_TRUE(runUntil([&] {
            MainWindowFrame* frame = view->workspaceFrame();
            quick = frame != nullptr && frame->isVisible()
                        ? frame->findChild<QuickActionsButton*>(QStringLiteral("nurv3-quick-actions"))
                        : nullptr;
            return quick != nullptr;
        }));
        QLineEdit* search = view->workspaceFrame()->searchField()->lineEdit();
        if (fieldFocused) {
            search->setFocus(Qt::MouseFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), search);
        } else {
            search->clearFocus();
        }
        bool menuOpen = false;
        bool menuStayed = true;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) return;
            menuOpen = true;
            QTest::keyClick(menu, Qt::Key_K, Qt::ControlModifier);
            menuStayed = menu->isVisible();
            // A menu that stayed open is closed so that the test goes on.
            if (menuStayed) menu->close();
        });
        QTest::mouseClick(quick, Qt::LeftButton);
        ASSERT_TRUE(menuOpen);
        EXPECT_FALSE(menuStayed);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        QWidget* palette = nullptr;
        ASSERT_TRUE(runUntil([&] {
            palette = view->window()->findChild<QWidget*>(QStringLiteral("global-search-palette"));
            return palette != nullptr && palette->isVisible();
        }));
        // The keyboard goes to the palette's field (offscreen the closed menu
        // leaves no window active; the desktop gives it back).
        view->activateWindow();
        ASSERT_TRUE(nurv::testing::waitForWindowActive(view.get()));
        spinPending();
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->objectName(), QStringLiteral("global-search-field"));
        // The palette's opening transition is shown at its end.
        for (auto* transition : view->window()->findChildren<QVariantAnimation*>()) {
            if (transition->state() == QAbstractAnimation::Running) transition->setCurrentTime(transition->duration());
        }
        spinPending();
        host->repaint();
        EXPECT_TRUE(saveScreenshot(*host, dark ? QStringLiteral("search_palette_over_quick_actions_dark")
                                               : QStringLiteral("search_palette_over_quick_actions_light")));
        // The palette goes for the next round.
        delete view->window()->findChild<QWidget*>(QStringLiteral("globalSearchPaletteRoute"));
    }
}

}  // namespace
}  // namespace nurv::testing
