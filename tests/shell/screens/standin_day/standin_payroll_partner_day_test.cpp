// The administrator's day at the first point through the window, its money
// for people: a salary advance in cash to the cashier from the day's shift,
// then payroll's figures of the cashier for the month and the work
// schedule's of the day; a partner payout by the super administrator from
// the point's cash, then the till, the cash section and the shift card with
// its expense, the partner's tiles and his settlements journal, at the super
// administrator's desk and in the partner's own cabinet. Each figure is
// named in the output and compared, to the kopeck, with what the stand-in's
// own rows give.

#include "core/base/russian_count.h"
#include "partners/screens/panels/partner_stats_blocks.h"
#include "partners/screens/partner_section.h"
#include "partners/screens/partner_settlements_journal.h"
#include "partners/screens/partner_statistics_page.h"
#include "partners/screens/partner_workspace.h"
#include "partners/states/partners_page_state.h"
#include "staff/schedule/schedule_rules.h"
#include "staff/screens/payroll/payroll_row_list.h"
#include "staff/screens/payroll/payroll_section_screen.h"
#include "staff/screens/payroll/payroll_shell_wiring.h"
#include "staff/screens/schedule_month_grid.h"
#include "staff/screens/schedule_section.h"
#include "sync/outbox/queued_before_direct.h"
#include "ui/kit/metric_tile_group.h"

#include "standin_admin_steps.h"
#include "standin_partner_wiring.h"

namespace nurv::testing {
namespace {

constexpr const char* kSeedPartner = "5eed00a1-0000-4000-8000-000000000001";
constexpr const char* kCashierName = "Кузнецов Дмитрий Андреевич";
constexpr const char* kAdministratorName = "Смирнова Ольга Викторовна";
// The organisation's pay per worked shift where an employee names none.
constexpr long long kOrganisationShiftRateKopecks = 250000;

class StandinPayrollPartnerDayTest : public StandinAdminStepsTest {
protected:
    void moreDaySections(AppShellViewInputs& in) override {
        StandinFullDayTest::moreDaySections(in);
        registerPayrollSectionScreen(in.sectionScreens);
        registerScheduleSectionScreen(in.sectionScreens);
        partners = std::make_shared<PartnerSectionClient>();
        registerPartnerSectionScreens(in.sectionScreens, partners);
    }
    // Payroll over the cash section's services, the partner client and the
    // partner's cabinet, as the application makes them.
    void moreDayServices() override {
        StandinFullDayTest::moreDayServices();
        installPayrollServices(cash, view.get());
        installStandinPartnerClient(*view, partners, database.get(), standin.baseUrl());
    }
    void TearDown() override {
        StandinAdminStepsTest::TearDown();
        partners.reset();
    }

    // A member's kopecks, written as a number or as money text ("1000.50").
    static long long moneyKopecks(const Json& row, const char* key) {
        const Json value = row.value(key, Json());
        if (value.is_number()) return std::llround(value.get<double>() * 100);
        if (!value.is_string()) return 0;
        try {
            return std::llround(std::stod(value.get<std::string>()) * 100);
        } catch (const std::exception&) {
            return 0;
        }
    }
    // The stand-in's live payloads of a table.
    std::vector<Json> standinLive(const std::string& table) const {
        std::vector<Json> live;
        const Json state = standinState();
        if (!state.contains("entities") || !state["entities"].contains(table)) return live;
        for (const auto& [id, entity] : state["entities"][table].items())
            if (entity.value("operation", "upsert") != "delete")
                live.push_back(entity.value("payload", Json::object()));
        return live;
    }
    std::string employeeIdOf(const std::string& name) const {
        for (const Json& employee : standinLive("employees"))
            if (employee.value("name", "") == name) return employee.value("id", "");
        return {};
    }
    static std::string monthOf(const Instant& at) { return formatDateYmd(at.toLocal()).substr(0, 7); }

    // An employee's month as the stand-in's rows give it: the closed shifts
    // he worked, at his rate, less his advances, penalties and payouts.
    struct StandinPayMonth {
        long long shifts = 0;
        long long earned = 0;
        long long advances = 0;
        long long remaining = 0;
    };
    StandinPayMonth standinPayMonth(const std::string& employeeId, const std::string& month) const {
        StandinPayMonth pay;
        const Instant now = clock.now();
        for (const Json& shift : standinLive("cash_shifts")) {
            if (shift.value("status", "") != "closed" || !textOf(shift, "opened_at").starts_with(month)) continue;
            const std::optional<Instant> closed = Instant::parseIso8601(textOf(shift, "closed_at"));
            if (textOf(shift, "schedule_source") == "work_schedule" && (!closed || now < *closed)) continue;
            const Json participants = shift.value("participants", Json::array());
            const bool worked = textOf(shift, "employee_id") == employeeId ||
                                (participants.is_array() && std::find(participants.begin(), participants.end(),
                                                                      Json(employeeId)) != participants.end());
            if (worked) ++pay.shifts;
        }
        long long rate = kOrganisationShiftRateKopecks;
        for (const Json& employee : standinLive("employees"))
            if (employee.value("id", "") == employeeId && moneyKopecks(employee, "salary_per_shift") > 0)
                rate = moneyKopecks(employee, "salary_per_shift");
        pay.earned = pay.shifts * rate;
        long long withheld = 0;
        for (const Json& advance : standinLive("payroll_advances"))
            if (textOf(advance, "recipient_employee_id") == employeeId &&
                textOf(advance, "occurred_at").starts_with(month))
                pay.advances += moneyKopecks(advance, "amount");
        for (const Json& penalty : standinLive("payroll_penalties"))
            if (textOf(penalty, "employee_id") == employeeId && textOf(penalty, "occurred_at").starts_with(month))
                withheld += moneyKopecks(penalty, "amount");
        for (const Json& payout : standinLive("salary_payouts"))
            if (textOf(payout, "employee_id") == employeeId && textOf(payout, "payroll_period") == month)
                withheld += moneyKopecks(payout, "requested_amount");
        pay.remaining = std::max(0LL, pay.earned - pay.advances - withheld);
        return pay;
    }
    // What the twelve months before `month` leave to pay.
    long long standinEarlierDebts(const std::string& employeeId, const std::string& month) const {
        long long debts = 0;
        int year = std::stoi(month.substr(0, 4));
        int number = std::stoi(month.substr(5, 2));
        for (int step = 0; step < 12; ++step) {
            if (--number == 0) {
                number = 12;
                --year;
            }
            const std::string key = std::to_string(year) + (number < 10 ? "-0" : "-") + std::to_string(number);
            debts += standinPayMonth(employeeId, key).remaining;
        }
        return debts;
    }

    // "Ещё → Взять аванс" of the cash section: the employee, the amount
    // typed, paid in cash; delivered.
    void giveAdvance(const QString& employee, const QString& amount) {
        ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
        ASSERT_TRUE(runWhileServed([this] { return !view->state().busy; }));
        ASSERT_NO_FATAL_FAILURE(chooseMore("advance"));
        ASSERT_NE(waitShown(QStringLiteral("advance-dialog")), nullptr) << shownWindows();
        auto* who = shownAs<QComboBox>(QStringLiteral("advance-employee"));
        ASSERT_NE(who, nullptr);
        const int index = who->findText(employee);
        ASSERT_GT(index, 0) << employee.toStdString();
        who->setCurrentIndex(index);
        auto* typed = shownAs<QLineEdit>(QStringLiteral("advance-amount"));
        ASSERT_NE(typed, nullptr);
        typed->setFocus();
        typed->selectAll();
        QTest::keyClicks(typed, amount);
        auto* payment = shownAs<QComboBox>(QStringLiteral("advance-payment"));
        ASSERT_NE(payment, nullptr);
        payment->setCurrentIndex(payment->findText(QStringLiteral("Наличные")));
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("advance-submit")));
        ASSERT_TRUE(runWhileServed([] { return shownWidget<QWidget>(QStringLiteral("advance-dialog")) == nullptr; }))
            << shownWindows();
        ASSERT_TRUE(runWhileServed([this] { return !view->state().busy; }));
    }

    // The payroll line of the employee once the month's figures show.
    const PayrollRowLine* payrollLineOf(const QString& name) {
        const PayrollRowLine* found = nullptr;
        runWhileServed(
            [&] {
                found = nullptr;
                if (view->state().busy) return false;
                for (const PayrollRowLine* line : host->findChildren<PayrollRowLine*>())
                    if (line->isVisible() && !line->cells().empty() && line->cells().front().text == name) found = line;
                // The earlier months' debts come after the month itself.
                return found != nullptr && found->cell(QStringLiteral("debts")) != nullptr &&
                       shownWidget<QWidget>(QStringLiteral("payroll-server-snapshot-loading")) == nullptr;
            },
            600);
        return found;
    }
    // «Зарплата» of the month: the employee's line against the stand-in.
    void showPayrollFigures(const std::string& employeeName) {
        ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::payroll));
        const std::string employeeId = employeeIdOf(employeeName);
        ASSERT_FALSE(employeeId.empty()) << employeeName;
        const PayrollRowLine* line = payrollLineOf(QString::fromStdString(employeeName));
        ASSERT_NE(line, nullptr) << shownWindows();
        // The columns: employee, point, shifts, repairs, parts, bikes,
        // advances, penalties, paid out, earlier debts, to pay.
        ASSERT_GE(line->cells().size(), 11u);
        const std::string month = monthOf(clock.now());
        const StandinPayMonth pay = standinPayMonth(employeeId, month);
        const long long debts = standinEarlierDebts(employeeId, month);
        expectedNow = {{"Начислено за смены", kopecksText(pay.earned)},
                       {"Смен", russianCount(pay.shifts, "смена", "смены", "смен")},
                       {"Авансы", kopecksText(pay.advances)},
                       {"Долг прошлых мес.", debts > 0 ? kopecksText(debts) : std::string("—")},
                       {"К выплате", kopecksText(pay.remaining + debts)}};
        const std::string place = "Зарплата " + month + " · " + employeeName;
        const std::vector<PayrollRowCell>& cells = line->cells();
        showDayFigure(place, "Начислено за смены", cells[2].text.toStdString());
        showDayFigure(place, "Смен", cells[2].note.toStdString());
        showDayFigure(place, "Авансы", cells[6].text.toStdString());
        showDayFigure(place, "Долг прошлых мес.", line->cell(QStringLiteral("debts"))->text.toStdString());
        showDayFigure(place, "К выплате", line->cell(QStringLiteral("to-pay"))->text.toStdString());
    }

    // The word the schedule's legend gives a cell's state.
    static std::string cellWord(ScheduleCellState state) {
        switch (state) {
            case ScheduleCellState::active:
                return "Активная смена";
            case ScheduleCellState::planned:
                return "Запланирована";
            case ScheduleCellState::completed:
                return "Завершенная";
            default:
                return "пусто";
        }
    }
    // The employee's day at the stand-in as its cell should read: an open
    // cash shift is active; a shift of the work schedule planned or done by
    // its day; a cash shift worked outside the schedule is no schedule row.
    std::string standinCellOf(const std::string& employeeId) const {
        const std::string day = formatDateYmd(clock.now().toLocal());
        std::string word = "пусто";
        for (const Json& shift : standinLive("cash_shifts")) {
            const std::optional<Instant> opened = Instant::parseIso8601(textOf(shift, "opened_at"));
            if (textOf(shift, "employee_id") != employeeId || !opened || formatDateYmd(opened->toLocal()) != day)
                continue;
            if (shift.value("status", "") == "open") return "Активная смена";
            if (textOf(shift, "schedule_source") == "work_schedule") word = "Завершенная";
        }
        return word;
    }
    // The shifts open at the stand-in that were opened in the month.
    long long standinOpenShiftsOfTheMonth() const {
        long long open = 0;
        const std::string month = monthOf(clock.now());
        for (const Json& shift : standinLive("cash_shifts")) {
            const std::optional<Instant> opened = Instant::parseIso8601(textOf(shift, "opened_at"));
            if (shift.value("status", "") == "open" && opened && monthOf(*opened) == month) ++open;
        }
        return open;
    }
    // «График работы» of the month: «Активные» and the day's cells of the
    // employees against the stand-in's shifts.
    void showScheduleFigures(const std::vector<std::string>& employeeNames) {
        ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::schedule));
        MetricTileGroup* tiles = nullptr;
        ScheduleMonthGrid* grid = nullptr;
        ASSERT_TRUE(runWhileServed(
            [&] {
                tiles = shownWidget<MetricTileGroup>(QStringLiteral("schedule_metrics"));
                grid = shownWidget<ScheduleMonthGrid>(QStringLiteral("schedule-month-grid"));
                return tiles != nullptr && grid != nullptr && !view->state().busy &&
                       shownWidget<QWidget>(QStringLiteral("schedule-body-loading")) == nullptr;
            },
            600))
            << shownWindows();
        const QDate today =
            QDate::fromString(QString::fromStdString(formatDateYmd(clock.now().toLocal())), Qt::ISODate);
        expectedNow = {{"Активные", std::to_string(standinOpenShiftsOfTheMonth())}};
        showDayFigure("График " + monthOf(clock.now()), "Активные", tiles->valueText(1).toStdString());
        const std::vector<EmployeeRecord>& rowsShown = grid->inputs().employees;
        for (const std::string& name : employeeNames) {
            std::string shown = "(нет строки)";
            for (std::size_t row = 0; row < rowsShown.size(); ++row)
                if (rowsShown[row].name == name)
                    shown =
                        cellWord(scheduleCellState(grid->shiftAt(static_cast<int>(row), today.day()), today, today));
            const std::string figure = "Ячейка " + formatDateYmd(clock.now().toLocal());
            expectedNow = {{figure, standinCellOf(employeeIdOf(name))}};
            showDayFigure("График · " + name, figure, shown);
        }
    }

    // The partner's money as the stand-in's rows give it: each returned
    // item of his bikes in a paid rental accrues his share of its price,
    // each payout takes its amount off.
    struct StandinPartnerEntry {
        std::string at;
        long long partnerKopecks = 0;
        long long paidKopecks = 0;
        std::string started;
    };
    std::vector<StandinPartnerEntry> standinPartnerEntries() const {
        std::vector<StandinPartnerEntry> entries;
        const Json state = standinState();
        const Json partner = state.value("partners", Json::object()).value(kSeedPartner, Json::object());
        std::map<std::string, Json> bikes, rentals;
        for (const Json& bike : standinLive("bikes")) bikes[bike.value("id", "")] = bike;
        for (const Json& rental : standinLive("rentals")) rentals[rental.value("id", "")] = rental;
        for (const Json& item : standinLive("rental_items")) {
            const std::string status = textOf(item, "status");
            if (status != "returned" && status != "completed") continue;
            const auto bike = bikes.find(textOf(item, "bike_id"));
            const auto rental = rentals.find(textOf(item, "rental_id"));
            if (bike == bikes.end() || rental == rentals.end() || textOf(bike->second, "partner_id") != kSeedPartner ||
                textOf(rental->second, "payment_status") != "paid")
                continue;
            const Json bikeShare = bike->second.value("partner_share_bps", Json());
            const long long share =
                bikeShare.is_number() ? bikeShare.get<long long>() : partner.value("share_bps", 0LL);
            const long long paid = moneyKopecks(item, "price");
            std::string at;
            for (const std::string& time :
                 {textOf(item, "returned_at"), textOf(item, "actual_end_time"),
                  textOf(rental->second, "actual_end_time"), textOf(rental->second, "start_time")})
                if (at.empty()) at = time;
            entries.push_back({at, static_cast<long long>(std::llround(static_cast<double>(paid * share) / 10000.0)),
                               paid, textOf(rental->second, "start_time")});
        }
        const Json payouts = state.value("partner_payouts", Json::object());
        for (const auto& [id, stored] : payouts.items()) {
            const Json receipt = stored.value("receipt", Json::object());
            if (textOf(receipt, "partner_id") != kSeedPartner) continue;
            entries.push_back({textOf(receipt, "occurred_at"), -moneyKopecks(receipt, "amount"), 0, std::string()});
        }
        return entries;
    }
    long long standinPayoutsTotal() const {
        long long total = 0;
        for (const StandinPartnerEntry& entry : standinPartnerEntries())
            if (entry.partnerKopecks < 0 && entry.paidKopecks == 0) total -= entry.partnerKopecks;
        return total;
    }

    PartnerWorkspace* shownPartnerWorkspace() const {
        for (PartnerWorkspace* found : host->findChildren<PartnerWorkspace*>())
            if (found->isVisible()) return found;
        return nullptr;
    }
    // The workspace once its load and its statistics are done.
    PartnerWorkspace* settledPartnerWorkspace() {
        PartnerWorkspace* shown = nullptr;
        runWhileServed(
            [&] {
                shown = shownPartnerWorkspace();
                if (shown == nullptr || shown->state()->busy || view->state().busy) return false;
                auto* stats = shown->findChild<PartnerStatisticsPage*>();
                return stats != nullptr && !stats->state()->loading && stats->state()->dashboard.has_value();
            },
            600);
        return shown;
    }
    QString partnerTile(const char* key) const {
        PartnerWorkspace* shown = shownPartnerWorkspace();
        if (shown == nullptr) return QStringLiteral("(нет плитки)");
        for (StatsMetricTile* tile :
             shown->findChildren<StatsMetricTile*>(QStringLiteral("partner-stats-tile-") + QString::fromLatin1(key)))
            if (tile->isVisible()) return tile->valueText();
        return QStringLiteral("(нет плитки)");
    }
    // The partner's tiles of the shown workspace against the stand-in: the
    // sums are his whole, as the workspace says (its period chooses the
    // journal's entries).
    void showPartnerTiles(const std::string& place) {
        PartnerWorkspace* shown = settledPartnerWorkspace();
        ASSERT_NE(shown, nullptr) << shownWindows();
        long long revenue = 0, accrued = 0, balance = 0;
        for (const StandinPartnerEntry& entry : standinPartnerEntries()) {
            balance += entry.partnerKopecks;
            if (entry.paidKopecks == 0) continue;
            revenue += entry.paidKopecks;
            accrued += entry.partnerKopecks;
        }
        expectedNow = {{"Выручка с прокатов", kopecksText(revenue)},
                       {"Начислено", kopecksText(accrued)},
                       {"Выплачено", kopecksText(standinPayoutsTotal())},
                       {"К выплате сейчас", kopecksText(balance)}};
        showDayFigure(place, "Выручка с прокатов", partnerTile("revenue").toStdString());
        showDayFigure(place, "Начислено", partnerTile("accrued").toStdString());
        showDayFigure(place, "Выплачено", partnerTile("paidOut").toStdString());
        showDayFigure(place, "К выплате сейчас", partnerTile("outstanding").toStdString());
    }
    // «Журнал расчётов» of the shown workspace: its balances at the start
    // and the end of the workspace's period and its lines against the
    // stand-in's entries of the period; closed.
    void showPartnerJournal(const std::string& place) {
        PartnerWorkspace* shown = settledPartnerWorkspace();
        ASSERT_NE(shown, nullptr) << shownWindows();
        const Instant from = shown->state()->periodFrom;
        const Instant to = partnersPeriodEnd(*shown->state());
        long long opening = 0, closing = 0, lines = 0;
        std::vector<std::string> changes;
        for (const StandinPartnerEntry& entry : standinPartnerEntries()) {
            const std::optional<Instant> at = Instant::parseIso8601(entry.at);
            if (!at || !(*at < to)) continue;
            closing += entry.partnerKopecks;
            if (*at < from) {
                opening += entry.partnerKopecks;
                continue;
            }
            ++lines;
            changes.push_back(kopecksText(entry.partnerKopecks));
        }
        std::sort(changes.begin(), changes.end());
        QPushButton* open = nullptr;
        for (QPushButton* button : shown->findChildren<QPushButton*>(QStringLiteral("partner-action-journal")))
            if (button->isVisible()) open = button;
        ASSERT_NE(open, nullptr) << shownWindows();
        click(open);
        QWidget* journal = waitShown(QStringLiteral("partner-settlements-journal"));
        ASSERT_NE(journal, nullptr) << shownWindows();
        const auto labelIn = [journal](const char* name) {
            auto* label = journal->findChild<QLabel*>(QString::fromLatin1(name));
            return label != nullptr ? label->text().toStdString() : std::string("(нет строки)");
        };
        const auto after = [](const std::string& text, const std::string& head) {
            return text.starts_with(head) ? text.substr(head.size()) : text;
        };
        int shownLines = 0;
        runWhileServed(
            [&] {
                shownLines = 0;
                for (QWidget* line : journal->findChildren<QWidget*>())
                    if (line->objectName().startsWith(QStringLiteral("settlement-operation-"))) ++shownLines;
                return shownLines >= lines;
            },
            100);
        // What each line changes the balance by.
        const std::string changeHead = "Изменение сальдо партнёра: ";
        std::vector<std::string> shownChanges;
        for (QLabel* label : journal->findChildren<QLabel*>())
            if (label->text().toStdString().starts_with(changeHead))
                shownChanges.push_back(after(label->text().toStdString(), changeHead));
        std::sort(shownChanges.begin(), shownChanges.end());
        const auto joined = [](const std::vector<std::string>& texts) {
            std::string text;
            for (const std::string& one : texts) text += (text.empty() ? "" : "; ") + one;
            return text;
        };
        expectedNow = {{"Сальдо на начало периода", kopecksText(opening)},
                       {"Сальдо на конец периода", kopecksText(closing)},
                       {"Операций", std::to_string(lines)},
                       {"Изменения сальдо по строкам", joined(changes)}};
        showDayFigure(place, "Сальдо на начало периода",
                      after(labelIn("settlements-balance-0"), "Сальдо на начало периода: "));
        showDayFigure(place, "Сальдо на конец периода",
                      after(labelIn("settlements-balance-1"), "Сальдо на конец периода: "));
        showDayFigure(place, "Операций", std::to_string(shownLines));
        showDayFigure(place, "Изменения сальдо по строкам", joined(shownChanges));
        saveShots(QStringLiteral("standin_partner_journal"));
        if (auto* dialog = qobject_cast<QDialog*>(journal->window())) dialog->reject();
        spinPending();
    }
    // «Партнёры» as the super administrator: the seed's partner chosen, a
    // payout of `amount` from the first point's cash; the stand-in holds it.
    void payThePartner(const QString& amount) {
        ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::partners));
        PartnerWorkspace* shown = settledPartnerWorkspace();
        ASSERT_NE(shown, nullptr) << shownWindows();
        if (!shown->state()->selected) {
            QWidget* row = nullptr;
            ASSERT_TRUE(runWhileServed([&] {
                for (QWidget* found : shown->findChildren<QWidget*>(QStringLiteral("partner-list-row-0")))
                    if (found->isVisible()) row = found;
                return row != nullptr;
            }));
            click(row);
            shown = settledPartnerWorkspace();
            ASSERT_NE(shown, nullptr);
        }
        ASSERT_TRUE(shown->state()->selected.has_value());
        ASSERT_EQ(shown->state()->selected->id, kSeedPartner);
        const std::size_t before = standinState().value("partner_payouts", Json::object()).size();
        const std::int64_t loads = shown->state()->loadCounter;
        QPushButton* payout = nullptr;
        for (QPushButton* button : shown->findChildren<QPushButton*>(QStringLiteral("partner-action-payout")))
            if (button->isVisible()) payout = button;
        ASSERT_NE(payout, nullptr) << shownWindows();
        click(payout);
        auto* point = shownAs<QComboBox>(QStringLiteral("payout-point"));
        ASSERT_NE(point, nullptr) << shownWindows();
        point->setCurrentIndex(point->findText(QStringLiteral("Заречье")));
        ASSERT_GE(point->currentIndex(), 0);
        ASSERT_NO_FATAL_FAILURE(typeInto(shownAs<QLineEdit>(QStringLiteral("payout-amount")), amount));
        ASSERT_NO_FATAL_FAILURE(
            typeInto(shownAs<QPlainTextEdit>(QStringLiteral("payout-comment")), QStringLiteral("Выплата за сезон")));
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("payout-confirm")));
        ASSERT_TRUE(runWhileServed([] {
            return shownWidget<QWidget>(QStringLiteral("partner-payout-dialog")) == nullptr;
        })) << shownWindows();
        const Json payouts = standinState().value("partner_payouts", Json::object());
        ASSERT_EQ(payouts.size(), before + 1);
        // Made today, by the desk's clock.
        for (const auto& [id, stored] : payouts.items()) {
            const std::optional<Instant> at =
                Instant::parseIso8601(textOf(stored.value("receipt", Json::object()), "occurred_at"));
            EXPECT_TRUE(at && formatDateYmd(at->toLocal()) == formatDateYmd(clock.now().toLocal())) << stored.dump();
        }
        // The workspace loads again after the payout.
        EXPECT_TRUE(runWhileServed([&] {
            PartnerWorkspace* again = shownPartnerWorkspace();
            return again != nullptr && again->state()->loadCounter > loads;
        }));
    }

    // The stand-in's cash rows of the partner's payouts.
    std::vector<Json> standinPayoutCashRows() const {
        std::vector<Json> found;
        for (const Json& row : standinLive("cash_operations"))
            if (textOf(row, "entity_type") == "partner_payout") found.push_back(row);
        return found;
    }
    // After the payout: the point's open shift holds its one cash expense,
    // linked to the payout's receipt; the desk's till, the cash section's
    // expenses and its shift card count it as the stand-in's rows do.
    void checkThePayoutLeftTheTill(const std::string& shiftId, long long kopecks) {
        const std::vector<Json> rows = standinPayoutCashRows();
        ASSERT_EQ(rows.size(), 1u) << "the payout's cash rows at the stand-in";
        const Json& row = rows.front();
        const Json payouts = standinState().value("partner_payouts", Json::object());
        ASSERT_EQ(payouts.size(), 1u);
        const Json receipt = payouts.begin()->value("receipt", Json::object());
        EXPECT_EQ(textOf(row, "id"), textOf(receipt, "cash_operation_id")) << row.dump();
        EXPECT_EQ(textOf(row, "entity_id"), textOf(receipt, "id")) << row.dump();
        EXPECT_EQ(textOf(row, "shift_id"), shiftId) << row.dump();
        EXPECT_EQ(textOf(row, "point_id"), seedId(SeedKind::point, 1)) << row.dump();
        EXPECT_EQ(textOf(row, "type"), "expense") << row.dump();
        EXPECT_EQ(textOf(row, "payment_method"), "cash") << row.dump();
        EXPECT_EQ(kopecksOf(row, "amount"), kopecks) << row.dump();

        // The paying desk holds the row at once, before any pull, as the
        // server filed it; it queued nothing.
        EXPECT_EQ(deskCashLinesOf(shiftId), standinCashLinesOf(shiftId)) << "the shift's cash rows before a pull";
        EXPECT_EQ(one("SELECT COUNT(*) FROM next_outbox_events WHERE status <> 'Applied'"), "0");
        // Its row in «Касса» names the paying user as the server's row does
        // (the employee's name, else the sender's), before any pull.
        const std::string standinPerson =
            row.value("employee_name", Json()).is_null() ? textOf(row, "actor_name") : textOf(row, "employee_name");
        EXPECT_FALSE(standinPerson.empty()) << row.dump();
        const auto shownPerson = [this]() -> std::optional<std::string> {
            const CashScreen* screen = cashScreen();
            if (screen == nullptr) return std::nullopt;
            for (const CashOperationRecord* expense : screen->view().expenses)
                if (expense->entity_type.value_or("") == "partner_payout") return expense->actor_name;
            return std::nullopt;
        };
        ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
        ASSERT_TRUE(runWhileServed([this] { return cashScreen() != nullptr && !view->state().busy; }, 300));
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash_today")));
        EXPECT_TRUE(runWhileServed([&] { return shownPerson().has_value(); })) << "the payout's row in «Касса»";
        EXPECT_EQ(shownPerson().value_or("(нет строки)"), standinPerson) << "the person of the payout's row";
        // Still the desk's own row (the server's names its operation).
        EXPECT_EQ(one("SELECT COUNT(*) FROM next_entity_cache WHERE entity_type = 'cash_operations' AND entity_id = '" +
                      textOf(row, "id") + "' AND json_extract(payload_json, '$.operation_id') IS NULL"),
                  "1");
        // A sync pulls the server's row in place of the desk's.
        ASSERT_TRUE(runWhileServed([this] { return !view->state().busy && !view->state().syncRunning; }));
        ASSERT_NO_FATAL_FAILURE(manualSync());
        ASSERT_TRUE(runWhileServed([this] {
            return !view->runtime().sync.syncFields().manualSyncInProgress && !view->state().busy &&
                   !view->state().syncRunning;
        }));
        EXPECT_EQ(deskCashLinesOf(shiftId), standinCashLinesOf(shiftId)) << "the shift's cash rows after the payout";
        ASSERT_NO_FATAL_FAILURE(checkTheCashSectionOfTheDay(sum(standinCashRowsOfTheDay())));
        // The expense list shows the payout's row.
        const CashScreen* screen = cashScreen();
        ASSERT_NE(screen, nullptr);
        std::string listed = "(нет строки)";
        for (const CashOperationRecord* expense : screen->view().expenses)
            if (expense->entity_type.value_or("") == "partner_payout")
                listed = expense->category + " · " + kopecksText(expense->amount.kopecks());
        expectedNow = {{"Строка выплаты партнёру", textOf(row, "category") + " · " + kopecksText(kopecks)},
                       {"В кассе", kopecksText(standinDrawerKopecks())}};
        showDayFigure("Касса · Заречье", "Строка выплаты партнёру", listed);
        const QString till = rublesOf(standinDrawerKopecks());
        EXPECT_TRUE(runWhileServed([&] { return drawerText() == till; }, 300))
            << drawerText().toStdString() << " vs " << till.toStdString();
        showDayFigure("Касса · Заречье", "В кассе", drawerText().toStdString());
        saveShots(QStringLiteral("standin_partner_payout_cash"));
    }

    // The administrator's day shift opened (its id in `shiftId`), 5 000 ₽
    // put in the till, and the cashier paid what his month owes (`owed`),
    // all in cash from the shift, by «Выплатить зарплату» on his payroll
    // card; the stand-in holds the payout and its one cash row.
    void payTheCashiersMonthInCash(std::string& shiftId, long long& owed) {
        host->resize(1400, 940);
        ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("admin"), QStringLiteral("velo-admin"), std::nullopt));
        ASSERT_NO_FATAL_FAILURE(openTheDaysShift());
        shiftId = openShiftId();
        ASSERT_FALSE(shiftId.empty());
        const std::string cashier = employeeIdOf(kCashierName);
        const std::string month = monthOf(clock.now());
        owed = standinPayMonth(cashier, month).remaining + standinEarlierDebts(cashier, month);
        ASSERT_GT(owed, 0) << "the cashier's month owes nothing";
        // The till takes the month's pay in cash and still closes at a count of
        // zero or more: 5 000 ₽ more in it first.
        ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
        ASSERT_NO_FATAL_FAILURE(depositCash(QStringLiteral("5000")));
        ASSERT_TRUE(runWhileServed([&] { return standinDrawerKopecks() >= owed; })) << standinDrawerKopecks();

        ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::payroll));
        const PayrollRowLine* line = payrollLineOf(QString::fromUtf8(kCashierName));
        ASSERT_NE(line, nullptr) << shownWindows();
        QTest::mouseClick(const_cast<PayrollRowLine*>(line), Qt::LeftButton);
        const long long tillBefore = standinDrawerKopecks();
        // The card is drawn again as the month's figures come in: its button is
        // taken when it is enabled and the section is idle.
        ASSERT_TRUE(runWhileServed([&] {
            auto* pay = shownWidget<QPushButton>(QStringLiteral("payroll-card-pay"));
            if (pay == nullptr || !pay->isEnabled() || view->state().busy) return false;
            pay->click();
            return true;
        })) << shownWindows();
        // The server's calculation is checked first when it differs from the
        // card's; then «Всё наличными», «Выплатить».
        ASSERT_TRUE(runWhileServed([] {
            if (auto* check = shownWidget<QPushButton>(QStringLiteral("salary-check-primary"))) check->click();
            return shownWidget<QWidget>(QStringLiteral("salary-payout-all-cash")) != nullptr;
        })) << shownWindows();
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("salary-payout-all-cash")));
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("salary-payout-submit")));
        ASSERT_TRUE(runWhileServed([this] {
            return view->state().statusMessage().starts_with("Выплата ") && !view->state().busy;
        })) << view->state().statusMessage();
        ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the salary payout", shiftId));

        // The stand-in holds one payout of the month and its one cash row.
        long long paidOut = 0;
        for (const Json& payout : standinLive("salary_payouts"))
            if (textOf(payout, "employee_id") == cashier) paidOut += moneyKopecks(payout, "requested_amount");
        EXPECT_EQ(paidOut, owed);
        long long paidInCash = 0;
        for (const Json& row : standinCashRowsOfTheDay())
            if (textOf(row, "entity_type") == "salary_payout" && textOf(row, "payment_method") == "cash")
                paidInCash += moneyKopecks(row, "amount");
        EXPECT_EQ(paidInCash, owed);
        EXPECT_EQ(standinDrawerKopecks(), tillBefore - owed);
    }

    std::shared_ptr<PartnerSectionClient> partners;
};

// The administrator pays the cashier what his month owes, all in cash from
// the day's shift, by «Выплатить зарплату» on his payroll card: the stand-in
// holds the payout and its cash row, the shift's rows are the same on both
// sides, and payroll's line, the cash section, the reports with the shift
// open and closed, the evening report by method, the drawer, analytics, its
// P&L, the workbook and the PDF give what the stand-in's rows give.
TEST_F(StandinPayrollPartnerDayTest, ASalaryPayoutAgreesWithTheStandinsRowsInEveryFigure) {
    std::string shiftId;
    long long owed = 0;
    ASSERT_NO_FATAL_FAILURE(payTheCashiersMonthInCash(shiftId, owed));
    // Payroll's line once the server's month after the payout has come in.
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::payroll));
    const QString nothingLeft = QString::fromStdString(kopecksText(0));
    EXPECT_TRUE(runWhileServed(
        [&] {
            const PayrollRowLine* shown = payrollLineOf(QString::fromUtf8(kCashierName));
            return shown != nullptr && shown->cell(QStringLiteral("to-pay"))->text == nothingLeft;
        },
        300));
    ASSERT_NO_FATAL_FAILURE(showPayrollFigures(kCashierName));
    ASSERT_NO_FATAL_FAILURE(checkTheDayThroughItsClose(shiftId, QStringLiteral("standin_salary_payout_cash")));
    ASSERT_NO_FATAL_FAILURE(checkTheAnalyticsAndEveryFigureOfTheDay());
}

// The cashier's month paid in cash, then set to the card by the super
// administrator through the payout's row in the cash section («Изменить
// способ выдачи», «Всё картой»): the cash goes back to the till, the card
// pays the month; every figure of the day is the stand-in's rows'.
TEST_F(StandinPayrollPartnerDayTest, ASalaryPayoutsMethodSetToTheCardAgreesWithTheStandinsRowsInEveryFigure) {
    std::string shiftId;
    long long owed = 0;
    ASSERT_NO_FATAL_FAILURE(payTheCashiersMonthInCash(shiftId, owed));
    const long long tillBefore = standinDrawerKopecks();
    ASSERT_TRUE(superAdministratorOnTheFirstPoint().has_value());
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
    auto* table = shownAs<DataListView>(QStringLiteral("cash_expense_table_rows"));
    ASSERT_NE(table, nullptr) << shownWindows();
    int row = -1;
    ASSERT_TRUE(runWhileServed(
        [&] {
            const CashScreen* screen = cashScreen();
            if (screen == nullptr || view->state().busy) return false;
            const std::vector<const CashOperationRecord*>& expenses = screen->view().expenses;
            for (std::size_t i = 0; row < 0 && i < expenses.size(); ++i)
                if (expenses[i]->entity_type.value_or("") == "salary_payout") row = static_cast<int>(i);
            return row >= 0;
        },
        300))
        << shownWindows();
    const int queued = queuedOperations("salary_payout_payment_correction");
    // «Изменить способ выдачи» opens the method's dialog itself, with no
    // cancellation notice before it.
    ASSERT_NO_FATAL_FAILURE(chooseRowMenuEntry(table, row, QStringLiteral("open")));
    QWidget* dialog = waitShown(QStringLiteral("salary-payout-correction-dialog"), 300);
    EXPECT_EQ(shownWidget<QWidget>(QStringLiteral("correction-notice-dialog")), nullptr);
    ASSERT_NE(dialog, nullptr) << view->state().statusMessage() << shownWindows();
    click(dialog->findChild<QPushButton*>(QStringLiteral("salary-payout-correction-all-card")));
    typeInto(dialog->findChild<QPlainTextEdit*>(QStringLiteral("salary-payout-correction-reason")),
             QStringLiteral("Выдали на карту"));
    click(dialog->findChild<QPushButton*>(QStringLiteral("salary-payout-correction-submit")));
    ASSERT_TRUE(runWhileServed(
        [&] { return queuedOperations("salary_payout_payment_correction") == queued + 1 && !view->state().busy; }, 300))
        << labelText(QStringLiteral("salary-payout-correction-validation")).toStdString() << shownWindows();
    // The server restates the payout's rows: the desk takes them with the
    // pull, and then the shift's rows are the same on both sides.
    ASSERT_NO_FATAL_FAILURE(syncEverything());
    EXPECT_EQ(deskCashLinesOf(shiftId), standinCashLinesOf(shiftId)) << "the shift's cash rows after the correction";
    EXPECT_EQ(standinDrawerKopecks(), tillBefore + owed) << "the month's cash back in the till";
    long long byCard = 0;
    for (const Json& cashRow : standinCashRowsOfTheDay())
        if (textOf(cashRow, "payment_method") == "card" && textOf(cashRow, "type") == "expense")
            byCard += moneyKopecks(cashRow, "amount");
    EXPECT_EQ(byCard, owed) << "the card pays the month";
    ASSERT_NO_FATAL_FAILURE(
        checkEveryFigureOfTheDayOverTheClose(shiftId, QStringLiteral("standin_salary_payout_card_cash")));
}

// The super administrator looks at the partner's page while the
// administrator's desk issues and closes two rentals on the partner's bikes:
// once this desk's sync has pulled them, the page's tiles count them, with
// no «Обновить» pressed.
TEST_F(StandinPayrollPartnerDayTest, ThePartnersTilesCountRentalsClosedAtAnotherDesk) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("super"), QStringLiteral("velo-super"), std::nullopt));
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::partners));
    PartnerWorkspace* shown = settledPartnerWorkspace();
    ASSERT_NE(shown, nullptr) << shownWindows();
    ASSERT_TRUE(shown->state()->selected.has_value());
    ASSERT_EQ(shown->state()->selected->id, kSeedPartner);
    const int rentalsBefore = partnerTile("rentals").toInt();
    const QString revenueBefore = partnerTile("revenue");

    std::vector<Json> bikes;
    for (const Json& bike : standinLive("bikes"))
        if (textOf(bike, "partner_id") == kSeedPartner && textOf(bike, "status") == "available") bikes.push_back(bike);
    ASSERT_GE(bikes.size(), 2u);
    std::map<std::string, std::string> desk;
    ASSERT_NO_FATAL_FAILURE(registerAnotherDesk(desk));
    for (int n = 0; n < 2; ++n) {
        const std::string tag = std::to_string(n);
        const std::string rental = "7e7e7e7e-0000-4000-8000-0000000002" + tag + "0";
        const std::string start = (clock.now() - std::chrono::hours(2)).toUtc().toIso8601();
        const std::string now = clock.now().toUtc().toIso8601();
        const Json issue{{"kind", "rental_create"},
                         {"id", "7e7e7e7e-0000-4000-8000-0000000002" + tag + "1"},
                         {"rental_id", rental},
                         {"point_id", textOf(bikes[static_cast<std::size_t>(n)], "point_id")},
                         {"client_id", seedId(SeedKind::client, 12)},
                         {"employee_id", seedId(SeedKind::employee, 1)},
                         {"start_time", start},
                         {"planned_end_time", now},
                         {"total_amount", 700},
                         {"paid_amount", 700},
                         {"payment_status", "paid"},
                         {"payment_method", "cash"},
                         {"occurred_at", start},
                         {"items",
                          {{{"item_id", "7e7e7e7e-0000-4000-8000-0000000002" + tag + "2"},
                            {"bike_id", textOf(bikes[static_cast<std::size_t>(n)], "id")},
                            {"price", 700}}}}};
        ASSERT_NO_FATAL_FAILURE(submitFromAnotherDesk(desk, "7e7e7e7e-0000-4000-8000-0000000002" + tag + "3", issue));
        const Json close{{"kind", "rental_close"},
                         {"id", "7e7e7e7e-0000-4000-8000-0000000002" + tag + "4"},
                         {"rental_id", rental},
                         {"payment_status", "paid"},
                         {"occurred_at", now}};
        ASSERT_NO_FATAL_FAILURE(submitFromAnotherDesk(desk, "7e7e7e7e-0000-4000-8000-0000000002" + tag + "5", close));
    }
    // The page shows what it read before.
    EXPECT_EQ(partnerTile("rentals").toInt(), rentalsBefore);

    // This desk's sync pulls the two rentals; the page shown all along
    // counts them.
    ASSERT_NO_FATAL_FAILURE(syncEverything());
    EXPECT_TRUE(runWhileServed([&] { return partnerTile("rentals").toInt() == rentalsBefore + 2; }, 300))
        << partnerTile("rentals").toStdString() << " for " << rentalsBefore << " + 2";
    EXPECT_EQ(shownPartnerWorkspace(), shown) << "the page was built anew";
    EXPECT_NE(partnerTile("revenue"), revenueBefore) << revenueBefore.toStdString();
}

TEST_F(StandinPayrollPartnerDayTest, PayrollTheScheduleAndThePartnersMoneyAgreeWithTheStandinsRows) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("admin"), QStringLiteral("velo-admin"), std::nullopt));
    ASSERT_NO_FATAL_FAILURE(openTheDaysShift());
    const std::string shiftId = openShiftId();
    ASSERT_FALSE(shiftId.empty());

    // An advance of 1 500,50 ₽ in cash to the cashier from this shift.
    const std::string cashier = employeeIdOf(kCashierName);
    const long long advancesBefore = standinPayMonth(cashier, monthOf(clock.now())).advances;
    ASSERT_NO_FATAL_FAILURE(giveAdvance(QString::fromUtf8(kCashierName), QStringLiteral("1500,50")));
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the advance", shiftId));
    EXPECT_EQ(standinPayMonth(cashier, monthOf(clock.now())).advances, advancesBefore + 150050);
    // A drawer's operation, not the shift's: the point's day holds it.
    long long advanced = 0;
    for (const Json& row : standinCashRowsOfTheDay())
        if (textOf(row, "entity_type") == "payroll_advance" && textOf(row, "payment_method") == "cash")
            advanced += moneyKopecks(row, "amount");
    EXPECT_EQ(advanced, 150050);
    // The cash section, its shift card and the reports count it as the day's.
    ASSERT_NO_FATAL_FAILURE(checkTheCashSectionOfTheDay(sum(standinCashRowsOfTheDay())));
    ASSERT_NO_FATAL_FAILURE(showTheReportOfTheDaySoFar());

    ASSERT_NO_FATAL_FAILURE(showPayrollFigures(kCashierName));
    ASSERT_NO_FATAL_FAILURE(showScheduleFigures({kAdministratorName, kCashierName}));
    saveShots(QStringLiteral("standin_payroll_schedule"));

    // The super administrator pays the partner 1 000,50 ₽ at his desk.
    ASSERT_TRUE(superAdministratorOnTheFirstPoint().has_value());
    const long long paidBefore = standinPayoutsTotal();
    const long long tillBefore = standinDrawerKopecks();
    ASSERT_NO_FATAL_FAILURE(payThePartner(QStringLiteral("1000,50")));
    EXPECT_EQ(standinPayoutsTotal(), paidBefore + 100050);
    ASSERT_NO_FATAL_FAILURE(showPartnerTiles("Партнёры · ИП Кузнецов П. С."));
    ASSERT_NO_FATAL_FAILURE(showPartnerJournal("Партнёры · Журнал расчётов"));
    // The money left the point's cash as one expense of the open shift.
    ASSERT_NO_FATAL_FAILURE(checkThePayoutLeftTheTill(shiftId, 100050));
    EXPECT_EQ(standinDrawerKopecks(), tillBefore - 100050) << "the till after the payout";
    ASSERT_NO_FATAL_FAILURE(showTheReportOfTheDaySoFar());

    // The partner in his own cabinet.
    restartOnFreshDataFolder();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("partner"), QStringLiteral("velo-partner"), std::nullopt,
                                     [this] { return shownPartnerWorkspace() != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(showPartnerTiles("Кабинет партнёра"));
    ASSERT_NO_FATAL_FAILURE(showPartnerJournal("Кабинет партнёра · Журнал расчётов"));
    checkEveryShownFigureOfTheDay();
}

// The desk's shift close queued while the stand-in fails every delivery:
// the super administrator's payout from the point's cash at that desk is
// refused in place with what to do and never reaches the stand-in; once the
// close is delivered and a new shift opened, the payout lands in the new
// shift and the till agrees on both sides.
TEST_F(StandinPayrollPartnerDayTest, APayoutWaitsForTheQueuedShiftCloseAndLandsInTheNewShift) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("admin"), QStringLiteral("velo-admin"), std::nullopt));
    ASSERT_NO_FATAL_FAILURE(openTheDaysShift());
    const std::string closed = openShiftId();
    ASSERT_FALSE(closed.empty());
    ASSERT_TRUE(superAdministratorOnTheFirstPoint().has_value());

    const auto failDeliveries = [this](bool failing) {
        const StandinAnswer answer =
            callStandin(standin.baseUrl(), "POST", "/standin/control/fail-deliveries", Json{{"failing", failing}});
        ASSERT_EQ(answer.status, 200) << answer.text;
    };
    ASSERT_NO_FATAL_FAILURE(failDeliveries(true));
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
    ASSERT_TRUE(runWhileServed([this] { return !view->state().busy; }, 300));
    ASSERT_NO_FATAL_FAILURE(chooseMore("shift"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("shift-close-matches")));
    ASSERT_TRUE(runWhileServed(
        [this] {
            return !cash->flows().cashShiftTransitionInProgress() && !view->state().busy &&
                   one("SELECT COUNT(*) FROM next_outbox_events WHERE status <> 'Applied'") != "0";
        },
        600))
        << shownWindows();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) dialog->reject();
    EXPECT_EQ(standinShift(closed).value("status", ""), "open") << "the close reached the stand-in";

    // The payout from the point's cash: refused in place, nothing sent.
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::partners));
    PartnerWorkspace* shown = settledPartnerWorkspace();
    ASSERT_NE(shown, nullptr) << shownWindows();
    if (!shown->state()->selected) {
        QWidget* row = nullptr;
        ASSERT_TRUE(runWhileServed([&] {
            for (QWidget* found : shown->findChildren<QWidget*>(QStringLiteral("partner-list-row-0")))
                if (found->isVisible()) row = found;
            return row != nullptr;
        }));
        click(row);
        shown = settledPartnerWorkspace();
        ASSERT_NE(shown, nullptr);
    }
    QPushButton* payout = nullptr;
    for (QPushButton* button : shown->findChildren<QPushButton*>(QStringLiteral("partner-action-payout")))
        if (button->isVisible()) payout = button;
    ASSERT_NE(payout, nullptr) << shownWindows();
    click(payout);
    auto* point = shownAs<QComboBox>(QStringLiteral("payout-point"));
    ASSERT_NE(point, nullptr) << shownWindows();
    point->setCurrentIndex(point->findText(QStringLiteral("Заречье")));
    ASSERT_NO_FATAL_FAILURE(typeInto(shownAs<QLineEdit>(QStringLiteral("payout-amount")), QStringLiteral("300")));
    ASSERT_NO_FATAL_FAILURE(
        typeInto(shownAs<QPlainTextEdit>(QStringLiteral("payout-comment")), QStringLiteral("Выплата за сезон")));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("payout-confirm")));
    ASSERT_TRUE(runWhileServed([this] {
        auto* message = shownWidget<QLabel>(QStringLiteral("payout-message"));
        return message != nullptr && !message->text().isEmpty();
    })) << shownWindows();
    EXPECT_EQ(shownWidget<QLabel>(QStringLiteral("payout-message"))->text().toStdString(), kQueuedCashBeforeDirectText);
    EXPECT_TRUE(standinState().value("partner_payouts", Json::object()).empty()) << "the payout went out";
    if (auto* dialog = shownWidget<QDialog>(QStringLiteral("partner-payout-dialog"))) dialog->reject();
    spinPending();

    // The close delivered and a new shift opened: the payout lands there.
    ASSERT_NO_FATAL_FAILURE(failDeliveries(false));
    ASSERT_NO_FATAL_FAILURE(syncEverything());
    EXPECT_EQ(standinShift(closed).value("status", ""), "closed");
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
    ASSERT_TRUE(runWhileServed([this] { return !view->state().busy; }, 300));
    ASSERT_NO_FATAL_FAILURE(openShiftAlone());
    ASSERT_NO_FATAL_FAILURE(syncEverything());
    const std::string opened = openShiftId();
    ASSERT_FALSE(opened.empty());
    ASSERT_NE(opened, closed);
    const long long tillBefore = standinDrawerKopecks();
    ASSERT_NO_FATAL_FAILURE(payThePartner(QStringLiteral("300")));
    ASSERT_NO_FATAL_FAILURE(checkThePayoutLeftTheTill(opened, 30000));
    EXPECT_EQ(standinDrawerKopecks(), tillBefore - 30000) << "the till after the payout";
}

}  // namespace
}  // namespace nurv::testing
