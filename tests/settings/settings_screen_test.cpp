// The settings screen over scripted inputs: the section list from a 760 px
// wide card and the picker below it, a search of blanks, the result that
// clears the search, the refusal of a hidden section, the rules card of the
// client documents, the busy flag on the maintenance buttons, the leave
// question when a form has unsaved changes, the interface scale and theme,
// the quick actions, the expense categories, the referral sources and the
// status card; screenshots of each section light and dark.
#include "settings/screens/workspace/settings_screen.h"

#include "cache/lists/settings_categories.h"
#include "clients/referral/referral_sources.h"
#include "core/base/json.h"
#include "core/database/main_database.h"
#include "session/access/quick_actions.h"
#include "settings/screens/sections/settings_cards.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_theme.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "rentals/tariffs/screens/typed_text.h"
#include "settings_select_choice.h"
#include "support/async_test.h"
#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/screenshot_path.h"
#include "support/sqlite3_cli.h"
#include "support/temp_dir.h"

namespace nurv {
namespace {

using S = SettingsSection;
using Q = QuickActionId;

// The facts of a person who may see the restricted business sections. Tests pair it with
// adminFacts() to show that the same section name leads to content for one and to a refusal for
// the other.
SettingsVisibilityFacts superFacts() {
    SettingsVisibilityFacts facts;
    facts.mayManageSettings = true;
    facts.superAdminRoleWord = true;
    facts.superAdmin = true;
    facts.settingsControlClient = true;
    return facts;
}

// May manage settings but has none of the super-administrator facts, which stay at their defaults.
// This is the boundary case for sections and cards held back from ordinary administrators.
SettingsVisibilityFacts adminFacts() {
    SettingsVisibilityFacts facts;
    facts.mayManageSettings = true;
    return facts;
}

// Records the list before it may fail, so an attempt that is refused is still counted. An
// exception thrown here does not leave the call itself; it is kept in the task and reaches whoever
// awaits it.
QCoro::Task<void> savedCategories(std::vector<std::vector<std::string>>* sent, std::vector<std::string> list,
                                  bool fail) {
    sent->push_back(list);
    if (fail) throw std::runtime_error("Сервер не подтвердил категории расходов");
    co_return;
}

// Takes the snapshot by value, so the coroutine owns what it returns and later changes to the
// fixture's snapshot do not reach into an answer already given.
QCoro::Task<SyncStatusSnapshot> scriptedSnapshot(SyncStatusSnapshot snapshot) { co_return snapshot; }

class SettingsScreenTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        database = std::make_unique<MainDatabase>(testing::dataLocationIn(tempDir()));
        store = std::make_unique<UiPreferenceStore>(*database);
        // The user id becomes part of the stored key: user 7 writes under "ui.user.7.", which is
        // the prefix the compact elements test looks for in the database.
        store->bindPreferenceUser(std::string("7"));
    }
    // A test that stopped early may leave a modal dialog open. Dialogs are rejected and events run
    // first, so that code waiting on a dialog can finish while the screen still exists; then the
    // screen goes, and the application-wide theme returns to light.
    void TearDown() override {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) dialog->reject();
        testing::spinPending();
        screen.reset();
        setAppDarkMode(false);
        TempDirTest::TearDown();
    }
    // Builds a full set of inputs over the fixture's members, by default the program area for a
    // person without special rights. Callbacks record what was asked for and do no real work.
    // Since each call starts afresh, a test alters its copy and passes it to open() or to
    // setInputs().
    SettingsScreenInputs inputs(SettingsArea area = SettingsArea::program,
                                SettingsVisibilityFacts facts = SettingsVisibilityFacts{}) {
        SettingsScreenInputs in;
        in.area = area;
        in.facts = facts;
        in.clock = &clock;
        in.leaveGuards = &guards;
        in.preferences = store.get();
        in.themeChoice = &theme;
        in.uiScale = &scale;
        in.checkForUpdate = [this] { steps.push_back("update"); };
        in.reloadLocalData = [this] { steps.push_back("reload"); };
        // The fixture's snapshot is copied when the screen asks for it, not when the inputs are
        // built. A test can thus change the snapshot and press the check button to have the new
        // one loaded.
        in.status.loadSnapshot = [this] { return scriptedSnapshot(snapshot); };
        in.status.runManualSync = [this] { steps.push_back("sync"); };
        in.knowledgeArticles = 51;
        // The context is a guarded pointer that becomes null when its widget is destroyed. Such a
        // call is recorded as "knowledge nowhere", so an expected plain "knowledge" also proves
        // that the widget was alive and that no category was passed.
        in.openKnowledgeBase = [this](QPointer<QWidget> context, std::optional<NurvKnowledgeCategory> category) {
            steps.push_back(std::string("knowledge") + (context.isNull() ? " nowhere" : "") +
                            (category ? " category" : ""));
        };
        in.quickActions.offered = quickActionsForUser(nullptr, BackendKind::next);
        in.quickActions.offered = {Q::eveningReport, Q::newRental,  Q::newRepair,    Q::sellPart,
                                   Q::takeAdvance,   Q::encashment, Q::refreshLocal, Q::checkApi};
        // Two pinned actions leave room below the limit of six, so the default inputs allow both
        // adding and removing.
        in.quickActions.pinned = {Q::eveningReport, Q::newRental};
        in.quickActions.save = [this](std::vector<QuickActionId> set) { savedSets.push_back(std::move(set)); };
        // With nothing added, this is the base list alone. Tests append their own names to it to
        // obtain categories that can be removed.
        in.expenseCategories = expenseCategoryOptions({});
        // The lambda is no coroutine itself; it passes its arguments to one. The list is moved
        // into that coroutine's frame, so it does not depend on how long the lambda lives.
        in.saveExpenseCategories = [this](std::vector<std::string> list) {
            return savedCategories(&sentCategories, std::move(list), failCategories);
        };
        return in;
    }
    // Puts a new screen in place of the old one and waits until its window is exposed, because
    // layout by width and keyboard focus need a shown window. The old screen is destroyed after
    // the new one is built, and pointers to its widgets die with it.
    SettingsScreen* open(SettingsScreenInputs in, QSize size = QSize(1280, 900)) {
        screen = std::make_unique<SettingsScreen>(std::move(in));
        registerAppPalette(screen.get(), currentAppColors().isDark);
        screen->resize(size);
        screen->show();
        EXPECT_TRUE(nurv::testing::waitForWindowExposed(screen.get()));
        testing::spinPending();
        return screen.get();
    }
    // Returns the first widget of that name that would be seen within the screen, or null. Hidden
    // widgets count as absent, so checks against nullptr speak about what is shown and not about
    // what exists.
    template <typename T = QWidget>
    T* find(const QString& name) const {
        for (T* found : screen->findChildren<T*>(name))
            if (found->isVisibleTo(screen.get())) return found;
        return nullptr;
    }
    // Searches the application's top-level windows, since a dialog is a window of its own. A
    // dialog that has been closed but not yet deleted is passed over, which lets tests wait for
    // null as the sign that it is gone.
    template <typename T = QWidget>
    static T* shownTop(const QString& name) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->objectName() == name)
                if (auto* found = qobject_cast<T*>(top)) return found;
        return nullptr;
    }
    // Checks for presence and enabling first, because clicking a disabled button silently does
    // nothing. The asserts leave this helper and not the test, so the checks after a failed click
    // still run.
    void click(const QString& name) {
        auto* button = find<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        button->click();
        testing::spinPending();
    }
    // Answers the next modal dialog with its button.
    void answer(const QString& dialog, const QString& button) {
        // Call this before the action that opens the dialog: a modal dialog can hold that action
        // inside its own event loop, and the timer then fires in there. The names are captured by
        // value because the lambda runs after this function has returned. One call answers one
        // dialog.
        QTimer::singleShot(0, [dialog, button] {
            QDialog* shown = nullptr;
            ASSERT_TRUE(testing::spinUntil([&] { return (shown = shownTop<QDialog>(dialog)) != nullptr; }))
                << dialog.toStdString();
            auto* pressed = shown->findChild<QAbstractButton*>(button);
            ASSERT_NE(pressed, nullptr) << button.toStdString();
            pressed->click();
        });
    }
    // Switches the section of the screen that is already open, unlike the overload above, which
    // builds a new screen. Tests of the list, the picker or the search click those controls and do
    // not use this shortcut.
    void open(SettingsSection section) {
        screen->makeCurrent(section, false);
        testing::spinPending();
    }
    QString labelText(const QString& name) const {
        auto* label = find<QLabel>(name);
        return label != nullptr ? label->text() : QStringLiteral("<none>");
    }
    // Adds to what the field already holds and does not clear it. A test that searches twice has
    // to empty the field in between, or the two queries run together.
    void typeSearch(const QString& text) {
        auto* field = find<QLineEdit>(QStringLiteral("settings_search"));
        ASSERT_NE(field, nullptr);
        field->setFocus();
        testing::typeText(field, text);
        testing::spinPending();
    }
    // The widget has to have its final size before the call, as the image copies it. Rendering
    // leaves out the window background, so the page colour is filled in first and the result has
    // no undefined pixels.
    void saveShot(const QString& name, QWidget& widget) {
        widget.ensurePolished();
        QImage image(widget.size(), QImage::Format_ARGB32);
        image.fill(currentAppColors().pageBackground);
        QPainter painter(&image);
        widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.end();
        EXPECT_TRUE(image.save(testing::screenshotPath(name)));
    }

    // Everything the screen points to is declared ahead of it, so even without the reset in
    // TearDown it would be destroyed before the clock, the store, the guards and the two
    // notifiers.
    testing::FakeClock clock;
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<UiPreferenceStore> store;
    LeaveGuardRegistry guards;
    // The theme and the scale start at light and 1.0, which the screen shows as "100%". They stand
    // for the running application, so tests read them to see what took effect and not just what
    // was stored.
    ValueNotifier<AppThemeChoice> theme{AppThemeChoice::light};
    ValueNotifier<double> scale{1.0};
    SyncStatusSnapshot snapshot;
    std::vector<std::string> steps;
    // Holds one entry for each save of the quick actions. The saved set is recorded but not fed
    // back into the inputs, so the screen goes on showing the pinned set it was given.
    std::vector<std::vector<QuickActionId>> savedSets;
    std::vector<std::vector<std::string>> sentCategories;
    bool failCategories = false;
    std::unique_ptr<SettingsScreen> screen;
};

TEST_F(SettingsScreenTest, TheCardShowsTheListFrom760PixelsAndThePickerBelow) {
    // The main card is the screen less its 24-pixel margins.
    open(inputs(), QSize(759 + 48, 800));
    // The window is 759 + 48 = 807 pixels wide, so its two margins of 24 leave a card of 759, one
    // short of the limit. The picker must then stand alone, with no list beside it.
    EXPECT_FALSE(screen->showsSectionList());
    EXPECT_NE(find(QStringLiteral("settings_section_picker")), nullptr);
    EXPECT_EQ(find(QStringLiteral("settings_preferences")), nullptr);
    // One pixel more, 808 in the window and 760 in the card, turns the layout over. Resizing the
    // open screen also proves that the choice is made again on a resize and not just on opening.
    screen->resize(760 + 48, 800);
    testing::spinPending();
    EXPECT_TRUE(screen->showsSectionList());
    EXPECT_EQ(find(QStringLiteral("settings_section_picker")), nullptr);
    EXPECT_NE(find(QStringLiteral("settings_preferences")), nullptr);
    // The picker chooses a section and keeps the search text.
    screen->resize(700, 800);
    testing::spinPending();
    typeSearch(QStringLiteral("кн"));
    // Entries count from zero, so 4 is the fifth in the picker, the workstation section.
    ASSERT_TRUE(testing::chooseSelectEntry(find<SelectField>(QStringLiteral("settings_section_picker")), 4));
    // Changing the section may first have to consult the leave guard, so the test waits for the
    // new section before it looks at the search text.
    ASSERT_TRUE(testing::spinUntil([this] { return screen->currentSection() == S::workstation; }));
    EXPECT_EQ(screen->searchText(), "кн");
}

TEST_F(SettingsScreenTest, SearchOfBlanksShowsNoResultsYetOffersTheClearButton) {
    open(inputs());
    typeSearch(QStringLiteral("   "));
    // The query counts as empty once its blanks are dropped, so there is no result list. The field
    // itself is not empty, though, and so the clear button must be offered.
    EXPECT_EQ(find(QStringLiteral("settings_search_results")), nullptr);
    auto* field = find<QLineEdit>(QStringLiteral("settings_search"));
    // The button is an action inside the line edit and not a widget, so it is looked up on the
    // field and not through find().
    QAction* clear = field->findChild<QAction*>(QStringLiteral("settings_search_clear"));
    ASSERT_NE(clear, nullptr);
    EXPECT_TRUE(clear->isVisible());
    EXPECT_EQ(clear->toolTip(), QStringLiteral("Очистить поиск настроек"));
    clear->trigger();
    testing::spinPending();
    EXPECT_TRUE(field->text().isEmpty());
    // The button follows the text in the field: with nothing left to clear it goes away.
    EXPECT_FALSE(clear->isVisible());
}

TEST_F(SettingsScreenTest, AResultChoosesItsSectionAndClearsTheSearch) {
    open(inputs());
    EXPECT_EQ(screen->currentSection(), S::interface);
    typeSearch(QStringLiteral("сервер расход"));
    // The program area has nothing to offer for these words, so a line saying so appears in place
    // of an empty list.
    EXPECT_EQ(labelText(QStringLiteral("settings_search_none")), QStringLiteral("Доступных настроек не найдено"));
    // typeSearch() adds to the text, so without this the next query would join the previous one
    // and find nothing.
    find<QLineEdit>(QStringLiteral("settings_search"))->clear();
    typeSearch(QStringLiteral("Кнопки"));
    ASSERT_NE(find(QStringLiteral("settings_search_result_quickActions")), nullptr);
    // The interface section is the one currently open, yet it is not among the results: being open
    // does not make a section match.
    EXPECT_EQ(find(QStringLiteral("settings_search_result_interface")), nullptr);
    // Choosing a result ends the search, so the text is dropped together with the move. An entry
    // of the section list, tried further down, leaves the text alone.
    click(QStringLiteral("settings_search_result_quickActions"));
    ASSERT_TRUE(testing::spinUntil([this] { return screen->currentSection() == S::quickActions; }));
    EXPECT_EQ(screen->searchText(), "");
    EXPECT_NE(find(QStringLiteral("settings_section_content_quickActions")), nullptr);
    // A list entry keeps the search text.
    typeSearch(QStringLiteral("фото"));
    click(QStringLiteral("settings_section_workstation"));
    ASSERT_TRUE(testing::spinUntil([this] { return screen->currentSection() == S::workstation; }));
    EXPECT_EQ(screen->searchText(), "фото");
    // The scope line changes with the section and tells whom a setting affects; here it names the
    // account on this computer.
    EXPECT_EQ(labelText(QStringLiteral("settings_scope")),
              QStringLiteral("Стартовый раздел и последняя точка — для твоего аккаунта на этом ПК."));
}

TEST_F(SettingsScreenTest, AHiddenSectionByNameShowsTheRefusal) {
    SettingsScreenInputs in = inputs(SettingsArea::business, adminFacts());
    // The section is asked for by name, as a link from elsewhere in the program would do. An
    // ordinary administrator may not see it, so the screen must refuse openly and not fall back to
    // some other section.
    in.sectionName = "financeCatalogs";
    open(std::move(in));
    EXPECT_EQ(labelText(QStringLiteral("settings_refused")),
              QStringLiteral("Раздел недоступен для этой учётной записи"));
    // The refusal replaces the page as a whole: neither the search nor the section's content may
    // remain, as either would offer a way on.
    EXPECT_EQ(find(QStringLiteral("settings_search")), nullptr);
    EXPECT_EQ(find(QStringLiteral("settings_section_content_financeCatalogs")), nullptr);
    SettingsScreenInputs super = inputs(SettingsArea::business, superFacts());
    super.sectionName = "financeCatalogs";
    open(std::move(super));
    EXPECT_NE(find(QStringLiteral("settings_section_content_financeCatalogs")), nullptr);
    // A business section opened by name stands without the section list, even though the window is
    // 1280 pixels wide and would have room for it.
    EXPECT_EQ(find(QStringLiteral("settings_preferences")), nullptr);
}

TEST_F(SettingsScreenTest, ClientDocumentsShowTheRulesPanelOnlyToASuperAdministrator) {
    SettingsScreenInputs in = inputs(SettingsArea::business, adminFacts());
    in.sectionName = "clientsAndForms";
    open(std::move(in));
    // The ordinary administrator keeps the referral sources card in the same section, so just the
    // rules card is held back and not the section.
    EXPECT_NE(find(QStringLiteral("settings_referral_sources")), nullptr);
    EXPECT_EQ(find(QStringLiteral("task_settings_clients")), nullptr);
    SettingsScreenInputs super = inputs(SettingsArea::business, superFacts());
    super.sectionName = "clientsAndForms";
    open(std::move(super));
    ASSERT_NE(find(QStringLiteral("task_settings_clients")), nullptr);
    // inputs() hands over no settings control service, so the card appears for the
    // super-administrator but explains that the common rules cannot be reached over this
    // connection.
    EXPECT_EQ(labelText(QStringLiteral("settings_control_unavailable")),
              QStringLiteral("Общие правила недоступны в этом подключении."));
}

TEST_F(SettingsScreenTest, MaintenanceButtonsWaitWhileAGuardedActionRuns) {
    open(inputs());
    open(S::updates);
    click(QStringLiteral("settings_check_update"));
    click(QStringLiteral("settings_reload_local"));
    // Both callbacks ran once and in the order of the clicks. This shows the buttons working
    // before the busy flag is tried.
    EXPECT_EQ(steps, (std::vector<std::string>{"update", "reload"}));
    SettingsScreenInputs busy = inputs();
    busy.busy = true;
    // The flag reaches the open screen through new inputs and not by reopening it, so the section
    // shown has to update its buttons in place.
    screen->setInputs(std::move(busy));
    testing::spinPending();
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("settings_check_update"))->isEnabled());
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("settings_reload_local"))->isEnabled());
    // Fresh inputs carry no busy flag. The buttons must come back by themselves, or maintenance
    // would stay locked after the action ended.
    screen->setInputs(inputs());
    testing::spinPending();
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("settings_check_update"))->isEnabled());
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("settings_reload_local"))->isEnabled());
}

// Without the desk (the next backend's window) «Рабочий стол» is not a
// start: the desk start stored shows as «Прокат», where the window opens,
// and the first choice is «Клиенты».
TEST_F(SettingsScreenTest, WithoutTheDeskTheStartOfWorkOffersNoDesk) {
    SettingsScreenInputs noDesk = inputs();
    noDesk.deskOffered = false;
    open(std::move(noDesk));
    open(S::workstation);
    // The field's object name ends in the start now shown, so finding "rental" proves what is
    // displayed. The wait covers the loading of the stored preference.
    ASSERT_TRUE(testing::spinUntil([this] { return find(QStringLiteral("workspace_start_rental")) != nullptr; }));
    EXPECT_EQ(find(QStringLiteral("workspace_start_home")), nullptr);
    // Without the desk the entries move up by one: clients is entry 0 here, while the test with
    // the desk finds it at entry 1.
    ASSERT_TRUE(testing::chooseSelectEntry(find<SelectField>(QStringLiteral("workspace_start_rental")), 0));
    EXPECT_NE(find(QStringLiteral("workspace_start_clients")), nullptr);
}

TEST_F(SettingsScreenTest, AChangedStartOfWorkAsksBeforeAnotherSection) {
    open(inputs());
    open(S::workstation);
    ASSERT_TRUE(testing::spinUntil([this] { return find(QStringLiteral("workspace_start_home")) != nullptr; }));
    // The choice changes the form without saving it, which is the unsaved state the leave question
    // is about. The name looked up next shows that the new choice is displayed.
    ASSERT_TRUE(testing::chooseSelectEntry(find<SelectField>(QStringLiteral("workspace_start_home")), 1));
    ASSERT_NE(find(QStringLiteral("workspace_start_clients")), nullptr);
    typeSearch(QStringLiteral("вид"));
    // Scheduled before the click, since the click below opens the question. Staying must keep the
    // section, the search text and the unsaved choice, and the checks after the dialog closes look
    // at these three.
    answer(QStringLiteral("settings_leave_dialog"), QStringLiteral("settings_stay"));
    click(QStringLiteral("settings_search_result_interface"));
    testing::spinPending();
    // The first dialog must be gone before the next answer is scheduled; otherwise the second
    // answer could find the old dialog and press a button there.
    ASSERT_TRUE(
        testing::spinUntil([] { return shownTop<QDialog>(QStringLiteral("settings_leave_dialog")) == nullptr; }));
    EXPECT_EQ(screen->currentSection(), S::workstation);
    EXPECT_EQ(screen->searchText(), "вид");
    EXPECT_NE(find(QStringLiteral("workspace_start_clients")), nullptr);
    // «Сохранить и перейти» saves the form, then moves on.
    answer(QStringLiteral("settings_leave_dialog"), QStringLiteral("settings_save_before_leaving"));
    click(QStringLiteral("settings_section_interface"));
    ASSERT_TRUE(testing::spinUntil([this] { return screen->currentSection() == S::interface; }));
    // The user is unbound and bound again and the preference loaded anew, so that the value
    // compared is one that was saved and not just what the form had chosen.
    store->bindPreferenceUser(std::nullopt);
    store->bindPreferenceUser(std::string("7"));
    store->loadUserViewPreferences({"workspace.start"});
    EXPECT_EQ(store->readUserViewPreference("workspace.start"), "clients");
    EXPECT_EQ(guards.size(), 2u);  // the appearance form's own and the typed category's
}

TEST_F(SettingsScreenTest, TheKnowledgeSectionOpensTheBaseOverTheScreen) {
    open(inputs(SettingsArea::help));
    // The help area has no section name given and opens on the knowledge section by itself.
    EXPECT_EQ(screen->currentSection(), S::knowledge);
    click(QStringLiteral("open_program_knowledge_base"));
    // The exact word matters: " nowhere" would mean that the calling widget was gone, and "
    // category" that the base was opened narrowed to one category.
    EXPECT_EQ(steps, std::vector<std::string>{"knowledge"});
}

TEST_F(SettingsScreenTest, ScaleAppliesAtOnceAndTheThemeNeedsNoSave) {
    open(inputs());
    EXPECT_EQ(screen->scaleLabel(), "100%");
    // Entry 4, counted from zero, is 125%. No save button is pressed before the checks, so the
    // label, the running scale and the stored value must all change from the choice itself.
    ASSERT_TRUE(testing::chooseSelectEntry(find<SelectField>(QStringLiteral("settings_ui_scale")), 4));
    EXPECT_EQ(screen->scaleLabel(), "125%");
    EXPECT_DOUBLE_EQ(scale.value(), 1.25);
    // Read by a separate sqlite3 program and not over the application's own connection, so the
    // value must really have been written to the database file.
    EXPECT_EQ(testing::sqlite3Lines(*database->filePath(), "SELECT value FROM app_meta WHERE key = 'ui.app.scale'"),
              (std::vector<std::string>{"125%"}));
    // The dark theme is taken and stored at once; leaving does not ask.
    auto* choice = find(QStringLiteral("settings_theme_choice"));
    ASSERT_NE(choice, nullptr);
    // The segments are taken by position: 0 is light and 1 is dark.
    auto* dark = choice->findChildren<QPushButton*>().at(1);
    dark->click();
    testing::spinPending();
    EXPECT_EQ(theme.value(), AppThemeChoice::dark);
    // The pressed segment is the marked one at once, each way.
    const auto marked = [this](int index) {
        return find(QStringLiteral("settings_theme_choice"))
            ->findChildren<QPushButton*>()
            .at(index)
            ->property("selected")
            .toBool();
    };
    EXPECT_TRUE(marked(1));
    EXPECT_FALSE(marked(0));
    find(QStringLiteral("settings_theme_choice"))->findChildren<QPushButton*>().at(0)->click();
    testing::spinPending();
    EXPECT_EQ(theme.value(), AppThemeChoice::light);
    EXPECT_TRUE(marked(0));
    EXPECT_FALSE(marked(1));
    open(S::workstation);
    EXPECT_EQ(screen->currentSection(), S::workstation);
    setAppDarkMode(false);
}

TEST_F(SettingsScreenTest, AStoredScaleOutsideTheLabelsShowsTheNearestOfTheRunningScale) {
    // A stored 120% is not one of the labels offered, so it cannot be shown as it stands. The
    // running scale of 0.9 decides instead, which gives "90%".
    store->setUiPreferenceValue("app.scale", "120%");
    scale.set(0.9);
    open(inputs());
    EXPECT_EQ(screen->scaleLabel(), "90%");
    // A stored label that is offered wins over the running scale: 110% is shown although 1.0 is
    // running. With nothing stored, the running 1.3 is drawn to the nearest label, 125%.
    EXPECT_EQ(shownUiScaleLabel(std::string("110%"), 1.0), "110%");
    EXPECT_EQ(shownUiScaleLabel(std::nullopt, 1.3), "125%");
    ValueNotifier<double> running{1.0};
    // Applying rounds to a label as well: 104% becomes 100% and 120% becomes 125%, which sets the
    // running scale to 1.25. Text that is no number gives 100%, not the 125% running just before.
    EXPECT_EQ(applyUiScale("104%", *store, running), "100%");
    EXPECT_EQ(applyUiScale("120%", *store, running), "125%");
    EXPECT_DOUBLE_EQ(running.value(), 1.25);
    EXPECT_EQ(applyUiScale("абв", *store, running), "100%");
}

TEST_F(SettingsScreenTest, CompactElementsSaveOnlyTheirKey) {
    // Stored beforehand so that the save has a neighbour it could damage. If the form wrote all
    // its fields, this value would be replaced by what the form displays.
    store->saveUserViewPreferences({{"workspace.start", "bookings"}});
    open(inputs());
    ASSERT_TRUE(testing::spinUntil([this] { return find(QStringLiteral("workspace_compact")) != nullptr; }));
    auto* compact = find<QCheckBox>(QStringLiteral("workspace_compact"));
    // With nothing stored for this user, compact elements count as switched on, so the one click
    // below switches them off.
    EXPECT_TRUE(compact->isChecked());
    compact->click();
    testing::spinPending();
    click(QStringLiteral("workspace_save_appearance"));
    // The save reports its end through the status line, so the database is read after that text
    // appears. On a timeout the text shown at that moment is printed with the failure.
    ASSERT_TRUE(testing::spinUntil([this] {
        return labelText(QStringLiteral("personal_settings_status")) ==
               QStringLiteral("Внешний вид сохранён для твоего аккаунта на этом ПК.");
    })) << labelText(QStringLiteral("personal_settings_status")).toStdString();
    EXPECT_FALSE(workspaceCompactMode().value());
    // The compact mode is shared by the whole application and is put back for later tests. The
    // rows read next still hold "false", so this touches the running value and not the stored one.
    workspaceCompactMode().set(true);
    const std::vector<std::string> rows = testing::sqlite3Lines(
        *database->filePath(), "SELECT key || '=' || value FROM app_meta WHERE key LIKE 'ui.user.7.%' ORDER BY key");
    // Exactly two rows, ordered by key: the new compact value and the untouched start. A third row
    // would mean that the form stored something nobody changed.
    EXPECT_EQ(rows,
              (std::vector<std::string>{"ui.user.7.workspace.compact=false", "ui.user.7.workspace.start=bookings"}));
    // A stored "bookings" start shows «Рабочий стол».
    open(S::workstation);
    ASSERT_TRUE(testing::spinUntil([this] { return find(QStringLiteral("workspace_start_home")) != nullptr; }));
}

TEST_F(SettingsScreenTest, QuickActionSetRules) {
    // Four actions are offered and takeAdvance is left out on purpose, so that the rules for an
    // action no longer on offer can be tried.
    const std::vector<Q> offered = {Q::eveningReport, Q::newRental, Q::newRepair, Q::refreshLocal};
    // Four pinned entries shrink to two: the repeated rental is dropped and so is takeAdvance,
    // which is not offered. The rest keep their order.
    EXPECT_EQ(shownPinnedQuickActions({Q::newRental, Q::newRental, Q::takeAdvance, Q::refreshLocal}, offered),
              (std::vector<Q>{Q::newRental, Q::refreshLocal}));
    // A new action goes to the end of the set. No result means no change to save, as the next two
    // lines show for an action already pinned and for one that is not offered.
    EXPECT_EQ(quickActionSetWith({Q::newRental}, offered, Q::refreshLocal),
              (std::vector<Q>{Q::newRental, Q::refreshLocal}));
    EXPECT_EQ(quickActionSetWith({Q::newRental}, offered, Q::newRental), std::nullopt);
    EXPECT_EQ(quickActionSetWith({Q::newRental}, offered, Q::takeAdvance), std::nullopt);
    const std::vector<Q> all = {Q::eveningReport, Q::newRental,  Q::newRepair,   Q::sellPart,
                                Q::takeAdvance,   Q::encashment, Q::refreshLocal};
    // The seventh action is on offer and not yet pinned, so the limit of six is the one reason
    // left for refusing it.
    EXPECT_EQ(
        quickActionSetWith({Q::eveningReport, Q::newRental, Q::newRepair, Q::sellPart, Q::takeAdvance, Q::encashment},
                           all, Q::refreshLocal),
        std::nullopt);
    // The default set keeps only offered actions, in the default order.
    EXPECT_EQ(defaultQuickActionSet(offered), (std::vector<Q>{Q::eveningReport, Q::newRental, Q::newRepair}));
    EXPECT_EQ(quickActionDescriptor(Q::checkApi).title, "Проверить API");
    EXPECT_TRUE(quickActionDescriptor(Q::loadData).administratorsOnly);
}

TEST_F(SettingsScreenTest, QuickActionsCardAddsRemovesAndStopsAtSix) {
    open(inputs());
    open(S::quickActions);
    EXPECT_TRUE(
        labelText(QStringLiteral("quick_actions_pinned_count")).startsWith(QStringLiteral("Закреплено 2 из 6.")));
    // The answer is set up before the button is pressed, because the click opens the dialog and
    // may not return until it closes.
    answer(QStringLiteral("add_quick_action_dialog"), QStringLiteral("add_quick_action_refresh_local"));
    click(QStringLiteral("settings_add_quick_action"));
    ASSERT_TRUE(testing::spinUntil([this] { return savedSets.size() == 1; }));
    // The action chosen joins at the end, and the two pinned before keep their places.
    EXPECT_EQ(savedSets[0], (std::vector<Q>{Q::eveningReport, Q::newRental, Q::refreshLocal}));
    click(QStringLiteral("remove_quick_action_new_rental"));
    ASSERT_EQ(savedSets.size(), 2u);
    // Removal starts from the pinned set in the inputs, which is still the original two, so one
    // remains. The action added above is missing here because the test records saves without
    // passing them back.
    EXPECT_EQ(savedSets[1], (std::vector<Q>{Q::eveningReport}));
    EXPECT_EQ(find<QToolButton>(QStringLiteral("remove_quick_action_evening_report"))->toolTip(),
              QStringLiteral("Убрать кнопку «Вечерний отчёт»"));
    // Six pinned: no more adding, the limit line; while saving every control waits.
    SettingsScreenInputs six = inputs();
    // Six is the limit itself, so adding must already be off, with a line that gives the reason.
    six.quickActions.pinned = {Q::eveningReport, Q::newRental,   Q::newRepair,
                               Q::sellPart,      Q::takeAdvance, Q::encashment};
    // Passed as a copy, since the same inputs are used again below with the saving flag set.
    screen->setInputs(six);
    testing::spinPending();
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("settings_add_quick_action"))->isEnabled());
    EXPECT_NE(find(QStringLiteral("quick_actions_limit")), nullptr);
    six.quickActions.saving = true;
    screen->setInputs(six);
    testing::spinPending();
    // While a set is being saved, restoring the defaults and removing wait as well; a second
    // change could otherwise start from a set that is about to be replaced.
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("settings_default_quick_actions"))->isEnabled());
    EXPECT_FALSE(find<QToolButton>(QStringLiteral("remove_quick_action_encashment"))->isEnabled());
    EXPECT_EQ(labelText(QStringLiteral("quick_actions_saving")),
              QStringLiteral("Сохраняем кнопки на этом компьютере…"));
    // Nothing offered (a partner): one line only.
    SettingsScreenInputs partner = inputs();
    // Two actions stay pinned in these inputs, yet with none offered the controls give way to a
    // single line.
    partner.quickActions.offered.clear();
    screen->setInputs(partner);
    testing::spinPending();
    EXPECT_EQ(labelText(QStringLiteral("quick_actions_none_offered")),
              QStringLiteral("Для вашего профиля нет доступных быстрых действий."));
    EXPECT_EQ(find(QStringLiteral("settings_add_quick_action")), nullptr);
    EXPECT_NE(find(QStringLiteral("section_buttons_by_super_admin")), nullptr);
}

TEST_F(SettingsScreenTest, ExpenseCategoryRefusals) {
    // The base list is filled up to exactly 50 names. Each filler carries the list's size at that
    // moment, so no two of them are equal.
    std::vector<std::string> fifty = expenseCategoryOptions({});
    while (fifty.size() < 50) fifty.push_back("Категория " + std::to_string(fifty.size()));
    const std::string sixty(60, 'a');
    // Names are given as they stand after collapsing, the form in which they are judged. The rows
    // cover an empty name, a repeat in another letter case, 60 characters accepted and 61 refused,
    // and a full list of 50, which refuses a name that the shorter list accepts.
    const struct {
        std::string name;
        std::vector<std::string> list;
        std::optional<std::string> refusal;
    } cases[] = {
        {"", expenseCategoryOptions({}), "Введите название категории расхода."},
        {collapseCategoryName(" \t  "), expenseCategoryOptions({}), "Введите название категории расхода."},
        {"расходы", expenseCategoryOptions({}), "Категория «расходы» уже существует."},
        {collapseCategoryName("  прочее "), expenseCategoryOptions({}), "Категория «прочее» уже существует."},
        {sixty, expenseCategoryOptions({}), std::nullopt},
        {sixty + "b", expenseCategoryOptions({}), "Название категории должно быть не длиннее 60 символов."},
        {"Доставка", fifty, "Можно создать не больше 50 категорий."},
        {"Доставка", expenseCategoryOptions({}), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(expenseCategoryRefusal(c.name, c.list), c.refusal) << c.name;
    // Blanks at the ends are removed and a run of blanks inside becomes one, so two spellings that
    // differ in spacing alone count as the same category.
    EXPECT_EQ(collapseCategoryName("  Доставка   курьером  "), "Доставка курьером");
}

TEST_F(SettingsScreenTest, ExpenseCategoriesAddAndRemoveThroughTheSave) {
    SettingsScreenInputs in = inputs(SettingsArea::business, superFacts());
    in.sectionName = "financeCatalogs";
    // An added category is needed because the base ones cannot be removed; this one is the target
    // of the removal at the end.
    in.expenseCategories.push_back("Доставка");
    open(std::move(in));
    // Base categories carry no remove control.
    EXPECT_EQ(find(QStringLiteral("expense-category-Расходы-remove")), nullptr);
    ASSERT_NE(find(QStringLiteral("expense-category-Доставка-remove")), nullptr);
    auto* field = find<QLineEdit>(QStringLiteral("new-expense-category-field"));
    EXPECT_EQ(field->maxLength(), 60);
    field->setFocus();
    // Stripped of blanks and compared without regard to letter case, this repeats the base
    // category «Расходы», so it must be refused.
    testing::typeText(field, QStringLiteral("  расходы "));
    answer(QStringLiteral("operationErrorDialog"), QStringLiteral("operationErrorUnderstood"));
    click(QStringLiteral("add-expense-category-button"));
    testing::spinPending();
    ASSERT_TRUE(
        testing::spinUntil([] { return shownTop<QDialog>(QStringLiteral("operationErrorDialog")) == nullptr; }));
    // The refusal comes before the save: nothing may be sent for a name that is already taken.
    EXPECT_TRUE(sentCategories.empty());
    ASSERT_NE(find<QLineEdit>(QStringLiteral("new-expense-category-field")), nullptr);
    // The field keeps what was typed to the letter, blanks included, so the person can correct it
    // and need not type it again.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("new-expense-category-field"))->text(), QStringLiteral("  расходы "));
    // Looked up again in case the card was rebuilt while the error was shown.
    field = find<QLineEdit>(QStringLiteral("new-expense-category-field"));
    field->clear();
    testing::typeText(field, QStringLiteral("  Мойка   велосипедов "));
    // The Return key takes the same road as the button, and the name goes out with its blanks
    // collapsed.
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(testing::spinUntil([this] { return sentCategories.size() == 1; }));
    EXPECT_EQ(sentCategories[0].back(), "Мойка велосипедов");
    // The whole list is sent and not just the new name: nine base categories, «Доставка» and the
    // new one make 11.
    EXPECT_EQ(sentCategories[0].size(), 11u);
    // An enabled, empty field is the sign that the save has ended. Pressing remove sooner could
    // meet controls that are still waiting for it.
    ASSERT_TRUE(testing::spinUntil([this] {
        auto* shown = find<QLineEdit>(QStringLiteral("new-expense-category-field"));
        return shown != nullptr && shown->isEnabled() && shown->text().isEmpty();
    }));
    answer(QStringLiteral("remove_expense_category_dialog"), QStringLiteral("remove_expense_category_dialog_confirm"));
    click(QStringLiteral("expense-category-Доставка-remove"));
    ASSERT_TRUE(testing::spinUntil([this] { return sentCategories.size() == 2; }));
    // The removal works on the list in the inputs, the base and «Доставка», so the base remains.
    // The category added above does not appear because the test does not feed the saved list back.
    EXPECT_EQ(sentCategories[1], expenseCategoryOptions({}));
}

// A category typed but not added holds a switch away from the screen (a
// point switch, a section switch and the quick actions ask the leave
// guards): «Вернуться» keeps the text, «Закрыть без сохранения» lets go.
TEST_F(SettingsScreenTest, ATypedCategoryAsksBeforeItIsLeft) {
    SettingsScreenInputs in = inputs(SettingsArea::business, superFacts());
    in.sectionName = "financeCatalogs";
    open(std::move(in));
    // No answer is scheduled here, so a question would have nobody to press its button. An empty
    // field must let the person go at once.
    EXPECT_TRUE(testing::runTask(guards.confirmLeaveGuards())) << "nothing typed: nothing to ask";
    auto* field = find<QLineEdit>(QStringLiteral("new-expense-category-field"));
    ASSERT_NE(field, nullptr);
    field->setFocus();
    testing::typeText(field, QStringLiteral("Проверка"));
    // Each call to the guards needs its own answer, set up beforehand, because the dialog opens
    // while the task runs.
    answer(QStringLiteral("confirmDiscardDialog"), QStringLiteral("confirmDiscardBack"));
    // False holds the switch back. The field is then looked up anew and must still contain the
    // typed word.
    EXPECT_FALSE(testing::runTask(guards.confirmLeaveGuards()));
    ASSERT_NE(find<QLineEdit>(QStringLiteral("new-expense-category-field")), nullptr);
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("new-expense-category-field"))->text(), QStringLiteral("Проверка"));
    answer(QStringLiteral("confirmDiscardDialog"), QStringLiteral("confirmDiscardClose"));
    EXPECT_TRUE(testing::runTask(guards.confirmLeaveGuards()));
    // Closing without saving must mean just that: the typed category is dropped and no list is
    // sent.
    EXPECT_TRUE(sentCategories.empty());
    // The guards belong to forms on the screen while the registry belongs to the fixture and lives
    // longer. A guard left behind would be asked after its form was destroyed, so the count has to
    // return to zero.
    screen.reset();
    EXPECT_EQ(guards.size(), 0u);
}

TEST_F(SettingsScreenTest, ReferralSourcesNormaliseAndStoreTheList) {
    // Lines of nothing but blanks give the default list. Otherwise empty lines and repeats go,
    // either line ending is accepted, and the option for a person's own answer is added at the
    // end. Spacing inside a line is kept, so the two spellings with one and two blanks remain
    // separate.
    const struct {
        std::string text;
        std::vector<std::string> stored;
    } cases[] = {
        {"\n \r\n\n", normalizeReferralSourceOptions({})},
        {"Авито\n\nАвито\r\nЯндекс", {"Авито", "Яндекс", "Свой вариант ответа"}},
        {"ВК\r\n\nВК\nАвито", {"ВК", "Авито", "Свой вариант ответа"}},
        {"Проходили  мимо\nПроходили мимо", {"Проходили  мимо", "Проходили мимо", "Свой вариант ответа"}},
    };
    for (const auto& c : cases) EXPECT_EQ(referralOptionsOfText(c.text), c.stored) << c.text;
    SettingsScreenInputs in = inputs(SettingsArea::business, adminFacts());
    in.sectionName = "clientsAndForms";
    open(std::move(in));
    auto* field = find<QPlainTextEdit>(QStringLiteral("referral_sources_field"));
    ASSERT_NE(field, nullptr);
    // With nothing stored the field shows the default list, one source to a line, seven in all.
    EXPECT_EQ(field->toPlainText().split('\n').size(), 7);
    field->setPlainText(QStringLiteral("Авито\n\nАвито\nЯндекс"));
    click(QStringLiteral("save_referral_sources"));
    // After saving, the field shows the cleaned list and not the typed text, so the person sees
    // what was kept, with the own-answer option added.
    EXPECT_EQ(find<QPlainTextEdit>(QStringLiteral("referral_sources_field"))->toPlainText(),
              QStringLiteral("Авито\nЯндекс\nСвой вариант ответа"));
    // The list is stored as one JSON array under a key without a user id, so it is not tied to the
    // bound user 7.
    EXPECT_EQ(testing::sqlite3Lines(*database->filePath(),
                                    "SELECT value FROM app_meta WHERE key = 'ui.client.referral_source_options'"),
              (std::vector<std::string>{R"(["Авито","Яндекс","Свой вариант ответа"])"}));
    click(QStringLiteral("restore_referral_sources"));
    EXPECT_EQ(find<QPlainTextEdit>(QStringLiteral("referral_sources_field"))->toPlainText().split('\n').first(),
              QStringLiteral("2ГИС"));
}

// Scripts a delivered catalogue that is not fresh, meaning this computer's own copy. One of its
// two entries is switched off, so the screen has something to leave out.
QCoro::Task<std::optional<CatalogDelivery>> copyOfReferrals() {
    CatalogDelivery delivery;
    delivery.fresh = false;
    delivery.document.kind = "referral_source";
    delivery.document.revision = 12;
    CatalogEntry first;
    first.id = "ref-1";
    first.title = "2ГИС";
    CatalogEntry hidden;
    hidden.id = "ref-2";
    hidden.title = "Газета";
    hidden.enabled = false;
    delivery.document.entries = {first, hidden};
    co_return delivery;
}

TEST_F(SettingsScreenTest, AServedReferralCatalogueIsShownReadOnly) {
    SettingsScreenInputs in = inputs(SettingsArea::business, adminFacts());
    in.sectionName = "clientsAndForms";
    // For other kinds it returns an empty function, which says that no catalogue is served for
    // them. Just the referral sources get a source to load from.
    in.catalogueLookup = [](std::string kind) -> std::function<QCoro::Task<std::optional<CatalogDelivery>>()> {
        if (kind != "referral_source") return {};
        return copyOfReferrals;
    };
    open(std::move(in));
    // The catalogue arrives through a task, so its first entry is waited for. After that, the
    // checks for what is absent mean something.
    ASSERT_TRUE(testing::spinUntil([this] { return find(QStringLiteral("referral-catalog-ref-1")) != nullptr; }));
    // The disabled entry must not be listed, and the editing field is gone: a list shared by the
    // organisation is not changed from this screen.
    EXPECT_EQ(find(QStringLiteral("referral-catalog-ref-2")), nullptr);
    EXPECT_EQ(find(QStringLiteral("referral_sources_field")), nullptr);
    // The revision 12 and the words about this computer's copy come from the scripted delivery, so
    // the note tells the reader that the list may be out of date.
    EXPECT_TRUE(labelText(QStringLiteral("referral_catalogue_note"))
                    .startsWith(QStringLiteral("Список «Откуда узнали» общий для всех компьютеров организации (ревизия "
                                               "12, копия этого компьютера).")));
}

TEST_F(SettingsScreenTest, StatusCardRows) {
    EXPECT_EQ(syncStatusLabel("Pending"), "Ожидают отправки");
    EXPECT_EQ(syncStatusLabel("DeadLetter"), "Требуют внимания");
    // A status without a wording of its own is shown under its raw name with a request to check
    // it, so a new kind of queue entry is not hidden.
    EXPECT_EQ(syncStatusLabel("Parked"), "Требует проверки: Parked");
    EXPECT_EQ(lastSuccessfulSyncText(std::nullopt), "Ещё не зафиксирована");
    snapshot.apiLine = "Доступность ещё не подтверждена";
    snapshot.updateLine = "Проверка обновления";
    // A count of zero still makes a row. This differs from having no counts at all, which is tried
    // further down and shows the line for an empty queue.
    snapshot.queueCounts = {{"Pending", 0}};
    open(inputs());
    open(S::systemStatus);
    ASSERT_TRUE(testing::spinUntil([this] { return find(QStringLiteral("sync_status_queue_Pending")) != nullptr; }));
    EXPECT_EQ(labelText(QStringLiteral("sync_status_queue_Pending_label")), QStringLiteral("Ожидают отправки"));
    EXPECT_EQ(labelText(QStringLiteral("sync_status_queue_Pending_count")), QStringLiteral("0"));
    EXPECT_EQ(labelText(QStringLiteral("sync_status_last_sync_value")), QStringLiteral("Ещё не зафиксирована"));
    click(QStringLiteral("sync_status_retry"));
    EXPECT_EQ(steps.back(), "sync");
    // An empty queue, an unknown status, a sync that runs.
    snapshot.queueCounts.clear();
    snapshot.syncInProgress = true;
    // The snapshot was changed while the screen was open, and this button makes the screen load it
    // again.
    click(QStringLiteral("sync_status_check"));
    ASSERT_TRUE(testing::spinUntil([this] { return find(QStringLiteral("sync_status_queue_empty")) != nullptr; }));
    // While a synchronisation runs, a second one must not be started by hand; the button returns
    // with the next snapshot, in which it has ended.
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("sync_status_retry"))->isEnabled());
    snapshot.syncInProgress = false;
    snapshot.queueCounts = {{"Parked", 3}};
    // The moment carries a fraction of .512 seconds, so the text shown has to deal with
    // milliseconds.
    snapshot.lastSuccessfulSync = Instant::fromMicrosSinceEpoch(1748786607512000, true);
    click(QStringLiteral("sync_status_check"));
    ASSERT_TRUE(testing::spinUntil([this] { return find(QStringLiteral("sync_status_queue_Parked")) != nullptr; }));
    EXPECT_EQ(labelText(QStringLiteral("sync_status_queue_Parked_label")), QStringLiteral("Требует проверки: Parked"));
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("sync_status_retry"))->isEnabled());
    // Compares the length alone, since the hour depends on the local time zone. A date of 10
    // characters, a blank and a time of 12 with milliseconds make 23.
    EXPECT_EQ(labelText(QStringLiteral("sync_status_last_sync_value")).size(), 23);
}

TEST_F(SettingsScreenTest, Screenshots) {
    for (const bool dark : {false, true}) {
        // The theme comes before open(), because the palette registered there is chosen by the
        // colours current at that moment.
        setAppDarkMode(dark);
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        snapshot.apiLine = "Последняя проверка: API доступен";
        snapshot.updateLine = "Проверка сейчас не выполняется. Установлено 3.0.42";
        snapshot.queueCounts = {{"Applied", 12}, {"Pending", 2}};
        open(inputs(SettingsArea::program, superFacts()), QSize(1280, 860));
        saveShot(QStringLiteral("settings_program") + suffix, *screen);
        // The five sections share one screen opened above, so each picture shows the section as it
        // looks after a switch and not after a fresh start.
        for (S section : {S::updates, S::systemStatus, S::interface, S::quickActions, S::workstation}) {
            open(section);
            testing::spinPending();
            saveShot(QStringLiteral("settings_section_") + settingsQText(settingsSectionName(section)) + suffix,
                     *screen);
        }
        // A window of 720 leaves a card of 672, below the limit of 760, so this picture shows the
        // layout with the picker.
        open(inputs(SettingsArea::program, superFacts()), QSize(720, 860));
        saveShot(QStringLiteral("settings_narrow") + suffix, *screen);
        SettingsScreenInputs help = inputs(SettingsArea::help, superFacts());
        open(std::move(help), QSize(1280, 860));
        saveShot(QStringLiteral("settings_help") + suffix, *screen);
        // Business sections are opened by name, one screen for each, and with super-administrator
        // facts, since finance catalogues would otherwise show the refusal.
        for (const char* name : {"clientsAndForms", "financeCatalogs", "catalogCategories"}) {
            SettingsScreenInputs business = inputs(SettingsArea::business, superFacts());
            business.sectionName = name;
            open(std::move(business), QSize(1280, 860));
            testing::spinPending();
            saveShot(QStringLiteral("settings_section_") + QString::fromUtf8(name) + suffix, *screen);
        }
        // Declared before the dialogs that have it as parent, so they are destroyed first. The
        // other way round, the window would delete them and their owning pointers would do so a
        // second time.
        QWidget window;
        registerAppPalette(&window, dark);
        window.resize(1280, 800);
        // The dialog is built directly and not run, so no modal loop holds up the test. It is
        // given its natural size before the picture because it is not shown.
        std::unique_ptr<QDialog> add = buildAddQuickActionDialog({Q::refreshLocal, Q::checkApi, Q::sellPart}, &window);
        add->adjustSize();
        saveShot(QStringLiteral("settings_add_quick_action_dialog") + suffix, *add);
        std::unique_ptr<QDialog> remove = buildSettingsQuestion(
            QStringLiteral("remove_expense_category_dialog"), QStringLiteral("Удалить категорию?"),
            QStringLiteral("Категория «Доставка» исчезнет из выбора на всех компьютерах. Старые расходы с этой "
                           "категорией сохранятся."),
            QStringLiteral("Отмена"), QStringLiteral("Удалить"), &window);
        remove->adjustSize();
        saveShot(QStringLiteral("settings_remove_category_dialog") + suffix, *remove);
    }
    // Puts the application-wide theme back to light once both rounds are done.
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
