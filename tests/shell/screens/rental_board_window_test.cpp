// The schedule board of the mounted rentals section against the fake
// server: the cashier switches to "Шахматка", zooms with Ctrl and the wheel,
// moves a day on and back, drags a free hour of the bike, issues the rental
// in the form that opens, sees its bar, and a drag over the rented time is
// refused with a notice.

#include "new_rental_window_fixture.h"

#include "core/text/flexible_date.h"
#include "rentals/operations/rules/rental_durations.h"
#include "rentals/screens/list/rental_schedule_board.h"
#include "rentals/screens/list/rental_schedule_rows.h"
#include "support/queued_events.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

namespace nurv::testing {
namespace {

class RentalBoardWindowTest : public NewRentalWindowTest {
protected:
    RentalScheduleBoard* board() const {
        RentalsScreen* list = rentalsScreen();
        return list == nullptr ? nullptr : list->board();
    }
    // Opens a drop-down and picks its entry at `index`.
    void pick(SelectField* field, int index) {
        ASSERT_NE(field, nullptr);
        field->openSelectFieldMenu();
        const QString name = QStringLiteral("select-menu-item-%1").arg(index);
        QAbstractButton* item = nullptr;
        ASSERT_TRUE(runUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                for (QAbstractButton* button : top->findChildren<QAbstractButton*>())
                    if (button->objectName() == name && button->isVisible()) item = button;
            return item != nullptr;
        }));
        click(item);
    }
    void wheel(int delta) {
        QWidget* viewport = board()->rowsArea()->viewport();
        const QPointF at(200, 20);
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::ControlModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
        spinPending();
    }
    // Presses at the first slot, moves over `count` slots and lets go.
    void drag(RentalScheduleRow* row, int firstSlot, int count) {
        ASSERT_NE(row, nullptr);
        const double slot = kScheduleSlotWidth * board()->inputs().zoom;
        const QPointF from(firstSlot * slot + slot / 2, 17);
        const QPointF to((firstSlot + count - 1) * slot + slot / 2, 17);
        QMouseEvent press(QEvent::MouseButtonPress, from, row->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(row, &press);
        for (const QPointF& at : {QPointF(from.x() + slot, 17), to}) {
            QMouseEvent move(QEvent::MouseMove, at, row->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(row, &move);
        }
        ASSERT_TRUE(board()->dragSelection().has_value());
        EXPECT_EQ(board()->dragSelection()->slotCount(), count);
        QMouseEvent release(QEvent::MouseButtonRelease, to, row->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(row, &release);
    }
    std::string dayCaption() const {
        return board()->findChild<QLabel*>(QStringLiteral("rental-board-day"))->text().toStdString();
    }
    std::vector<std::string> storedView() {
        return rows("SELECT value FROM app_meta WHERE key LIKE 'ui.user.%rental.view'");
    }
    std::vector<std::string> storedZoom() {
        return rows("SELECT value FROM app_meta WHERE key LIKE 'ui.user.%rental.schedule.zoom'");
    }
};

TEST_F(RentalBoardWindowTest, TheCashierPlansARentalOnTheBoardAndARentedHourIsRefused) {
    signIn();
    // The cashier left the section on the board last time.
    const std::optional<std::string> user = view->runtime().session.preferences->boundUser();
    ASSERT_TRUE(user.has_value());
    database->open()->execute("INSERT OR REPLACE INTO app_meta (key, value) VALUES ('ui.user." + *user +
                              ".rental.view', 'board')");
    // The section is opened again (another section in between) and opens
    // where it was left.
    view->state().applyChange([this] { view->state().selectedSection = AppSection::home; });
    for (int turn = 0; turn < 3; ++turn) spinPending();
    view->state().applyChange([this] { view->state().selectedSection = AppSection::rental; });
    ASSERT_TRUE(runUntil([this] { return board() != nullptr && board()->isVisible(); }))
        << (rentalsScreen() ? rentalsScreen()->state().viewMode : std::string("no screen")) << " "
        << storedView().size();
    EXPECT_EQ(rentalsScreen()->state().viewMode, "board");
    ASSERT_EQ(board()->bikes().size(), 1u);
    const InventoryItemRecord bike = board()->bikes().front();
    EXPECT_EQ(bike.name, "Stels Navigator 500");
    const Instant today = scheduleDayAfter(clock.now(), ScheduleDayStep::today, clock.now());
    EXPECT_EQ(dayCaption(), formatDateDayMonthYear(today) + " · 00:00-23:59");

    // Ctrl+wheel down zooms out and stores the zoom; up zooms back in.
    wheel(-120);
    EXPECT_NEAR(rentalsScreen()->state().zoom, 0.9, 1e-9);
    EXPECT_EQ(storedZoom(), std::vector<std::string>{"0.90"});
    EXPECT_NE(board()->findChild<QLabel*>(QStringLiteral("rental-board-hint"))->toolTip().indexOf("90%."), -1);
    wheel(120);
    EXPECT_NEAR(rentalsScreen()->state().zoom, 1.0, 1e-9);
    EXPECT_EQ(storedZoom(), std::vector<std::string>{"1.00"});

    // "Вперед" shows tomorrow, without the now line; "Сегодня" comes back.
    click(board()->findChild<QWidget*>(QStringLiteral("rental-board-forward")));
    spinPending();
    EXPECT_EQ(dayCaption(), formatDateDayMonthYear(today + std::chrono::hours(24)) + " · 00:00-23:59");
    EXPECT_FALSE(board()->isBoardDayToday());
    click(board()->findChild<QWidget*>(QStringLiteral("rental-board-today")));
    spinPending();
    EXPECT_EQ(dayCaption(), formatDateDayMonthYear(today) + " · 00:00-23:59");

    // A drag over 9 slots (45 minutes) from 04:00 opens the form for the
    // bike with one hour.
    RentalScheduleRow* row = nullptr;
    ASSERT_TRUE(runUntil([&] { return (row = board()->canvas()->rowOf(bike.id)) != nullptr; }));
    drag(row, 48, 9);
    ASSERT_TRUE(runUntil([this] { return form() != nullptr; })) << view->state().statusMessage();
    NewRentalForm* rental = form();
    ASSERT_EQ(rental->state().form.selectedItems.size(), 1u);
    EXPECT_EQ(rental->state().form.selectedItems.front().name, "Stels Navigator 500");
    EXPECT_EQ(rental->state().form.start, today + std::chrono::hours(4));
    EXPECT_EQ(rental->state().form.end - rental->state().form.start, Duration(std::chrono::minutes(60)));

    // "Выдать": the bar of the new rental shows on the board.
    ASSERT_NO_FATAL_FAILURE(chooseClient(rental));
    ASSERT_NO_FATAL_FAILURE(chooseCash(rental));
    auto* issue = rental->findChild<QAbstractButton*>(QStringLiteral("new-rental-issue"));
    ASSERT_TRUE(runUntil([&] { return issue->isEnabled(); }));
    click(issue);
    ASSERT_TRUE(runUntil([this] { return form() == nullptr; })) << view->state().statusMessage();
    ASSERT_TRUE(runUntil([&] { return rentalsScreen() != nullptr && rentalsScreen()->shownGroups().size() == 1; }))
        << view->state().statusMessage();
    const RentalRecord issued = rentalsScreen()->shownGroups().front().records.front();
    const QString barName = QStringLiteral("rental-schedule-rental-") + QString::number(issued.id);
    QWidget* bar = nullptr;
    ASSERT_TRUE(runUntil([&] {
        bar = board() == nullptr ? nullptr : board()->findChild<QWidget*>(barName);
        return bar != nullptr && bar->isVisible();
    }));
    EXPECT_EQ(rows("SELECT count(*) FROM next_entity_cache WHERE entity_type='rentals'"),
              std::vector<std::string>{"1"});
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.kind') FROM next_entity_cache WHERE "
                   "entity_type='business_operations'"),
              std::vector<std::string>{"rental_create"});
    // Queued, not yet applied: the store sends what it stored on the loop's
    // next turn, so the event may already be on its way to the server that
    // has not answered yet.
    const std::vector<std::string> queued = rows("SELECT status FROM next_outbox_events");
    EXPECT_TRUE(queued.size() == 1 && allQueued(queued)) << ::testing::PrintToString(queued);

    server.route("POST", "/api/sync/push", [](const RecordedRequest& request) {
        Json applied = Json::array();
        const Json body = request.json();
        for (const Json& event : body["events"]) applied.push_back(event["id"]);
        return FakeResponse::json(200, Json{{"applied", applied}});
    });
    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
    settleOnClock(clock, view->runtime().triggers.runManualSync());
    EXPECT_GE(server.requestCount("/api/sync/push"), 1u);
    EXPECT_EQ(rows("SELECT status FROM next_outbox_events"), std::vector<std::string>{"Applied"});

    // A drag over the rented time selects the rental, tells why and opens
    // nothing.
    const std::optional<Instant> start = parseDateTextLocal(issued.start_time);
    ASSERT_TRUE(start);
    const int firstSlot = static_cast<int>((*start - today) / std::chrono::minutes(5));
    ASSERT_TRUE(runUntil([&] { return (row = board()->canvas()->rowOf(bike.id)) != nullptr; }));
    drag(row, firstSlot, 3);
    spinPending();
    EXPECT_EQ(view->state().statusMessage().rfind("В это время велосипед занят прокатом: ", 0), 0u)
        << view->state().statusMessage();
    EXPECT_EQ(form(), nullptr);

    // The board in each theme (restyled in place, the same board): today,
    // then "Вперед" shows the next day, which a switch keeps.
    for (const bool forward : {false, true}) {
        for (const bool dark : {false, true}) {
            const QPointer<QWidget> before = board();
            setAppDarkMode(dark);
            for (int turn = 0; turn < 3; ++turn) spinPending();
            ASSERT_TRUE(runUntil([this] { return board() != nullptr && board()->isVisible(); }))
                << (rentalsScreen() ? rentalsScreen()->state().viewMode : std::string("no screen"));
            EXPECT_EQ(board(), before.data());
            if (forward && !dark) {
                click(board()->findChild<QWidget*>(QStringLiteral("rental-board-forward")));
                spinPending();
            }
            EXPECT_EQ(board()->isBoardDayToday(), !forward);
            host->repaint();
            const QString name =
                forward ? QStringLiteral("rental_board_other_day") : QStringLiteral("rental_board_today");
            EXPECT_TRUE(saveScreenshot(*host, name + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"))));
        }
    }
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv::testing
