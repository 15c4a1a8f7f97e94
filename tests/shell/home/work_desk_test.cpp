/*
 * Checks the work desk at two levels. The model tests hand plain records and a fixed moment to a
 * function that filters, sorts and groups them by point, role and employee. The panel tests seed
 * an entity cache in a temporary database, read rentals and tasks back from it, and put them
 * through a real widget whose minute timer runs on a fake clock. Handing the panel new inputs is
 * what brings a stored change onto the desk, so tests that write to the cache call setInputs again
 * before they look at the model.
 */
#include "shell/home/work_desk_panel.h"

#include "cache/lists/cached_rental_lists.h"
#include "cache/lists/entity_cache_list_reader.h"
#include "cache/store/entity_cache_store.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"
#include "sync/outbox/outbox_repository.h"
#include "ui/kit/measured_label.h"
#include "ui/theme/app_colors.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QTest>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "support/data_location.h"
#include "ui/ui_screenshots.h"

namespace nurv {
namespace {

Instant workDeskLocalAt(int year, int month, int day, int hour, int minute, int second = 0) {
    return *Instant::fromLocalFields(CalendarFields{year, month, day, hour, minute, second, 0});
}

// Writes local time without a zone, such as 2026-05-10T12:00:00. That is 19 characters, so the
// buffer has room to spare, and whole seconds are the finest step a rental's end can have here.
std::string iso(const Instant& local) {
    const CalendarFields f = local.toLocal().fields();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute,
                  f.second);
    return text;
}

const RentalPoint kCenter{1, "Центр", std::string("pt-center")};

// The id goes into the client's name, so rentals with different ids belong to different clients
// and do not fall into one group.
RentalRecord rentalDue(std::int64_t id, const Instant& end) {
    RentalRecord r;
    r.id = id;
    r.client_name = "Клиент " + std::to_string(id);
    r.point_name = "Центр";
    r.start_time = "2026-05-10T08:00:00";
    r.end_time = iso(end);
    return r;
}

// Two points are listed and the first is the chosen one, so a record of the second shows whether
// the filter by point works. The login is created before its role is written, as an empty optional
// has no role to set.
WorkDeskInputs baseInputs(const char* role) {
    WorkDeskInputs in;
    in.login = LoginRecord{};
    in.login->role = role;
    in.points = {kCenter, RentalPoint{2, "Набережная", std::string("pt-river")}};
    in.point = kCenter;
    in.showRentals = in.showRepairs = true;
    return in;
}

TEST(WorkDeskModelTest, ReturnsWithAFixedNow) {
    const Instant now = workDeskLocalAt(2026, 5, 10, 12, 0);
    WorkDeskInputs in = baseInputs("admin");
    RentalRecord elsewhere = rentalDue(5, now);
    elsewhere.point_name = "Набережная";
    RentalRecord noEnd = rentalDue(6, now);
    // Not a time at all: such a rental must stay on the desk without counting as overdue or as due
    // soon.
    noEnd.end_time = "когда-нибудь";
    // The ends lie on the borders: 59 seconds ago is overdue, exactly now and exactly one hour
    // ahead are due within the hour, 61 minutes ahead is neither. The rental of the other point
    // must drop out altogether.
    in.rentals = {
        rentalDue(1, now - std::chrono::seconds(59)), rentalDue(2, now), rentalDue(3, now + std::chrono::hours(1)),
        rentalDue(4, now + std::chrono::minutes(61)), elsewhere,         noEnd};
    const WorkDeskModel m = buildWorkDeskModel(in, now);
    ASSERT_EQ(m.overdueGroups.size(), 1u);
    // Minutes are rounded down, so a rental 59 seconds late is already overdue and yet reads 0
    // minutes.
    EXPECT_EQ(overdueGroupTitle(m.overdueGroups[0], now), "Просрочен на 0 мин. · Клиент 1");
    ASSERT_EQ(m.dueWithinHour.size(), 2u);  // due now and due in exactly one hour
    EXPECT_EQ(m.dueWithinHour[0].items[0].id, 2);
    EXPECT_EQ(dueSoonGroupTitle(m.dueWithinHour[1]), "13:00 · Клиент 3");
    // Six rentals went in and only the one at the other point is gone. The one due in 61 minutes
    // and the one without a readable end are in this full list, though in neither of the two
    // above.
    EXPECT_EQ(m.rentalGroups.size(), 5u);
    EXPECT_EQ(m.rentalGroups.back().items[0].id, 6);  // no return time sorts last
    EXPECT_EQ(rentalGroupDeskSubtitle(m.dueWithinHour[0]), "1 вел. · Центр");
}

TEST(WorkDeskModelTest, RepairsStockAndTasks) {
    const Instant now = workDeskLocalAt(2026, 5, 10, 12, 0);
    WorkDeskInputs in = baseInputs("seller");
    // The employee is known by a number and by a text reference in capitals; the tasks below name
    // their responsible people by either.
    EmployeeRecord me;
    me.id = 7;
    me.local_ref = "EMP-7";
    in.employee = me;
    RepairRecord issued;
    issued.client_name = "Олег";
    // The point's name in lower case and the status with a trailing blank must still count, or the
    // seller's list of repairs awaiting payment would be empty.
    issued.point_name = "центр";
    issued.employee_id = 7;
    issued.status = "Выдан ";
    issued.payment_status = "unpaid";
    issued.price = Money::fromKopecks(100000);
    issued.paid_amount = Money::fromKopecks(40000);
    // Differs from the first repair in the employee alone, so whether it shows depends only on the
    // role: the seller does not see it, the admin does.
    RepairRecord someoneElses = issued;
    someoneElses.employee_id = 8;
    in.repairs = {issued, someoneElses};
    // Two pieces left count as low stock and three do not, so the pair sits on both sides of the
    // limit.
    PartStockRecord two{1, "Камера 26", "", "", 1, "Центр", 2};
    PartStockRecord three{2, "Покрышка", "", "", 1, "Центр", 3};
    in.partStock = {two, three};
    const auto task = [](const char* id, const Instant& due, std::vector<std::string> responsible) {
        DashboardTask t;
        t.id = id;
        t.title = id;
        // The point's id is in capitals while the chosen point has "pt-center"; the comparison has
        // to ignore case for any of these tasks to appear.
        t.point_id = "PT-CENTER";
        t.point_name = "Центр";
        t.due_at = due;
        t.responsible_employee_ids = std::move(responsible);
        return t;
    };
    // The shift's tasks end with the day: 23:59 today is in, 00:00 tomorrow is out, and one still
    // open from yesterday stays. A task with no responsible people belongs to everybody, "7"
    // matches the employee's number, and "emp-8" is someone else.
    in.tasks = {task("tonight", workDeskLocalAt(2026, 5, 10, 23, 59), {"emp-7"}),
                task("tomorrow", workDeskLocalAt(2026, 5, 11, 0, 0), {"emp-7"}),
                task("everybody", workDeskLocalAt(2026, 5, 9, 9, 0), {}),
                task("by-number", workDeskLocalAt(2026, 5, 10, 13, 0), {"7"}),
                task("not-mine", workDeskLocalAt(2026, 5, 10, 13, 0), {"emp-8"})};
    const WorkDeskModel m = buildWorkDeskModel(in, now);
    ASSERT_EQ(m.awaitingPayment.size(), 1u);
    // The price of 100000 kopecks less the 40000 paid leaves 60000 to pay, so a part payment keeps
    // the repair in the list.
    EXPECT_EQ(m.awaitingPayment[0].price - m.awaitingPayment[0].paid_amount, Money::fromKopecks(60000));
    std::vector<std::string> ids;
    for (const DashboardTask& t : m.shiftTasks) ids.push_back(t.id);
    // Ordered by deadline and not by input: yesterday 09:00, today 13:00, today 23:59.
    EXPECT_EQ(ids, (std::vector<std::string>{"everybody", "by-number", "tonight"}));
    // Day and month stand without leading zeros, hours and minutes with them.
    EXPECT_EQ(shiftTaskSubtitle(m.shiftTasks[0]), "Центр · 9.5 09:00");

    // The same inputs under another role: the filter by employee falls away, so both repairs await
    // payment, and the part with two pieces is listed.
    in.login->role = "admin";
    const WorkDeskModel admin = buildWorkDeskModel(in, now);
    ASSERT_EQ(admin.lowStock.size(), 1u);
    EXPECT_EQ(admin.lowStock[0].name, "Камера 26");
    EXPECT_EQ(admin.awaitingPayment.size(), 2u);

    // No point in scope: nothing but the pending notice can show.
    WorkDeskInputs none = baseInputs("seller");
    // The list of points is still filled; it is the missing chosen point that empties the desk,
    // though a rental and tasks are handed in.
    none.point.reset();
    none.rentals = {rentalDue(1, now)};
    none.tasks = in.tasks;
    const WorkDeskModel empty = buildWorkDeskModel(none, now);
    EXPECT_TRUE(empty.visiblePoints.empty());
    EXPECT_TRUE(empty.rentalGroups.empty());
    EXPECT_TRUE(empty.shiftTasks.empty());
    EXPECT_EQ(workDeskSyncLine(std::nullopt), "Время последней синхронизации неизвестно. Показаны локальные данные.");
    EXPECT_EQ(workDeskSyncLine(workDeskLocalAt(2026, 5, 9, 8, 5)),
              "Последняя синхронизация: 9.5 08:05. Показаны локальные данные.");
    // Both borders are inclusive from below for the wider layout: 1050 px gives three columns,
    // 1049 px gives two, and 699 px is already down to one.
    EXPECT_EQ(workDeskColumns(1050), 3);
    EXPECT_EQ(workDeskColumns(1049), 2);
    EXPECT_EQ(workDeskColumns(699), 1);
}

// A season's repairs at the point: the desk keeps only the rows it shows,
// the eight oldest open ones (a tie in list order, the point's name in any
// case) and the first five awaiting payment, and built over those alone
// (as the shell hands them) it shows the same rows.
TEST(WorkDeskModelTest, TheDeskHoldsOnlyTheRepairRowsItShows) {
    const Instant now = workDeskLocalAt(2026, 5, 10, 12, 0);
    WorkDeskInputs in = baseInputs("admin");
    const auto repair = [](std::string client, const char* point, const char* status, std::string createdAt) {
        RepairRecord r;
        r.client_name = std::move(client);
        r.point_name = point;
        r.status = status;
        r.created_at = std::move(createdAt);
        return r;
    };
    // Days 1..30 of April in a shuffled order: day 1 + (7 * i) % 30.
    for (int i = 0; i < 30; ++i) {
        // Multiplication and remainder bind before the addition. As 7 and 30 share no factor, the
        // 30 values of i hit each day once: i = 13 gives 91 % 30 = 1, so day 2, and i = 26 gives
        // 182 % 30 = 2, so day 3.
        const int day = 1 + 7 * i % 30;
        in.repairs.push_back(repair("Клиент " + std::to_string(i), i % 2 == 0 ? "Центр" : " центр", "in_progress",
                                    "2026-04-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "T10:00:00"));
    }
    // Created at the same moment as "Клиент 0" but added later, so it must come right after it,
    // which only a sort that keeps the list order of equal rows gives.
    in.repairs.push_back(repair("Тот же день", "Центр", "in_progress", "2026-04-01T10:00:00"));
    // Older than all the others, so it would head the list if the filter by point failed.
    in.repairs.push_back(repair("На набережной", "Набережная", "in_progress", "2026-03-01T10:00:00"));
    // Seven finished and unpaid repairs, two more than the desk shows. They are dated in May,
    // after all the April ones, so they cannot push their way into the eight oldest.
    for (int i = 0; i < 7; ++i) {
        RepairRecord ready = repair("Ждёт оплаты " + std::to_string(i), "Центр", "ready",
                                    "2026-05-0" + std::to_string(1 + i) + "T10:00:00");
        ready.price = Money::fromKopecks(100000);
        in.repairs.push_back(ready);
    }
    const auto names = [](const std::vector<RepairRecord>& rows) {
        std::vector<std::string> out;
        for (const RepairRecord& r : rows) out.push_back(r.client_name);
        return out;
    };
    // By creation day these are days 1, 1, 2, 3, 4, 5, 6 and 7 of April, the tie on day 1 being
    // settled by list order.
    const std::vector<std::string> oldest = {"Клиент 0", "Тот же день", "Клиент 13", "Клиент 26",
                                             "Клиент 9", "Клиент 22",   "Клиент 5",  "Клиент 18"};
    const std::vector<std::string> awaiting = {"Ждёт оплаты 0", "Ждёт оплаты 1", "Ждёт оплаты 2", "Ждёт оплаты 3",
                                               "Ждёт оплаты 4"};
    const WorkDeskModel all = buildWorkDeskModel(in, now);
    EXPECT_EQ(names(all.openRepairs), oldest);
    EXPECT_EQ(names(all.awaitingPayment), awaiting);

    WorkDeskInputs handed = in;
    // Cuts the 39 repairs to the 8 and 5 rows the model would show. Building the model from those
    // 13 must give the same two lists, or the reduction would have lost a row that was needed.
    handed.repairs = workDeskRepairsOf(in, in.repairs);
    EXPECT_EQ(handed.repairs.size(), oldest.size() + awaiting.size());
    const WorkDeskModel shown = buildWorkDeskModel(handed, now);
    EXPECT_EQ(names(shown.openRepairs), oldest);
    EXPECT_EQ(names(shown.awaitingPayment), awaiting);

    // A seller sees their own repairs only, among them the same way.
    in.login->role = "seller";
    // The other repairs have no employee set to 7, so just the two marked below remain for this
    // seller.
    in.employee = EmployeeRecord{};
    in.employee->id = 7;
    in.repairs[26].employee_id = 7;
    in.repairs[3].employee_id = 7;
    // The model sorts by age: "Клиент 26" dates from 3 April and "Клиент 3" from 22 April. The
    // reduction in the next check keeps the order of the input instead, where index 3 comes before
    // 26.
    EXPECT_EQ(names(buildWorkDeskModel(in, now).openRepairs), (std::vector<std::string>{"Клиент 26", "Клиент 3"}));
    EXPECT_EQ(names(workDeskRepairsOf(in, in.repairs)), (std::vector<std::string>{"Клиент 3", "Клиент 26"}));
}

// The work desk over a seeded cache file: the rentals and the point tasks
// are read back from the entity cache as the workspace reads them.
class WorkDeskPanelTest : public testing::TempDirTest {
protected:
    // Built from the bottom up: the cache and the outbox need the database, and the task
    // repository needs both of them. Seeding comes last because it writes through the cache and
    // the repository.
    void SetUp() override {
        TempDirTest::SetUp();
        AppDataLocation location = testing::dataLocationIn(tempDir());
        database = std::make_unique<MainDatabase>(location);
        cache = std::make_unique<EntityCacheStore>(*database, clock);
        outbox = std::make_unique<OutboxRepository>(
            *database, [] { return std::optional<std::string>(); }, clock);
        // Hands out ids from a counter, so they are unique and the same in each run. Adding it to
        // a twelve-digit number keeps the last group at twelve digits: the first id ends in
        // 100000000001.
        tasks = std::make_unique<DashboardTaskRepository>(
            *cache, *outbox, [this] { return "00000000-0000-4000-8000-" + std::to_string(100000000000 + ++ids); },
            clock);
        manager.role = "admin";
        anna.id = 3;
        anna.name = "Анна";
        anna.local_ref = "emp-anna";
        seed();
    }
    void TearDown() override {
        // The panel goes first, since its handlers reach into the task repository. The rest
        // follows in the reverse order of construction, so nothing outlives what it was built on.
        panel.reset();
        setAppDarkMode(false);
        tasks.reset();
        outbox.reset();
        cache.reset();
        database.reset();
        TempDirTest::TearDown();
    }
    void seed() {
        const Instant now = clock.now();
        // All rows are written in one transaction. A rental finds its bike through a rental_items
        // row that names both ids, so a rental without such a row would have no bike.
        cache->runEntityCacheTransaction([&](SqliteDatabase& db) {
            const auto put = [&](std::string_view type, const std::string& id, const Json& payload) {
                cache->upsertEntityCacheRow(db, std::nullopt, id, type, payload, 1);
            };
            put("rental_points", "pt-center", {{"name", "Центр"}});
            put("clients", "cl-1", {{"full_name", "Иванов Пётр"}, {"phone", "+79161234567"}});
            put("clients", "cl-2", {{"full_name", "Петрова Анна"}, {"phone", "+79165550011"}});
            put("bikes", "bike-1", {{"name", "Stels Navigator 500"}, {"point_id", "pt-center"}});
            put("bikes", "bike-2", {{"name", "Forward Sporting"}, {"point_id", "pt-center"}});
            // Due 25 minutes before the clock's start, which makes this the one overdue rental.
            put("rentals", "rent-late",
                {{"client_id", "cl-1"},
                 {"point_id", "pt-center"},
                 {"status", "active"},
                 {"start_time", iso(now - std::chrono::hours(3))},
                 {"planned_end_time", iso(now - std::chrono::minutes(25))},
                 {"deposit_status", "held"},
                 {"deposit_amount", 2000}});
            put("rental_items", "ri-late", {{"rental_id", "rent-late"}, {"bike_id", "bike-1"}, {"price", 500}});
            // Due 40 minutes after the clock's start, which makes this the one rental due within
            // the hour.
            put("rentals", "rent-soon",
                {{"client_id", "cl-2"},
                 {"point_id", "pt-center"},
                 {"status", "active"},
                 {"start_time", iso(now - std::chrono::hours(1))},
                 {"planned_end_time", iso(now + std::chrono::minutes(40))}});
            put("rental_items", "ri-soon", {{"rental_id", "rent-soon"}, {"bike_id", "bike-2"}, {"price", 300}});
        });
        // Both tasks are due later on the clock's own day, so both belong to the current shift and
        // none is late at the start.
        tasks->saveDashboardTask(workDeskLocalAt(2026, 5, 10, 18, 0), kCenter, {anna}, "repair",
                                 "Подтянуть тормоза Stels");
        tasks->saveDashboardTask(workDeskLocalAt(2026, 5, 10, 21, 0), kCenter, {anna}, "stock", "Внести остатки камер");
    }
    // Rentals and tasks are read from the cache at each call, so a second call sees what was
    // written in between. The shift, the part and the repair are made up here and are the same
    // each time.
    WorkDeskInputs inputs() {
        WorkDeskInputs in = baseInputs("admin");
        EntityCacheListReader reader(*cache);
        in.rentals = listCachedRentalsWithItems(reader);
        in.tasks = tasks->listDashboardTasks(kCenter);
        in.pending = 2;
        in.online = false;
        in.lastSync = workDeskLocalAt(2026, 5, 10, 11, 45);
        in.mayManageTasks = true;
        EmployeeShiftRecord shift;
        shift.employee_name = "Анна";
        shift.point_name = "Центр";
        shift.status = "active";
        in.shifts = {shift};
        PartStockRecord part{1, "Камера 26\"", "", "", 1, "Центр", 1};
        in.partStock = {part};
        RepairRecord repair;
        repair.client_name = "Сидоров Олег";
        repair.bike_name = "Merida";
        repair.service_names = "ТО";
        repair.point_name = "Центр";
        repair.status = "in_progress";
        in.repairs = {repair};
        return in;
    }
    WorkDeskHandlers handlers() {
        WorkDeskHandlers h;
        h.openRentalGroup = [](const std::vector<RentalRecord>&) {};
        h.openRepair = [](const RepairRecord&) {};
        h.checkPending = [] {};
        h.openSchedule = [] {};
        h.openParts = [] {};
        h.newRental = [] {};
        h.newRepair = [] {};
        // Counted before anything can fail, so an attempt that throws counts too. The throw comes
        // before the write, which leaves the task open for the second try.
        h.completeTask = [this](const DashboardTask& t) {
            ++completions;
            if (failNext) throw StateError("нет связи с базой");
            // Re-enters the panel while it is still inside this handler. The panel has to ignore
            // the call; otherwise it would come back here and the two would call each other
            // without end.
            panel->completeTaskFromDesk(t);  // a second tick while the first runs
            toggleDashboardTaskStep(&manager, *tasks, t);
        };
        return h;
    }

    // Declared before the stores and the panel, which hold on to it. Members are destroyed in
    // reverse order, so the clock outlives them even when TearDown has not reset them.
    testing::FakeClock clock{workDeskLocalAt(2026, 5, 10, 12, 0)};
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<EntityCacheStore> cache;
    std::unique_ptr<OutboxRepository> outbox;
    std::unique_ptr<DashboardTaskRepository> tasks;
    std::unique_ptr<WorkDeskPanel> panel;
    LoginRecord manager;
    EmployeeRecord anna;
    int ids = 0;
    int completions = 0;
    bool failNext = false;
};

// The failure comes first and the success second, on the same task, so the test also shows that a
// failed attempt does not block the next one.
TEST_F(WorkDeskPanelTest, TickingATaskCompletesItOnceAndReportsAFailure) {
    panel = std::make_unique<WorkDeskPanel>(clock);
    panel->resize(1200, 700);
    panel->setInputs(inputs(), handlers(), "shift-home:1:1:1");
    panel->show();
    ASSERT_EQ(panel->model().shiftTasks.size(), 2u);
    const DashboardTask first = panel->model().shiftTasks[0];
    failNext = true;
    // The handler throws here, and the exception must end in a message on the panel and not reach
    // the test.
    panel->completeTaskFromDesk(first);
    QCoreApplication::processEvents();
    EXPECT_EQ(completions, 1);
    bool shown = false;
    for (QLabel* l : panel->findChildren<QLabel*>())
        shown = shown || l->text() == u"Задача не сохранена. Повтори попытку.";
    EXPECT_TRUE(shown);
    failNext = false;
    // The row is still there after the failure, and its checkbox is named after the task's id.
    auto* box = panel->findChild<QCheckBox*>(QStringLiteral("work_desk_task_") + toQString(first.id));
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    QCoreApplication::processEvents();
    EXPECT_EQ(completions, 2);  // the tick inside the running completion was ignored
    // The completion went to the cache; only fresh inputs take the finished task off the desk.
    panel->setInputs(inputs(), handlers(), "shift-home:1:1:1");
    EXPECT_EQ(panel->model().shiftTasks.size(), 1u);
    // The repository still lists the finished task, at the end after the open one, so completing
    // has not deleted it.
    EXPECT_EQ(tasks->listDashboardTasks(kCenter).back().is_completed, true);
}

// An open repair's row reads the staff's word for its status, never the
// server's code; one still in the local queue says so.
TEST_F(WorkDeskPanelTest, AnOpenRepairShowsTheWordOfItsStatus) {
    struct Case {
        const char* status;
        const char* localState;
        const char* subtitle;
    };
    // The first two cases differ only in the status code. The first and the last share the code
    // "accepted", yet the last reads as queued: a pending local state goes before the status.
    const Case cases[] = {{"accepted", "", "Merida · ТО · в работе"},
                          {"ready", "", "Merida · ТО · готов"},
                          {"accepted", "pending", "Merida · ТО · очередь"}};
    for (const Case& c : cases) {
        WorkDeskInputs in = inputs();
        in.repairs.front().status = c.status;
        in.repairs.front().local_state = c.localState;
        panel = std::make_unique<WorkDeskPanel>(clock);
        panel->resize(1200, 700);
        panel->setInputs(std::move(in), handlers(), "shift-home:1:1:1");
        QStringList texts;
        for (QLabel* l : panel->findChildren<QLabel*>()) texts << l->text();
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.subtitle)))
            << c.status << ": " << texts.join(u'|').toStdString();
    }
}

// The shown panel is built again every 60 s on the clock, so the overdue
// rental's "Просрочен на N мин." moves on; a hidden one is left alone.
TEST_F(WorkDeskPanelTest, TheShownPanelRepaintsEveryMinuteAndItsRelativeTimeMoves) {
    panel = std::make_unique<WorkDeskPanel>(clock);
    panel->resize(1200, 700);
    panel->setInputs(inputs(), handlers(), "shift-home:1:1:1");
    panel->show();
    // Searches the labels anew at each call, since a rebuild replaces them, and gives an empty
    // string when no overdue title is up.
    const auto overdueTitle = [this] {
        for (QLabel* l : panel->findChildren<QLabel*>())
            if (l->text().startsWith(QStringLiteral("Просрочен на "))) return l->text().toStdString();
        return std::string();
    };
    const std::string before = overdueTitle();
    ASSERT_FALSE(before.empty());
    // One second short of the timer: the title must be unchanged, which the next single second
    // then alters. The rental starts 25 minutes late, so it moves on to 26.
    clock.advance(std::chrono::seconds(59));
    QCoreApplication::processEvents();
    EXPECT_EQ(overdueTitle(), before);
    clock.advance(std::chrono::seconds(1));
    QCoreApplication::processEvents();
    const std::string after = overdueTitle();
    EXPECT_NE(after, before);
    // Compared with the title worked out for the clock's present moment, so the panel must have
    // used the new time and not merely some other text.
    EXPECT_EQ(after, overdueGroupTitle(panel->model().overdueGroups[0], clock.now().toLocal()));
    panel->hide();
    clock.advance(std::chrono::seconds(60));
    QCoreApplication::processEvents();
    EXPECT_EQ(overdueTitle(), after) << "a hidden panel is not built again";
    // Destroys the panel while the clock is still there to be asked. A call left pending would
    // later run into a panel that is gone.
    panel.reset();
    EXPECT_EQ(clock.pendingCalls(), 0u) << "the closed panel's timer is cancelled";
}

// A panel built narrow and widened puts the same cards side by side: the
// columns follow the width without building the desk again.
TEST_F(WorkDeskPanelTest, AWiderPanelMovesItsCardsIntoColumns) {
    panel = std::make_unique<WorkDeskPanel>(clock);
    panel->resize(600, 700);
    panel->setInputs(inputs(), handlers(), "shift-home:1:1:1");
    panel->show();
    QCoreApplication::processEvents();
    const auto cards = [this] {
        QList<QFrame*> found;
        for (QFrame* frame : panel->findChildren<QFrame*>())
            if (frame->objectName().startsWith(QStringLiteral("work_desk_card_"))) found << frame;
        return found;
    };
    // Cards in one column share their left edge, so the number of different x positions is the
    // number of columns.
    const auto columnsOf = [](const QList<QFrame*>& frames) {
        std::set<int> lefts;
        for (const QFrame* frame : frames) lefts.insert(frame->x());
        return lefts.size();
    };
    const QList<QFrame*> narrow = cards();
    // The list is kept for the whole test and its pointers are used after each resize, so it also
    // relies on the panel not replacing its cards.
    ASSERT_EQ(narrow.size(), 6);
    EXPECT_EQ(columnsOf(narrow), 1u);
    // Goes up to two and three columns and then back to one, so giving up columns is checked as
    // well as gaining them.
    for (const auto& [width, columns] : {std::pair{900, 2u}, std::pair{1200, 3u}, std::pair{600, 1u}}) {
        panel->resize(width, 700);
        QCoreApplication::processEvents();
        // Compares pointers, not contents: cards built anew would look the same but fail here.
        EXPECT_EQ(cards(), narrow) << width << " px: the cards are the ones built";
        EXPECT_EQ(columnsOf(narrow), columns) << width << " px";
    }
}

// A panel built at one width and given another before its first show (as a
// window's layout gives it): its first layout already has the columns of
// the shown width, so its labels lay their texts out as often as those of a
// panel built at that width, none for a column the cards then leave.
TEST_F(WorkDeskPanelTest, TheFirstLayoutHasTheColumnsOfTheShownWidth) {
    // Builds a panel at one width, gives it another before it is shown, and returns the number of
    // columns with the total of text layouts over all its measured labels.
    const auto firstShow = [this](int built, int shown) {
        panel = std::make_unique<WorkDeskPanel>(clock);
        panel->resize(built, 700);
        panel->setInputs(inputs(), handlers(), "shift-home:1:1:1");
        panel->resize(shown, 700);
        panel->show();
        QCoreApplication::processEvents();
        std::set<int> lefts;
        for (QFrame* frame : panel->findChildren<QFrame*>())
            if (frame->objectName().startsWith(QStringLiteral("work_desk_card_"))) lefts.insert(frame->x());
        int layouts = 0;
        for (const MeasuredLabel* label : panel->findChildren<MeasuredLabel*>()) layouts += label->textLayouts();
        return std::pair(lefts.size(), layouts);
    };
    for (const auto& [built, shown, columns] :
         {std::tuple{600, 1200, 3u}, std::tuple{1200, 600, 1u}, std::tuple{600, 900, 2u}, std::tuple{1200, 900, 2u}}) {
        // The same width twice gives the reference: a panel that never had to change its columns.
        const auto [atShownWidth, layoutsAtShownWidth] = firstShow(shown, shown);
        ASSERT_EQ(atShownWidth, columns) << shown << " px";
        // Makes sure that layouts are counted at all; with two zeros the comparison below would
        // hold and show nothing.
        ASSERT_GT(layoutsAtShownWidth, 0);
        const auto [moved, layoutsMoved] = firstShow(built, shown);
        EXPECT_EQ(moved, columns) << built << " → " << shown << " px";
        // More layouts than the reference would mean that texts were first laid out for the
        // columns of the old width and then again.
        EXPECT_EQ(layoutsMoved, layoutsAtShownWidth) << built << " → " << shown << " px";
    }
}

// The frame asks the point's open task count at every render: the tasks are
// read again only after a row of the cache was written, and then the count
// is the new one, whether the repository or a pull wrote it.
TEST_F(WorkDeskPanelTest, TheOpenTaskCountReadsTheTasksAgainOnlyAfterACacheWrite) {
    // Tracing belongs to one connection, so this must be the connection the repository reads
    // through. Holding the pointer keeps the handle valid until the trace is taken off at the end.
    const std::shared_ptr<SqliteDatabase> db = cache->openPrepared();
    int cacheReads = 0;
    // SQLite calls the function when a statement starts to run and passes the counter back as the
    // context. The lambda captures nothing, as only such a lambda converts to a plain C function
    // pointer.
    sqlite3_trace_v2(
        db->handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* reads, void* statement, void*) {
            const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
            // Only statements that name the cache table count, so other queries on the same
            // connection do not look like a new read of the tasks.
            if (sql != nullptr && std::string(sql).find("next_entity_cache") != std::string::npos)
                ++*static_cast<int*>(reads);
            return 0;
        },
        &cacheReads);
    // Resets the counter before each question and reports only whether there was a read, since the
    // number of statements one read takes is of no interest here.
    const auto count = [&](const std::optional<RentalPoint>& point) {
        cacheReads = 0;
        const int open = tasks->openTaskCount(point);
        return std::pair{open, cacheReads > 0};
    };
    EXPECT_EQ(count(kCenter), std::pair(2, true));
    EXPECT_EQ(count(kCenter), std::pair(2, false)) << "nothing written: the kept count";
    EXPECT_EQ(count(kCenter), std::pair(2, false));
    const std::vector<DashboardTask> listed = tasks->listDashboardTasks(kCenter);
    // Listing the tasks reads the cache by itself; the helper's reset keeps that out of the next
    // result.
    ASSERT_EQ(listed.size(), 2u);
    tasks->setDashboardTaskDone(listed.front(), true);
    EXPECT_EQ(count(kCenter), std::pair(1, true)) << "a task done";
    EXPECT_EQ(count(kCenter), std::pair(1, false));
    // Writes the row past the repository, as a pull does, so the repository can learn of it only
    // from the cache. The payload says nothing of completion, and the task counts as open: 1 + 1 =
    // 2.
    cache->runEntityCacheTransaction([&](SqliteDatabase& write) {
        cache->upsertEntityCacheRow(write, std::nullopt, "task-pulled", kDashboardTaskEntityType,
                                    {{"id", "task-pulled"},
                                     {"title", "Проверить цепи"},
                                     {"point_id", "pt-center"},
                                     {"due_at", "2026-05-10T19:00:00"}},
                                    1);
    });
    EXPECT_EQ(count(kCenter), std::pair(2, true)) << "a task pulled";
    const RentalPoint river{2, "Набережная", std::string("pt-river")};
    EXPECT_EQ(count(river), std::pair(0, true)) << "another point";
    EXPECT_EQ(count(river), std::pair(0, false));
    // Nothing was written since, yet the tasks are read again: one count is kept, for the point
    // asked last, and the question about the river point replaced it.
    EXPECT_EQ(count(kCenter), std::pair(2, true)) << "back to the first point";
    // Takes the trace off while the counter still exists; a statement run during teardown would
    // otherwise write to a local variable that is gone.
    sqlite3_trace_v2(db->handle(), 0, nullptr, nullptr);
}

TEST_F(WorkDeskPanelTest, ScreenshotsLightAndDark) {
    for (const bool dark : {false, true}) {
        // Set before the panel is built, so its colours are the right ones from the start.
        // TearDown switches back to light after the second pass.
        setAppDarkMode(dark);
        panel = std::make_unique<WorkDeskPanel>(clock);
        panel->resize(1200, 720);
        panel->setInputs(inputs(), handlers(), "shift-home:1:1:1");
        panel->show();
        testing::fillWithPageBackground(*panel);
        // Runs twice because handling the first events can post further ones, such as a layout
        // after the show, which should be done before the picture is taken.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // The seeded rentals, one 25 minutes late and one due in 40 minutes, must each be in its
        // group; otherwise the picture would show a desk with empty cards.
        EXPECT_EQ(panel->model().overdueGroups.size(), 1u);
        EXPECT_EQ(panel->model().dueWithinHour.size(), 1u);
        EXPECT_TRUE(testing::saveScreenshot(
            *panel, dark ? QStringLiteral("home_work_desk_dark") : QStringLiteral("home_work_desk_light")));
    }
}

}  // namespace
}  // namespace nurv
