/*
 * Exercises the avatar initials, sync button, account menu and search field of the top bar, partly
 * through plain functions and partly through live widgets. The menu tests go from a model to its
 * list of entries, then from a chosen value back to the model's callbacks, which append to one
 * call log. The search tests type into the field, move a fake clock by hand and read the recorded
 * queries and opened results. The dark mode switch outlives a test's own objects, so the tests
 * that use it end by going back to light.
 */
#include "../../ui/ui_screenshots.h"
#include "navigation/next_frame/shell_account_menu.h"
#include "navigation/next_frame/shell_search_field.h"
#include "navigation/next_frame/sync_buttons.h"
#include "support/fake_clock.h"
#include "support/text_contrast.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "support/legibility_check.h"

#include <memory>

namespace nurv {
namespace {

using Keys = std::vector<std::string>;

TEST(InitialsAvatar, Initials) {
    // The first letters of the first two words are taken, so "сидорович" adds nothing and "admin"
    // gives a single capital. A name without words gives "?".
    const std::pair<const char*, const char*> cases[] = {
        {"Иван Петров", "ИП"}, {"  иван   петров  сидорович ", "ИП"}, {"admin", "A"}, {"Ян", "Я"}, {"", "?"},
        {"   ", "?"},
    };
    for (const auto& [name, initials] : cases) EXPECT_EQ(initialsForAvatar(name), QString::fromUtf8(initials)) << name;
}

TEST(SyncButtons, TooltipsAndBadges) {
    EXPECT_EQ(syncQueueTooltip(false, 0), QStringLiteral("Синхронизация · очередь пуста"));
    EXPECT_EQ(syncQueueTooltip(false, 7), QStringLiteral("Синхронизация · в очереди 7"));
    EXPECT_EQ(syncQueueTooltip(true, 0), QStringLiteral("Синхронизация идёт · в очереди 0"));
    // The badge is empty at zero and capped above 99: 99 shows as it is, 100 already reads "99+".
    const std::pair<long long, const char*> badges[] = {{0, ""}, {1, "1"}, {99, "99"}, {100, "99+"}, {5000, "99+"}};
    for (const auto& [count, text] : badges) EXPECT_EQ(syncQueueBadgeText(count), QString::fromUtf8(text)) << count;

    int pressed = 0;
    SyncQueueIndicator indicator(false, 0, false, [&] { ++pressed; });
    indicator.show();
    QTest::mouseClick(&indicator, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
    // While a sync runs, the button is disabled and its icon turns, so a second press cannot start
    // another one.
    indicator.setState(true, 3, false, [&] { ++pressed; });
    EXPECT_FALSE(indicator.isEnabled());
    EXPECT_TRUE(indicator.rotation().turning());
    indicator.setState(false, 3, true, [&] { ++pressed; });  // busy shell
    EXPECT_FALSE(indicator.isEnabled());
    EXPECT_FALSE(indicator.rotation().turning());
    // The angle must return to zero with the stop, or the icon would rest tilted at whatever point
    // the turn had reached.
    EXPECT_EQ(indicator.rotation().angle(), 0.0);
}

// The callbacks capture this fixture's address, so it has to stay where it was built: a copy's
// callbacks would still write to the first object's log.
struct MenuFixture {
    std::vector<std::string> calls;
    MainWindowTopBar model;
    MenuFixture() {
        model.userCaption = "Иван Петров";
        model.pointCaption = "Прокат у реки";
        model.pointMenuEntries = {{"all", "Все точки", false}, {"7", "Прокат у реки", true}};
        model.choosePoint = [this](const std::string& v) { calls.push_back("point:" + v); };
        model.signOut = [this](bool force) { calls.push_back(force ? "signout:forced" : "signout"); };
        model.protectedShellTask = [this] { calls.push_back("password"); };
        ShellShiftState shift;
        shift.open = true;
        shift.toggle = [this] { calls.push_back("toggle"); };
        shift.toggleLabel = "Присоединиться к смене";
        shift.team = {{"Анна Смирнова", "08:30", false, false}, {"Иван Петров", std::nullopt, true, true}};
        // Two actions share the value "add" but have different callbacks, and "leave" has none at
        // all. The tests below rely on both oddities.
        shift.actions = {{"add", "Добавить коллегу", [this] { calls.push_back("add"); }},
                         {"add", "Добавить коллегу", [this] { calls.push_back("add2"); }},
                         {"leave", "Уйти со смены", {}}};
        // The shift is copied into the model here; its callbacks stay valid after the local
        // variable goes, since they captured the fixture and not the shift.
        model.shift = shift;
    }
};

// Items are shown by value and the rest by the name of their kind, so one list comparison covers
// order, grouping and presence together.
Keys valuesOf(const std::vector<AccountMenuEntry>& entries) {
    Keys values;
    for (const AccountMenuEntry& e : entries)
        values.push_back(e.kind == AccountMenuEntryKind::item ? e.value : std::string(enumValueName(e.kind)));
    return values;
}

TEST(ShellAccountMenu, EntriesFollowTheInputs) {
    MenuFixture f;
    const std::vector<AccountMenuEntry> entries = accountMenuEntries(f.model);
    EXPECT_EQ(valuesOf(entries), (Keys{"header", "divider", "caption", "point:all", "point:7", "divider", "caption",
                                       "shiftCard", "shift-toggle", "shift-action:add", "shift-action:add",
                                       "shift-action:leave", "divider", "password", "logout"}));
    // The indexes here and below count through the list just compared: 4 is "point:7", 8 is the
    // toggle and 11 is "leave". An entry added above them shifts these numbers.
    const AccountMenuEntry& toggle = entries[8];
    EXPECT_EQ(toggle.label, "Присоединиться к смене");
    EXPECT_EQ(toggle.icon, "sign_in");
    EXPECT_TRUE(toggle.emphasised);
    EXPECT_TRUE(entries[4].checked);
    EXPECT_FALSE(entries[11].enabled);  // no callback while busy

    // One point, busy shell, closed shift without a label, no password change.
    f.model.pointMenuEntries.resize(1);
    f.model.shift->open = true;
    f.model.shift->toggleLabel.reset();
    f.model.shift->toggle = {};
    f.model.protectedShellTask = {};
    const std::vector<AccountMenuEntry> busy = accountMenuEntries(f.model);
    // A single point leaves no choice to offer, so the whole point section goes, including its
    // divider and caption. The toggle thereby moves from index 8 to 4.
    EXPECT_EQ(valuesOf(busy), (Keys{"header", "divider", "caption", "shiftCard", "shift-toggle", "shift-action:add",
                                    "shift-action:add", "shift-action:leave", "divider", "logout"}));
    // Without a label in the model, the text follows the open flag. The empty toggle callback
    // keeps the entry in the list but disables it.
    EXPECT_EQ(busy[4].label, "Закрыть смену");
    EXPECT_FALSE(busy[4].enabled);
    EXPECT_FALSE(busy[4].emphasised);
    f.model.shift->open = false;
    // The entries are computed afresh from the model on each call, so the changed flag shows here
    // while the earlier list keeps its old text.
    EXPECT_EQ(accountMenuEntries(f.model)[4].label, "Открыть смену");
    EXPECT_TRUE(accountMenuEntries(f.model)[4].emphasised);
}

TEST(ShellAccountMenu, ChoicesReachTheirCallbacks) {
    MenuFixture f;
    for (const char* value : {"point:all", "point:7", "shift-toggle", "shift-action:add", "shift-action:leave",
                              "shift-action:none", "password", "logout", "unknown"})
        handleAccountMenuChoice(f.model, value);
    // One choice of "add" runs both actions with that value, in model order. "leave" has no
    // callback, and "none" and "unknown" match nothing, so these three leave no trace. A plain
    // logout signs out unforced.
    EXPECT_EQ(f.calls, (Keys{"point:all", "point:7", "toggle", "add", "add2", "password", "signout"}));
    f.calls.clear();
    // With the callbacks empty and the shift gone, the same values must be ignored quietly instead
    // of calling through an empty function.
    f.model.choosePoint = {};
    f.model.protectedShellTask = {};
    f.model.shift.reset();
    for (const char* value : {"point:all", "password", "shift-toggle", "shift-action:add"})
        handleAccountMenuChoice(f.model, value);
    EXPECT_TRUE(f.calls.empty());
}

TEST(ShellAccountMenu, PopupByMouse) {
    for (const bool dark : {false, true}) {
        // The mode is set before the widgets exist, so they are built in the theme under test.
        setAppDarkMode(dark);
        MenuFixture f;
        QWidget host;
        registerAppPalette(&host, dark);
        auto* layout = new QVBoxLayout(&host);
        // The host owns the menu as its parent. It is declared after the fixture and so destroyed
        // first, which takes the menu down before the model it was built from.
        auto* menu = new ShellAccountMenu(f.model, false, &host);
        layout->addWidget(menu, 0, Qt::AlignRight | Qt::AlignTop);
        host.resize(420, 80);
        host.show();
        // Showing and layout are processed before the click, whose default target is the centre of
        // the widget's final geometry.
        QApplication::processEvents();
        EXPECT_EQ(menu->toolTip(), QStringLiteral("Иван Петров · Прокат у реки"));
        EXPECT_EQ(menu->findChild<QLabel*>("nurv3-shift-state")->toolTip(), QStringLiteral("Смена открыта"));
        QTest::mouseClick(menu, Qt::LeftButton);
        QWidget* popup = menu->popup();
        ASSERT_NE(popup, nullptr);
        QApplication::processEvents();
        EXPECT_EQ(popup->width(), kAccountMenuWidth);
        EXPECT_EQ(popup->findChild<QLabel*>("nurv3-menu-point")->text(), QStringLiteral("Прокат у реки"));
        ASSERT_NE(popup->findChild<QWidget*>("nurv3-shift-team"), nullptr);
        auto* leave = popup->findChild<QPushButton*>("nurv3-shift-action-leave");
        EXPECT_FALSE(leave->isEnabled());
        EXPECT_TRUE(testing::saveScreenshot(
            *popup, dark ? QStringLiteral("account_menu_dark") : QStringLiteral("account_menu_light")));
        // The entries' icons are drawn ones, never signs of a font.
        EXPECT_EQ(testing::iconFindingWidgets(*popup), std::vector<QString>{});
        QTest::mouseClick(leave, Qt::LeftButton);  // disabled: nothing
        QTest::mouseClick(popup->findChild<QPushButton*>("nurv3-point-all"), Qt::LeftButton);
        // Pending events run before the checks, so that closing the popup has finished. From here
        // on the popup pointer must not be used.
        QApplication::processEvents();
        EXPECT_EQ(f.calls, (Keys{"point:all"}));
        EXPECT_EQ(menu->popup(), nullptr);  // closed by the choice
    }
    setAppDarkMode(false);
}

// The field is a child of the host, and members are destroyed in reverse order. Keep the host
// below the clock and the vectors, so that the field goes before the things its callbacks write
// to.
struct SearchFixture {
    testing::FakeClock clock;
    std::vector<std::string> queries;
    std::vector<ShellSearchResult> opened;
    std::vector<ShellSearchResult> answer;
    QWidget host;
    TopBarSearchField* field = nullptr;

    SearchFixture() {
        field = new TopBarSearchField(
            clock,
            [this](std::string q) -> QCoro::Task<std::vector<ShellSearchResult>> {
                queries.push_back(q);
                // The coroutine never suspends, so the results are already in the field when
                // advancing the clock returns. It hands out a copy, leaving the prepared answer
                // for later queries.
                co_return std::vector<ShellSearchResult>(answer);
            },
            [this](const ShellSearchResult& r) { opened.push_back(r); }, &host);
        field->setGeometry(10, 10, 300, 42);
        host.resize(480, 600);
        host.show();
        QApplication::processEvents();
    }
    // Typed key by key (QTest maps only ASCII letters to keys).
    void type(const QString& text) {
        for (const QChar c : text) {
            // The key code is zero and the letter travels as the event's text, which is what a
            // line edit inserts. That way Cyrillic can be typed too.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field->lineEdit(), &press);
        }
    }
};

TEST(TopBarSearchField, DebounceAndChoice) {
    SearchFixture f;
    f.answer = {{Nurv3SearchKind::rental, "r-1", "Иван", "Катается · Stels", std::nullopt},
                {Nurv3SearchKind::client, "client:next:5", "Иван Петров", "", FoundSearchHit{}}};
    f.type(QStringLiteral("и"));
    f.clock.advance(std::chrono::milliseconds(500));
    EXPECT_TRUE(f.queries.empty());  // one letter asks nothing
    f.type(QStringLiteral("в"));
    f.clock.advance(std::chrono::milliseconds(199));
    EXPECT_TRUE(f.queries.empty());
    f.type(QStringLiteral("а"));  // the wait starts again
    f.clock.advance(std::chrono::milliseconds(199));
    EXPECT_TRUE(f.queries.empty());
    // This is 200 ms after the last letter but 399 ms after the second one, which proves that a
    // keystroke restarts the wait. One query goes out, with the full text.
    f.clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(f.queries, (Keys{"ива"}));
    ASSERT_TRUE(f.field->resultsPanel() && f.field->resultsPanel()->isVisible());
    // A row's object name joins the kind and the id of its result, which is how a test finds a
    // particular row.
    EXPECT_NE(f.field->resultsPanel()->findChild<QWidget*>("nurv3-search-rental-r-1"), nullptr);
    EXPECT_LE(f.field->resultsPanel()->height(), kShellSearchResultsMaxHeight);
    // The first row is highlighted when results arrive, so one step down lands on index 1, and
    // Return opens that row. Choosing also empties the field and hides the panel.
    QTest::keyClick(f.field->lineEdit(), Qt::Key_Down);
    EXPECT_EQ(f.field->highlighted(), 1);
    QTest::keyClick(f.field->lineEdit(), Qt::Key_Return);
    ASSERT_EQ(f.opened.size(), 1u);
    EXPECT_EQ(f.opened[0].id, "client:next:5");
    EXPECT_TRUE(f.field->lineEdit()->text().isEmpty());
    EXPECT_FALSE(f.field->resultsPanel()->isVisible());
}

// The results under a field of either theme: the rows take the field's
// palette, the highlighted one (its id holds colons) is filled in
// primaryTint, the others lie on the surface, and every text reads.
TEST(TopBarSearchField, TheHighlightedRowReadsInBothThemes) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        const AppPalette& palette = dark ? darkAppPalette() : lightAppPalette();
        SearchFixture f;
        registerAppPalette(&f.host, dark);
        testing::fillWithPageBackground(f.host);
        f.answer = {{Nurv3SearchKind::client, "client:next:5", "Иван Петров", "+7 900 000-00-05", FoundSearchHit{}},
                    {Nurv3SearchKind::rental, "r-1", "Иван", "Катается · Stels", std::nullopt}};
        f.type(QStringLiteral("ив"));
        f.clock.advance(std::chrono::milliseconds(200));
        QApplication::processEvents();
        QWidget* panel = f.field->resultsPanel();
        ASSERT_TRUE(panel && panel->isVisible());
        auto* first = panel->findChild<ShellSearchResultRow*>("nurv3-search-client-client:next:5");
        auto* second = panel->findChild<ShellSearchResultRow*>("nurv3-search-rental-r-1");
        ASSERT_TRUE(first && second);
        EXPECT_TRUE(first->highlighted());
        EXPECT_FALSE(second->highlighted());
        const QImage image = panel->grab().toImage();
        EXPECT_TRUE(image.save(testing::screenshotPath(dark ? QStringLiteral("search_results_highlight_dark")
                                                            : QStringLiteral("search_results_highlight_light"))));
        // Samples a row 3 pixels from its left edge at half height, where its fill and not its
        // text is expected. The point is mapped to the panel because the image was grabbed from
        // the panel, not the row.
        const auto fillOf = [&](QWidget* row) {
            return image.pixelColor(row->mapTo(panel, QPoint(3, row->height() / 2)));
        };
        EXPECT_EQ(fillOf(first), palette.primaryTint) << dark;
        EXPECT_EQ(fillOf(second), palette.surface) << dark;
        // Every finding becomes a failure of its own, so one run lists all the unreadable texts of
        // a theme.
        for (const auto& finding : testing::lowContrastTexts(*panel, image)) ADD_FAILURE() << dark << " " << finding;
    }
    setAppDarkMode(false);
}

TEST(TopBarSearchField, StaleAnswersAndThePlaceholder) {
    SearchFixture f;
    f.answer = {
        {Nurv3SearchKind::none, "", "Ничего не найдено", "Проверь имя, телефон или номер велосипеда", std::nullopt}};
    f.type(QStringLiteral("zz"));
    f.clock.advance(std::chrono::milliseconds(200));
    QWidget* none = f.field->resultsPanel()->findChild<QWidget*>("nurv3-search-none");
    ASSERT_NE(none, nullptr);
    // Mouse and keyboard are both tried, since either one could open a row. The typed text also
    // has to survive, unlike after a real choice.
    QTest::mouseClick(none, Qt::LeftButton);
    QTest::keyClick(f.field->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(f.opened.empty());  // the placeholder opens nothing
    EXPECT_EQ(f.field->lineEdit()->text(), QStringLiteral("zz"));
    // An answer for an older text is dropped.
    f.field->applyResults(0, "zz", {{Nurv3SearchKind::client, "c", "Старый", "", std::nullopt}});
    // The late answer carries the current text "zz", so the text cannot give it away; its first
    // argument, 0, is what marks it as outdated. The placeholder therefore stays the only result.
    EXPECT_EQ(f.field->results().size(), 1u);
    EXPECT_EQ(f.field->results()[0].kind, Nurv3SearchKind::none);
    // Shortening to one letter clears the results.
    QTest::keyClick(f.field->lineEdit(), Qt::Key_Backspace);
    // No clock is advanced here: the old results must go at once with the keystroke, not after the
    // wait.
    EXPECT_TRUE(f.field->results().empty());
    EXPECT_FALSE(f.field->resultsPanel()->isVisible());
}

}  // namespace
}  // namespace nurv
