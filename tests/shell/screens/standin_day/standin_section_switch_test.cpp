// Every section's screen deleted by a section switch while its server calls
// are out: the stand-in is frozen before the section opens, so each call the
// screen makes waits; the switch back to the rentals deletes the screen, and
// then the stand-in goes on and every answer comes in. Under
// AddressSanitizer an answer that touched its deleted screen fails the test.
// And every section left alone for half a minute stays shown and asks the
// stand-in only what the desk's timers ask, never again and again. The
// control centre's pages are in both tables, chosen as its strip chooses
// them.

#include "cash/shifts/screens/shell_cash_shift_flows.h"
#include "core/net/app_http_client.h"
#include "fiscal/companions/support_list_states.h"
#include "shell/state/api_health_probe.h"
#include "sync/triggers/sync_triggers.h"
#include "ui/controls/segmented_choice.h"
#include "ui/fields/select_field.h"
#include "ui/fields/select_menu_overlay.h"
#include "ui/toolbar/toolbar_action_item.h"
#include "ui/toolbar/toolbar_date_field.h"
#include "ui/toolbar/toolbar_item_kind.h"

#include "standin_all_sections_fixture.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace nurv::testing {
namespace {

// How long a screen is left alone.
constexpr std::chrono::seconds kIdleWindow{30};

// A timer of the desk that asks the server, and the most requests one
// firing sends.
struct AskingTimer {
    const char* what;
    Duration period;
    std::size_t requests;
};

// The timers that run under every screen: the health check; the delivery
// round (the device's registration, the pull, its acknowledgement, the
// search learning, the passport changes) and the account's refresh (token,
// account, categories, partner capabilities, promotions) after it.
constexpr AskingTimer kDeskTimers[] = {
    {"health", kApiHealthCheckInterval, 1},
    {"delivery", kAutoSyncFlushInterval, 5},
    {"account", kAutoSyncFlushInterval, 5},
};
// The point computers list of the centre's devices page, while it is shown
// (with the token's refresh and the account it asks first).
constexpr AskingTimer kCentreTimers[] = {{"point computers", kPointComputersRefreshInterval, 3}};
constexpr char kPointComputersPath[] = "GET /api/support/devices";
// The point's drawer, read while the cash section is shown.
constexpr AskingTimer kCashTimers[] = {{"cash drawer", kCashDrawerFollowPeriod, 1}};

// What the timers may ask within the window: each fires at most once per
// period, and once more at its start.
std::size_t idleRequestBound(bool pointComputers, bool cash) {
    std::size_t bound = 0;
    const auto add = [&bound](const AskingTimer& timer) {
        bound += (static_cast<std::size_t>(kIdleWindow / timer.period) + 1) * timer.requests;
    };
    for (const AskingTimer& timer : kDeskTimers) add(timer);
    if (pointComputers)
        for (const AskingTimer& timer : kCentreTimers) add(timer);
    if (cash)
        for (const AskingTimer& timer : kCashTimers) add(timer);
    return bound;
}

// The paths asked, each with its count ("GET /api/x ×3").
std::string pathCounts(const std::vector<std::string>& lines) {
    std::map<std::string, int> counts;
    for (const std::string& line : lines) {
        std::istringstream words(line);
        std::string method;
        std::string path;
        words >> method >> path;
        ++counts[method + " " + path.substr(0, path.find('?'))];
    }
    std::string text;
    for (const auto& [path, count] : counts) text += path + " ×" + std::to_string(count) + "; ";
    return text;
}

class StandinSectionSwitchTest : public StandinAllSectionsTest {
protected:
    // The stand-in frozen, `start` opens a screen; the switch back to the
    // rentals deletes it, then the answers come in. The calls that were out.
    int leftWithCallsOut(const std::function<bool()>& start, bool& opened) {
        EXPECT_TRUE(settled());
        EXPECT_TRUE(standin.pause());
        opened = start();
        const int out = AppHttpClient::requestsInFlightInProcess();
        EXPECT_TRUE(open(AppSection::rental));
        EXPECT_TRUE(standin.resume());
        EXPECT_TRUE(settled()) << view->state().statusMessage();
        EXPECT_NE(rentalsScreen(), nullptr);
        return out;
    }
    // A drop-down of a screen's toolbar (a filter or a choice of what is
    // shown), or a list's own filter field, not a field of a form.
    static bool isToolbarFilter(const QWidget* widget) {
        const ToolbarItemKind kind = toolbarItemKindOf(widget);
        return kind == ToolbarItemKind::dropdown || kind == ToolbarItemKind::filter ||
               widget->objectName().endsWith(QStringLiteral("-filter")) ||
               widget->objectName().endsWith(QStringLiteral("_filter"));
    }
    // The shown widgets of a kind in the workspace, in their order.
    template <typename T>
    std::vector<QPointer<T>> shownInFrame() {
        std::vector<QPointer<T>> found;
        if (QWidget* frame = view->workspaceFrame())
            for (T* widget : frame->findChildren<T*>())
                if (widget->isVisible() && widget->isEnabled()) found.emplace_back(widget);
        return found;
    }
    // The shown choice boxes of the workspace that choose what is shown,
    // not a setting of a form (the centre's settings save on a pick).
    std::vector<QPointer<QComboBox>> shownChoiceBoxes() {
        std::vector<QPointer<QComboBox>> boxes = shownInFrame<QComboBox>();
        std::erase_if(boxes, [](const QPointer<QComboBox>& box) {
            return box->objectName().startsWith(QStringLiteral("nurv_settings_")) || box->isEditable();
        });
        return boxes;
    }
    // The shown, enabled widget of the workspace with this name.
    template <typename T>
    T* shownNamed(const QString& name) {
        for (const QPointer<T>& widget : shownInFrame<T>())
            if (widget->objectName() == name) return widget;
        return nullptr;
    }
    // The calendar of a shown date picker.
    static QCalendarWidget* shownCalendar() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible())
                if (auto* calendar = dialog->findChild<QCalendarWidget*>()) return calendar;
        return nullptr;
    }
    // The entry of the drop-down's menu opened last (a closed menu's panel
    // may linger until its animation ends); none past its last.
    static QAbstractButton* shownMenuEntry(int entry) {
        QWidget* newest = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QWidget* panel : top->findChildren<QWidget*>(QStringLiteral("select-menu-panel")))
                if (panel->isVisible()) newest = panel;
        return newest == nullptr
                   ? nullptr
                   : newest->findChild<QAbstractButton*>(QStringLiteral("select-menu-item-%1").arg(entry));
    }
    // The shown button of the workspace whose words are `words` (a toolbar
    // action shows them in its own label).
    QAbstractButton* shownButton(const QString& words) {
        for (const QPointer<QAbstractButton>& button : shownInFrame<QAbstractButton>()) {
            auto* action = qobject_cast<ToolbarActionItem*>(button.data());
            if (button->text() == words || (action != nullptr && action->labelView()->text() == words)) return button;
        }
        return nullptr;
    }
    // Its date bounds chosen as a person chooses them, one, then the next
    // (both), then cleared by its «Сброс фильтров» (or the journal's reset);
    // its period presets each once; every entry of each of its toolbar's
    // drop-downs picked in turn from the opened menu, and of each plain
    // choice box. The screen answers each before the next, never asking
    // again and again, and stays shown.
    void driveFilters(std::string& driven) {
        const auto answer = [this] {
            const std::size_t before = standin.requestLog().size();
            runWhileServed(
                [&] {
                    return standin.requestLog().size() > before + 40 ||
                           (!view->state().busy && !view->state().analyticsLoading &&
                            AppHttpClient::requestsInFlightInProcess() == 0);
                },
                300);
            EXPECT_LE(standin.requestLog().size(), before + 40) << pathCounts(standin.requestLog());
            EXPECT_NE(view->workspaceFrame(), nullptr);
        };
        int dates = 0;
        int cleared = 0;
        for (std::size_t index = 0;; ++index) {
            const std::vector<QPointer<ToolbarDateField>> fields = shownInFrame<ToolbarDateField>();
            if (index >= fields.size()) break;
            click(fields[index]->pickerButton());
            QWidget* choose = waitShown(QStringLiteral("date-picker-choose"), 50);
            if (choose == nullptr) continue;
            click(choose);
            ++dates;
            answer();
        }
        // A period's bounds on their own buttons (the reports, analytics, the
        // journal), each picked from its calendar as a person picks a day.
        for (const QString& bound : {QStringLiteral("period-from"), QStringLiteral("period-to"),
                                     QStringLiteral("activity-journal-from"), QStringLiteral("activity-journal-to")}) {
            QAbstractButton* button = shownNamed<QAbstractButton>(bound);
            if (button == nullptr) continue;
            click(button);
            QCalendarWidget* calendar = nullptr;
            runWhileServed(
                [&] {
                    calendar = shownCalendar();
                    return calendar != nullptr;
                },
                50);
            if (calendar == nullptr) continue;
            auto* days = calendar->findChild<QAbstractItemView*>();
            if (days == nullptr) continue;
            days->setFocus();
            QTest::keyClick(days, Qt::Key_Return);
            // A picker with its own buttons takes the day by its «OK».
            if (shownCalendar() == calendar)
                if (auto* buttons = calendar->window()->findChild<QDialogButtonBox*>())
                    if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) click(ok);
            ++dates;
            answer();
        }
        // The journal's own reset clears its dates and lists.
        if (QAbstractButton* reset = shownNamed<QAbstractButton>(QStringLiteral("activity-journal-reset"))) {
            click(reset);
            ++cleared;
            answer();
        }
        // The period presets (today, week, month...), each once.
        int presets = 0;
        for (int segment = 0;; ++segment) {
            QWidget* row = nullptr;
            for (const QPointer<SegmentedChoice>& choice : shownInFrame<SegmentedChoice>())
                if (choice->objectName().contains(QStringLiteral("period_presets")) ||
                    choice->objectName().contains(QStringLiteral("period-presets")))
                    row = choice;
            auto* button =
                row != nullptr ? row->findChild<QPushButton*>(QStringLiteral("segment-%1").arg(segment)) : nullptr;
            if (button == nullptr || !button->isEnabled()) break;
            click(button);
            ++presets;
            answer();
        }
        // A range's bounds are cleared; a single month (payroll) goes back
        // to the current one and is never empty.
        if (QAbstractButton* reset = dates > 0 ? shownButton(QStringLiteral("Сброс фильтров")) : nullptr) {
            click(reset);
            answer();
            const std::vector<QPointer<ToolbarDateField>> fields = shownInFrame<ToolbarDateField>();
            for (const QPointer<ToolbarDateField>& field : fields) {
                EXPECT_EQ(field->controller()->text().isEmpty(), fields.size() > 1)
                    << field->objectName().toStdString() << " " << field->controller()->text().toStdString();
                cleared += field->controller()->text().isEmpty() ? 1 : 0;
            }
        }
        // Each list once by its name, found again after every pick (a pick
        // may build the toolbar anew); after its entries it goes back to its
        // first, so that a view choice shows again the view whose lists
        // follow (the rentals' status), and a list another view shows is
        // driven in its turn.
        int lists = 0;
        int picks = 0;
        std::set<QString> drivenLists;
        const auto listNamed = [this](const QString& name) -> SelectField* {
            for (const QPointer<SelectField>& list : shownInFrame<SelectField>())
                if (list->objectName() == name) return list;
            return nullptr;
        };
        const auto pick = [&](const QString& name, int entry) {
            SelectField* list = listNamed(name);
            if (list == nullptr) return false;
            click(list);
            runWhileServed([] { return shownMenuEntry(0) != nullptr; }, 50);
            QAbstractButton* item = shownMenuEntry(entry);
            if (item == nullptr) {
                dismissActiveDropdownMenu();
                return false;
            }
            click(item);
            answer();
            return true;
        };
        for (;;) {
            std::optional<QString> next;
            // The last first: a choice of view stands before the lists of
            // the view it leaves.
            for (const QPointer<SelectField>& list : shownInFrame<SelectField>())
                if (isToolbarFilter(list) && !drivenLists.contains(list->objectName())) next = list->objectName();
            if (!next) break;
            const QString name = *next;
            drivenLists.insert(name);
            ++lists;
            for (int entry = 0; pick(name, entry); ++entry) {
                ++picks;
                // The list shows what was picked, not nothing.
                if (SelectField* after = listNamed(name)) {
                    EXPECT_FALSE(after->shownText().isEmpty())
                        << name.toStdString() << " blank after picking entry " << entry;
                }
            }
            pick(name, 0);
        }
        // The plain choice boxes (the journal's point and employee, the
        // analytics pickers, the inventory's and the shop's lists): each
        // entry in turn with the arrow key, as a person steps through them,
        // then back to the first.
        int boxes = 0;
        std::string boxNames;
        for (std::size_t index = 0;; ++index) {
            const std::size_t shownBoxes = shownChoiceBoxes().size();
            const auto box = [this, index]() -> QComboBox* {
                const std::vector<QPointer<QComboBox>> shown = shownChoiceBoxes();
                return index < shown.size() ? shown[index].data() : nullptr;
            };
            // A pick may build the screen anew, its boxes disabled while it
            // loads: the box is found again once they can all be used.
            const auto again = [&] {
                runWhileServed([&] { return shownChoiceBoxes().size() >= shownBoxes; }, 100);
                return box();
            };
            if (box() == nullptr) break;
            ++boxes;
            boxNames += " " + box()->objectName().toStdString() + ":" + std::to_string(box()->count());
            for (int entry = 1; entry < box()->count(); ++entry) {
                box()->setFocus();
                QTest::keyClick(box(), Qt::Key_Down);
                ++picks;
                answer();
                if (again() == nullptr) break;
                EXPECT_FALSE(box()->currentText().isEmpty())
                    << box()->objectName().toStdString() << " blank after entry " << entry;
            }
            if (box() != nullptr && box()->currentIndex() > 0) {
                box()->setFocus();
                QTest::keyClick(box(), Qt::Key_Home);
                answer();
                again();
            }
        }
        // A picker or question the drive left open goes.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) dialog->reject();
        if (dates + presets + lists + boxes > 0)
            driven += "(" + std::to_string(dates) + " dates, " + std::to_string(cleared) + " cleared, " +
                      std::to_string(presets) + " presets, " + std::to_string(lists) + " lists, " +
                      std::to_string(boxes) + " boxes" + boxNames + ", " + std::to_string(picks) + " picks)";
    }
    // Its filters driven, then left alone for half a minute where it
    // stands: the requests asked.
    // `pointComputers`: the page shows the point computers list, whose timer
    // asks for it; no other page asks for it.
    std::size_t idle(std::string& asked, const std::string& name, std::optional<AppSection> opened = std::nullopt,
                     bool pointComputers = false) {
        EXPECT_TRUE(settled());
        std::string driven;
        driveFilters(driven);
        EXPECT_TRUE(settled());
        const AppSection landed = view->state().selectedSection;
        const std::size_t bound = idleRequestBound(pointComputers, landed == AppSection::cash);
        const std::size_t before = standin.requestLog().size();
        int turns = 0;
        // The log is read every few turns only: a looping screen ends the wait.
        runWhileServed([&] { return ++turns % 25 == 0 && standin.requestLog().size() > before + bound; },
                       static_cast<int>(kIdleWindow / std::chrono::milliseconds(100)));
        const std::vector<std::string> log = standin.requestLog();
        const std::vector<std::string> during(log.begin() + static_cast<std::ptrdiff_t>(before), log.end());
        EXPECT_LE(during.size(), bound) << pathCounts(during);
        if (!pointComputers) {
            EXPECT_EQ(pathCounts(during).find(kPointComputersPath), std::string::npos) << pathCounts(during);
        }
        EXPECT_NE(view->workspaceFrame(), nullptr);
        asked += name + driven + "=" + std::to_string(during.size());
        // Only the home desk leads on (to the rentals); every other section
        // opened stays. A page of the centre may open a section.
        if (view->state().selectedSection != landed) asked += "→" + enumText(view->state().selectedSection);
        if (opened && *opened != AppSection::home) {
            EXPECT_EQ(view->state().selectedSection, *opened);
        }
        asked += " ";
        std::cout << name << ": " << pathCounts(during) << "\n";
        return during.size();
    }
};

std::string pageName(ControlCentreSection page) { return "centre:" + std::string(enumValueName(page)); }

TEST_F(StandinSectionSwitchTest, ASectionLeftWithItsCallsOutIsLeftAloneByTheirAnswers) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("super"), QStringLiteral("velo-super"), std::nullopt));
    std::string held;
    for (const AppSection section : enumValues<AppSection>()) {
        if (section == AppSection::rental) continue;
        SCOPED_TRACE(enumText(section));
        bool opened = false;
        const int out = leftWithCallsOut([&] { return open(section); }, opened);
        if (opened) held += std::string(enumText(section)) + "=" + std::to_string(out) + " ";
    }
    const std::vector<ControlCentreSection> pages = centrePages();
    EXPECT_GT(pages.size(), 5u);
    for (const ControlCentreSection page : pages) {
        SCOPED_TRACE(pageName(page));
        // The centre opens with the stand-in serving; the page's own calls wait.
        ASSERT_TRUE(open(AppSection::superAdminCenter));
        ASSERT_TRUE(settled());
        bool opened = false;
        const int out = leftWithCallsOut(
            [&] {
                ControlCentreScreen* centre = shownCentre();
                if (centre == nullptr) return false;
                centre->switchControlCentreSection(page);
                for (int turn = 0; turn < 50; ++turn) spinPending();
                return true;
            },
            opened);
        if (opened) held += pageName(page) + "=" + std::to_string(out) + " ";
    }
    RecordProperty("held_calls", held);
    std::cout << "sections and the calls they had out: " << held << "\n";
}

// The sections and the centre's pages are two cases, so that the two long
// walks may run side by side.
TEST_F(StandinSectionSwitchTest, ASectionLeftAloneStaysShownAndAsksOnlyOnItsTimers) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("super"), QStringLiteral("velo-super"), std::nullopt));
    std::string asked;
    for (const AppSection section : enumValues<AppSection>()) {
        SCOPED_TRACE(enumText(section));
        if (!open(section)) continue;
        idle(asked, enumText(section), section);
    }
    RecordProperty("idle_requests", asked);
    std::cout << "requests of each section left alone for 30 s: " << asked << "\n";
}

TEST_F(StandinSectionSwitchTest, ACentrePageLeftAloneStaysShownAndAsksOnlyOnItsTimers) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("super"), QStringLiteral("velo-super"), std::nullopt));
    std::string asked;
    for (const ControlCentreSection page : centrePages()) {
        SCOPED_TRACE(pageName(page));
        ASSERT_TRUE(openPage(page));
        idle(asked, pageName(page), std::nullopt, page == ControlCentreSection::devices);
    }
    RecordProperty("idle_requests", asked);
    std::cout << "requests of each centre page left alone for 30 s: " << asked << "\n";
}

}  // namespace
}  // namespace nurv::testing
