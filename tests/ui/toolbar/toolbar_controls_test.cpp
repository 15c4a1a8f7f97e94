/*
 * Drives the toolbar's controls with simulated clicks, keys and pointer moves, and checks what
 * they report, show and paint. Most tests place widgets in the fixture's exposed window;
 * animations move on through a stepped driver and dates come from a fake clock, so a test decides
 * how much time has passed. Colours are checked by grabbing or rendering a widget and reading its
 * pixels. The dark flag is global, so a test sets it before building widgets and the fixture puts
 * it back to light.
 */
#include "ui/fields/select_menu_overlay.h"
#include "ui/fields/select_menu_panel.h"
#include "ui/kit/section_toolbar.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/toolbar/spinning_icon.h"
#include "ui/toolbar/toolbar_action_item.h"
#include "ui/toolbar/toolbar_caption.h"
#include "ui/toolbar/toolbar_card_toggle.h"
#include "ui/toolbar/toolbar_date_field.h"
#include "ui/toolbar/toolbar_dropdown.h"
#include "ui/toolbar/toolbar_search_field.h"
#include "ui_screenshots.h"

#include "support/fake_clock.h"
#include "support/legibility_check.h"
#include "support/stepped_animation_driver.h"
#include "support/text_contrast.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include "support/async_test.h"

namespace nurv {
namespace {

// An open arc in a single colour on a transparent ground: the gap makes a turn of the icon
// visible, and the one ink lets a test tell whether the icon was recoloured. Qt counts arc angles
// in sixteenths of a degree, so 270 * 16 = 4320 is three quarters of a circle.
QIcon dotIcon() {
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x07, 0x79, 0x9C), 2));
    p.drawArc(QRectF(3, 3, 12, 12), 0, 270 * 16);
    return QIcon(pixmap);
}

// Holds the window that the placed widgets live in and the time sources they run on.
class ToolbarControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(760, 400);
        window->show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(window.get()));
    }
    // The menu is dismissed and 300 ms of animation are run while the window still exists, because
    // a closing panel stays among the window's children for a while. The window then takes the
    // placed widgets with it, and the light set is restored for the next test.
    void TearDown() override {
        dismissActiveDropdownMenu();
        driver.advanceMs(300);
        window.reset();
        setAppDarkMode(false);
    }
    // Reparenting hides a widget and moves it to the parent's origin, so the position and show()
    // come after setParent(). The window owns the widget from here on; a test may still delete it
    // earlier, which takes it out of the window.
    template <typename T>
    T* place(T* widget, QPoint at) {
        widget->setParent(window.get());
        widget->move(at);
        widget->show();
        return widget;
    }
    // The item of the open menu by its row, or null when no menu is open or the row does not
    // exist. A panel that is fading out can still be found beside a newly opened one, so closing
    // panels are passed over; otherwise a click could land on the old menu.
    QAbstractButton* menuItem(int index) {
        for (auto* panel : window->findChildren<SelectMenuPanel*>()) {
            if (!panel->closing())
                return panel->findChild<QAbstractButton*>(QStringLiteral("select-menu-item-%1").arg(index));
        }
        return nullptr;
    }

    // The driver and the clock are declared before the window, so they are destroyed after it and
    // the widgets in it.
    testing::SteppedAnimationDriver driver;
    testing::FakeClock clock{Instant::fromMillisSinceEpoch(1741132800000)};  // 2025-03-05T00:00Z
    std::unique_ptr<QWidget> window;
};

// Two names give three items, since «Все» with an empty value is put first: «Ремонт», second in
// the input, is at index 2. A value that is not among the items maps to the empty string, which is
// the value of that first item.
TEST(ToolbarDropdownItems, AllFirstAndUnknownValuesShowEmpty) {
    const std::vector<SelectMenuItem> items = toolbarDropdownItems({QStringLiteral("Готов"), QStringLiteral("Ремонт")});
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].label, QStringLiteral("Все"));
    EXPECT_EQ(items[0].value.toString(), QString());
    EXPECT_EQ(items[2].value.toString(), QStringLiteral("Ремонт"));
    EXPECT_EQ(dropdownShownValue(QStringLiteral("Ремонт"), items), QStringLiteral("Ремонт"));
    EXPECT_EQ(dropdownShownValue(QStringLiteral("Продан"), items), QString());
    // This list brings its own entry for everything, so nothing is put in front of it: two entries
    // in, two items out.
    const std::vector<SelectMenuItem> filters = listFilterDropdownItems(
        {{QString(), QStringLiteral("Все клиенты")},
         {QStringLiteral("passport_missing"), QStringLiteral("Скан есть, паспорт не заполнен")}});
    EXPECT_EQ(filters.size(), 2u);
    EXPECT_EQ(dropdownShownValue(QStringLiteral("nope"), filters), QString());
}

// Text that is no date falls back to the clock's day. A date outside the picker's range moves to
// the nearer end: 01.06.2019 becomes 01.01.2020 and 2040-02-01 becomes 01.01.2035. The last case
// also shows that the year-first form is parsed, as unparsed text would have given 05.03.2025.
TEST(DatePickerInitialDate, ParsedTextTodayOrTheNearestEndOfTheRange) {
    testing::FakeClock clock{Instant::fromMillisSinceEpoch(1741132800000)};
    EXPECT_EQ(datePickerInitialDate(QStringLiteral("31.12.2024"), clock), QDate(2024, 12, 31));
    EXPECT_EQ(datePickerInitialDate(QStringLiteral("когда-нибудь"), clock), QDate(2025, 3, 5));
    EXPECT_EQ(datePickerInitialDate(QStringLiteral("01.06.2019"), clock), QDate(2020, 1, 1));
    EXPECT_EQ(datePickerInitialDate(QStringLiteral("2040-02-01"), clock), QDate(2035, 1, 1));
}

// A value missing from the list is displayed as «Все» without being reported as a change: the
// changes at the end hold just the two choices made by clicks.
TEST_F(ToolbarControlsTest, DropdownWithAnUnknownValueShowsAllAndChoosingAllReportsEmpty) {
    std::vector<QString> changes;
    auto* dropdown = place(new ToolbarDropdown(
                               QStringLiteral("Продан"), {QStringLiteral("Готов"), QStringLiteral("Ремонт")},
                               [&](const QString& v) { changes.push_back(v); }, true),
                           {10, 10});
    EXPECT_EQ(dropdown->shownText(), QStringLiteral("Все"));
    EXPECT_EQ(dropdown->size(), QSize(190, 46));
    QTest::mouseClick(dropdown, Qt::LeftButton);
    ASSERT_NE(menuItem(2), nullptr);
    // Row 0 is «Все», so row 2 is the second given value, «Ремонт».
    QTest::mouseClick(menuItem(2), Qt::LeftButton);
    // Lets the first menu finish closing, so that the next click on the dropdown opens a new one.
    driver.advanceMs(300);
    QTest::mouseClick(dropdown, Qt::LeftButton);
    // Choosing «Все» must report the empty string and not the item's label.
    QTest::mouseClick(menuItem(0), Qt::LeftButton);
    EXPECT_EQ(changes, (std::vector<QString>{QStringLiteral("Ремонт"), QString()}));
}

TEST_F(ToolbarControlsTest, DisabledDropdownDoesNotOpen) {
    auto* dropdown = place(new ToolbarDropdown(
                               QString(), {QStringLiteral("Готов")}, [](const QString&) {}, false),
                           {10, 10});
    QTest::mouseClick(dropdown, Qt::LeftButton);
    EXPECT_FALSE(selectMenuIsOpen());
}

// The picker opens on the date already in the text, and accepting it writes the chosen day back as
// DD.MM.YYYY with one change call.
TEST_F(ToolbarControlsTest, TheDateFieldWritesTheChosenDay) {
    auto* controller = new QLineEdit(QStringLiteral("31.12.2024"));
    int changes = 0;
    auto* field = place(new ToolbarDateField(
                            controller, true, [&] { ++changes; }, clock),
                        {10, 10});
    QTest::mouseClick(field->pickerButton(), Qt::LeftButton);
    ASSERT_NE(field->picker(), nullptr);
    auto* calendar = field->picker()->findChild<QCalendarWidget*>(QStringLiteral("toolbar-date-calendar"));
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 12, 31));
    calendar->setSelectedDate(QDate(2025, 3, 5));
    field->picker()->accept();
    EXPECT_EQ(controller->text(), QStringLiteral("05.03.2025"));
    EXPECT_EQ(changes, 1);
    // No event loop runs between the steps of a test, and processing ordinary events need not run
    // deferred deletions. Sending them by hand lets a picker released with deleteLater() go before
    // the next one is opened.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Cancelling changes nothing; a disabled field opens no picker.
    QTest::mouseClick(controller, Qt::LeftButton);
    // The click went to the text input this time, not to the picker button: both open the
    // calendar.
    ASSERT_NE(field->picker(), nullptr);
    field->picker()->reject();
    EXPECT_EQ(changes, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    field->setEnabled(false);
    // Called directly because Qt delivers no mouse clicks to a disabled widget; the refusal has to
    // come from openPicker() itself.
    field->openPicker();
    EXPECT_EQ(field->picker(), nullptr);
}

// The search field's clear button is a cross drawn in the field's muted ink
// (not the style's icon read from an image file): shown while the field holds
// a text, it clears the field and reports the empty search at once.
TEST_F(ToolbarControlsTest, TheSearchFieldsClearButtonIsDrawnAndClears) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Set before the field is built, so the cross is first drawn in the set under test.
        setAppDarkMode(dark);
        std::vector<QString> reported;
        auto* line = new QLineEdit;
        auto* field = place(new ToolbarSearchField({line, QStringLiteral("Клиент или велосипед"), true, 260,
                                                    [&reported](const QString& text) { reported.push_back(text); }},
                                                   clock),
                            QPoint(10, 10));
        // Qt's built-in clear button must stay off, or the field would show two of them.
        EXPECT_FALSE(line->isClearButtonEnabled());
        auto* clear = line->findChild<QAction*>(QStringLiteral("toolbar_search_clear"));
        ASSERT_NE(clear, nullptr);
        EXPECT_FALSE(clear->isVisible());
        QTest::keyClicks(line, QStringLiteral("Stels"));
        EXPECT_TRUE(clear->isVisible());
        // Pixels with an alpha above 200 count as ink, which leaves out the soft edges of the
        // strokes. The differences of the three channels are added up and may reach 12: offsets of
        // 4, 3 and 1 make 8 and pass, offsets of 5 in each make 15 and fail.
        const QColor muted = currentAppColors().textMuted;
        const QImage cross = clear->icon().pixmap(QSize(16, 16)).toImage();
        int inked = 0;
        for (int y = 0; y < cross.height(); ++y)
            for (int x = 0; x < cross.width(); ++x)
                if (const QColor ink = cross.pixelColor(x, y); ink.alpha() > 200) {
                    ++inked;
                    EXPECT_LE(std::abs(ink.red() - muted.red()) + std::abs(ink.green() - muted.green()) +
                                  std::abs(ink.blue() - muted.blue()),
                              12);
                }
        // An empty icon would pass the loop above without a single comparison, so some ink is
        // required.
        EXPECT_GT(inked, 4);
        const QImage shot = field->grab().toImage();
        EXPECT_TRUE(shot.save(testing::screenshotPath(dark ? QStringLiteral("toolbar_search_clear_dark")
                                                           : QStringLiteral("toolbar_search_clear_light"))));
        for (const auto& finding : testing::lowContrastTexts(*field, shot)) ADD_FAILURE() << finding;
        clear->trigger();
        EXPECT_EQ(line->text(), QString());
        EXPECT_FALSE(clear->isVisible());
        // Neither the clock nor the driver is moved after trigger(), so a report that waits for
        // the typing delay would not be here yet.
        ASSERT_FALSE(reported.empty());
        EXPECT_EQ(reported.back(), QString());
        // Removed before the next theme's field is placed at the same spot.
        delete field;
    }
}

// A missing callback makes an item disabled, while a busy item keeps accepting presses. The second
// half gives the same long label to a plain and a primary item to compare the room they leave for
// it.
TEST_F(ToolbarControlsTest, ActionItemsDisabledBusyAndCut) {
    auto* disabled = place(new ToolbarActionItem({QStringLiteral("Экспорт"), nullptr, dotIcon()}), {10, 10});
    EXPECT_FALSE(disabled->isEnabled());
    int presses = 0;
    auto* busy =
        place(new ToolbarActionItem({QStringLiteral("Обновить"), [&] { ++presses; }, dotIcon(), true}), {10, 70});
    ASSERT_NE(busy->spinner(), nullptr);
    EXPECT_TRUE(busy->spinner()->spinning());
    // The angle is read on both sides of a driver step, so the turn is tied to the driver's time
    // and not to how long the test takes.
    const double before = busy->spinner()->angle();
    driver.advanceMs(200);
    EXPECT_NE(busy->spinner()->angle(), before);
    QTest::mouseClick(busy, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    const QString longLabel = QStringLiteral("Очень длинное название действия, которое не помещается");
    auto* plain = place(new ToolbarActionItem({longLabel, [] {}}), {10, 130});
    auto* primary = place(new ToolbarActionItem({longLabel, [] {}, {}, false, false, true}), {10, 190});
    // 0x2026 is the character «…». The plain label may be at most 142 wide and the primary one
    // 260, so the primary item keeps more of the same text before the cut.
    EXPECT_TRUE(plain->labelView()->text().endsWith(QChar(0x2026)));
    EXPECT_LE(plain->labelView()->maximumWidth(), 142);
    EXPECT_EQ(primary->labelView()->maximumWidth(), 260);
    EXPECT_GT(primary->labelView()->text().size(), plain->labelView()->text().size());
    EXPECT_EQ(plain->property("toolbarItemKind").toString(), QStringLiteral("button"));
}

// A label longer than its room shows its words on two lines, cut only
// where two lines do not hold it; the look check finds a button's label cut
// with «…», which a one-line cut would pass (the cut text fits its room).
TEST_F(ToolbarControlsTest, ALongLabelWrapsToTwoLinesAndTheLookCheckFindsACutOne) {
    QFont font;
    font.setPixelSize(14);
    font.setBold(true);
    const QFontMetrics metrics(font);
    const struct {
        const char* label;
        const char* shown;
    } cases[] = {
        {"История", "История"},
        {"Открыть пользователя", "Открыть\nпользователя"},
        {"Удалить пользователя", "Удалить\nпользователя"},
        {"Переместить на другую точку", "Переместить на\nдругую точку"},
    };
    // The expected break falls between words: the four words of the last case come out as two
    // lines of two. Checking the width of every resulting line catches a break that leaves one of
    // them too long for the room.
    for (const auto& c : cases) {
        const QString shown = toolbarLabelLines(QString::fromUtf8(c.label), metrics, kToolbarLabelMaxWidth);
        EXPECT_EQ(shown, QString::fromUtf8(c.shown)) << c.label;
        for (const QString& line : shown.split(QLatin1Char('\n')))
            EXPECT_LE(metrics.horizontalAdvance(line), kToolbarLabelMaxWidth) << c.label;
    }

    // The counterexample for the look check: its label is wrapped by the item itself and must not
    // be reported.
    auto* whole = place(new ToolbarActionItem({QStringLiteral("Открыть пользователя"), [] {}}), {10, 10});
    whole->resize(whole->sizeHint());
    // A button with a label cut by hand. The label starts at x = 14 and the button is 28 wider
    // than it, so 14 remain on either side: nothing is clipped by the geometry, and the shortened
    // text is the sole sign of the cut.
    auto* cut = place(new QPushButton, {10, 80});
    auto* cutLabel = new QLabel(metrics.elidedText(QStringLiteral("Удалить пользователя"), Qt::ElideRight, 142), cut);
    cutLabel->setObjectName(QStringLiteral("cut-toolbar-label"));
    cutLabel->setFont(font);
    cutLabel->setToolTip(QStringLiteral("Удалить пользователя"));
    cutLabel->adjustSize();
    cut->resize(cutLabel->width() + 28, 46);
    cutLabel->move(14, 12);
    cutLabel->show();
    QCoreApplication::processEvents();
    const QImage image = window->grab().toImage();
    std::vector<QString> cutNames;
    // Findings of other kinds are left aside. Comparing the whole list of names means that the cut
    // label is found exactly once and the wrapped one not at all.
    for (const testing::LegibilityFinding& finding : testing::legibilityFindings(*window, image))
        if (finding.kind == QLatin1String("cut")) cutNames.push_back(finding.widget);
    EXPECT_EQ(cutNames, std::vector<QString>{QStringLiteral("cut-toolbar-label")});
}

// The icon of a filled primary item, turning while busy or still, is drawn
// in the text's on-primary colour (the icon's own primary would vanish into
// the fill); a plain item keeps the icon's colours.
TEST_F(ToolbarControlsTest, APrimaryItemDrawsItsIconInOnPrimary) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        const QColor onPrimary = currentAppColors().onPrimary;
        // The colour of the most opaque pixel. Rendering with DrawChildren alone leaves out the
        // widget's background, so the image stays transparent except for the icon. Soft edges have
        // a lower alpha and lose to the full strokes, and among equally opaque pixels the first
        // one found is kept. A blank icon gives an invalid colour.
        const auto inkOf = [](QWidget* icon) {
            QImage image(icon->size(), QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            icon->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            QColor ink;
            int strongest = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) > strongest) {
                        strongest = qAlpha(image.pixel(x, y));
                        ink = QColor::fromRgb(image.pixel(x, y));
                    }
            return ink;
        };
        auto* busy =
            place(new ToolbarActionItem({QStringLiteral("Сохранить"), [] {}, dotIcon(), true, false, true}), {10, 10});
        ASSERT_NE(busy->spinner(), nullptr);
        EXPECT_EQ(inkOf(busy->spinner()).rgb(), onPrimary.rgb()) << dark;
        // A still item shows its icon in a label instead of a spinner, so the recolouring is
        // checked on this second way of drawing as well.
        auto* still =
            place(new ToolbarActionItem({QStringLiteral("Сохранить"), [] {}, dotIcon(), false, false, true}), {10, 70});
        auto* icon = still->findChild<QLabel*>(QStringLiteral("toolbar-action-icon"));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(inkOf(icon).rgb(), onPrimary.rgb()) << dark;
        auto* plain = place(new ToolbarActionItem({QStringLiteral("Обновить"), [] {}, dotIcon(), true}), {10, 130});
        // The expected value is the pen colour of dotIcon(), the same in both themes: a plain item
        // does not adapt the icon it was given.
        EXPECT_EQ(inkOf(plain->spinner()).rgb(), QColor(0x07, 0x79, 0x9C).rgb()) << dark;
        // The items are deleted so that the next theme's items do not lie over them.
        delete busy;
        delete still;
        delete plain;
    }
}

// Elements too wide for one row wrap onto the next instead of being
// squeezed: every label shows whole and every element lies inside the bar.
TEST_F(ToolbarControlsTest, APlainToolbarWrapsInsteadOfCuttingLabels) {
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    std::vector<QWidget*> items;
    for (const char* label : {"Все", "Сегодня", "Активные", "Просрочены", "Не оплачены", "Закрытые", "История"})
        items.push_back(new ToolbarActionItem({QString::fromUtf8(label), [] {}}));
    // The divider takes part in the checks of place and rows; the cast below gives null for it, so
    // the label checks pass it by.
    items.push_back(new ToolbarDivider);
    auto* bar = new SectionToolbar(items, QStringLiteral("rentals_filters"));
    column->addWidget(bar);
    column->addStretch(1);
    // The same bar is resized from wide to narrow, so it has to lay out its existing elements
    // again.
    for (const int width : {1600, 700, 420}) {
        SCOPED_TRACE(width);
        page.resize(width, 400);
        page.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&page));
        QApplication::processEvents();
        int rows = 0;
        int lastTop = -1;
        for (QWidget* item : items) {
            // Taken in the bar's coordinates, whatever containers lie between the bar and the
            // element.
            const QRect placed(item->mapTo(bar, QPoint(0, 0)), item->size());
            EXPECT_TRUE(bar->rect().contains(placed)) << placed.x() << "," << placed.y();
            if (auto* action = dynamic_cast<ToolbarActionItem*>(item)) {
                // A label narrower than its size hint would be squeezed even where its text has no
                // «…».
                EXPECT_GE(action->labelView()->width(), action->labelView()->sizeHint().width());
                EXPECT_FALSE(action->labelView()->text().endsWith(QChar(0x2026)));
            }
            // A row begins where an element's top is lower than the lowest top so far: tops of 0,
            // 0, 50 and 50 give two rows. Starting from -1 lets an element at the very top count
            // as the first row.
            if (placed.y() > lastTop) {
                ++rows;
                lastTop = placed.y();
            }
        }
        // One row is expected at 1600 and more than one at 700 and 420.
        EXPECT_EQ(rows > 1, width < 1000) << rows;
    }
}

// The pointer moved onto the item from the page's corner (Qt sees no move
// to where it already is), over the item's own margin: over its text the
// sheet's hover rule is not drawn.
void hoverOver(QWidget* page, QWidget* item) {
    QTest::mouseMove(page, QPoint(2, 2));
    QApplication::processEvents();
    QTest::mouseMove(item, QPoint(3, item->height() / 2));
    QApplication::processEvents();
}

// The toolbar's action items in every look and state, on the page as they
// are placed: plain, primary, destructive, disabled, a primary disabled
// later, and one under the pointer; under the theme's
// own sheet when `themed` (as in the window) or on a bare page.
std::unique_ptr<QWidget> actionItemsPage(bool themed) {
    auto page = std::make_unique<QWidget>();
    if (themed) applyActiveTheme(page.get());
    testing::fillWithPageBackground(*page);
    page->resize(1000, 70);
    // Built enabled and disabled further down, so it goes through a change of state after its look
    // was set, unlike «Экспорт», which is disabled from the start by its missing callback.
    auto* primaryLater = new ToolbarActionItem({QStringLiteral("Сохранить"), [] {}, dotIcon(), false, false, true});
    auto* hovered = new ToolbarActionItem({QStringLiteral("Наведён"), [] {}, dotIcon()});
    hovered->setObjectName(QStringLiteral("hovered_item"));
    auto* toolbar = new SectionToolbar(
        {new ToolbarActionItem({QStringLiteral("Новый"), [] {}, dotIcon()}),
         new ToolbarActionItem({QStringLiteral("Создать"), [] {}, dotIcon(), false, false, true}),
         new ToolbarActionItem({QStringLiteral("Удалить"), [] {}, dotIcon(), false, true}),
         new ToolbarActionItem({QStringLiteral("Экспорт"), nullptr, dotIcon()}), primaryLater, hovered},
        QStringLiteral("states_toolbar"), page.get());
    // A fixed geometry keeps two pages comparable pixel by pixel.
    toolbar->setGeometry(0, 10, 1000, 50);
    primaryLater->setEnabled(false);
    page->show();
    // An ASSERT returns without a value and cannot be used in a function that returns one, so this
    // is an EXPECT.
    EXPECT_TRUE(testing::waitForWindowExposed(page.get()));
    // Comes after the page is exposed, as the pointer cannot enter a window that is not on screen.
    hoverOver(page.get(), hovered);
    return page;
}

// Each action item carries one sheet, its text's colour in it (Qt parses
// and matches every widget's own sheet apart), and a theme switch gives the
// items the look of items built in the new theme, in every state.
TEST_F(ToolbarControlsTest, AnActionItemCarriesOneSheetAndATurnedThemeLooksAsBuiltInIt) {
    // The pointer goes to the pages: the fixture's window would take it.
    window->hide();
    for (const bool themed : {false, true}) {
        for (const bool fromDark : {false, true}) {
            SCOPED_TRACE(std::string(themed ? "themed " : "bare ") + (fromDark ? "dark to light" : "light to dark"));
            setAppDarkMode(fromDark);
            std::unique_ptr<QWidget> turned = actionItemsPage(themed);
            // The parts inside an item must have no sheet of their own; the item's sheet reaches
            // them through the widget tree.
            for (ToolbarActionItem* item : turned->findChildren<ToolbarActionItem*>()) {
                for (QWidget* part : item->findChildren<QWidget*>())
                    EXPECT_TRUE(part->styleSheet().isEmpty()) << part->objectName().toStdString();
            }
            const QImage before = turned->grab().toImage();
            // The hover rule is what draws the hovered item.
            auto* hovered = turned->findChild<ToolbarActionItem*>(QStringLiteral("hovered_item"));
            ASSERT_NE(hovered, nullptr);
            ASSERT_TRUE(hovered->underMouse());
            // Moving the pointer away must change the picture, which proves that the hover look
            // was in it. The pointer then goes back, so that the page is compared in the same
            // state as the fresh one.
            QTest::mouseMove(turned.get(), QPoint(2, 2));
            QApplication::processEvents();
            EXPECT_NE(turned->grab().toImage(), before);
            hoverOver(turned.get(), hovered);
            setAppDarkMode(!fromDark);
            QApplication::processEvents();
            const QImage shot = turned->grab().toImage();
            EXPECT_NE(shot, before);
            // Off the screen: the fresh page gets the pointer.
            turned->hide();
            // Built while the new theme is already set, with its own hovered item, so the equality
            // below covers the hover look too.
            std::unique_ptr<QWidget> fresh = actionItemsPage(themed);
            const QImage built = fresh->grab().toImage();
            EXPECT_EQ(shot, built);
            // Named by the theme the page ends in: a themed page that started dark is saved as
            // toolbar_action_states_themed_light.
            const QString name = QStringLiteral("toolbar_action_states_") + (themed ? "themed_" : "bare_") +
                                 (fromDark ? "light" : "dark");
            EXPECT_TRUE(built.save(testing::screenshotPath(name)));
        }
    }
    setAppDarkMode(false);
}

TEST_F(ToolbarControlsTest, ScreenshotsOfAToolbar) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        auto* page = new QWidget;
        testing::fillWithPageBackground(*page);
        page->resize(1180, 140);
        auto* column = new QVBoxLayout(page);
        auto* first = new SectionToolbar(
            {new ToolbarActionItem({QStringLiteral("Новый клиент"), [] {}, dotIcon(), false, false, true}),
             new ToolbarActionItem({QStringLiteral("Сохраняю"), [] {}, dotIcon(), true, false, true}),
             new ToolbarActionItem({QStringLiteral("Обновить"), [] {}, dotIcon(), true}),
             new ToolbarActionItem({QStringLiteral("Удалить"), [] {}, {}, false, true}),
             new ToolbarActionItem({QStringLiteral("Экспорт"), nullptr}), new ToolbarDivider,
             new ToolbarCardToggle(true, [] {}), new ToolbarCardToggle(false, [] {})},
            QStringLiteral("clients_toolbar"));
        // The input controls share the second bar, with one dropdown on its empty value and one
        // filter on a chosen value.
        auto* second = new SectionToolbar(
            {new ToolbarSearchField({new QLineEdit, QStringLiteral("Поиск по имени или телефону")}, clock),
             new ToolbarLabeledItem(QStringLiteral("Статус"),
                                    new ToolbarDropdown(
                                        QString(), {QStringLiteral("Готов")}, [](const QString&) {}, true)),
             new ListFilterDropdown(
                 QStringLiteral("passport_missing"),
                 {{QString(), QStringLiteral("Все клиенты")},
                  {QStringLiteral("passport_missing"), QStringLiteral("Скан есть, паспорт не заполнен")}},
                 [](const QString&) {}, true, 240),
             new ToolbarCaption(QStringLiteral("с")),
             new ToolbarDateField(
                 new QLineEdit(QStringLiteral("05.03.2025")), true, [] {}, clock)},
            QStringLiteral("reports_toolbar"));
        column->addWidget(first);
        column->addWidget(second);
        page->show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(page));
        // The elements sit in an inner widget named after the toolbar with «_items» added.
        EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("clients_toolbar_items")), nullptr);
        // The busy items' spinners a quarter turn on.
        driver.advanceMs(kSpinningIconPeriodMs / 4);
        // One grab serves both the saved picture and the contrast check, so a finding can be
        // looked up in the screenshot.
        const QImage shot = page->grab().toImage();
        EXPECT_TRUE(shot.save(testing::screenshotPath(dark ? QStringLiteral("toolbar_controls_dark")
                                                           : QStringLiteral("toolbar_controls_light"))));
        for (const auto& finding : testing::lowContrastTexts(*page, shot)) ADD_FAILURE() << finding;
        delete page;
    }
}

}  // namespace
}  // namespace nurv
