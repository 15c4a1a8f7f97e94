// The cash screen over 10 000 incomes, 10 000 expenses and 2 000 shifts:
// "ours" hands the screen new data (two equal bundles in turn, so every
// round is a change of the loaded lists), so it prepares, filters, sorts
// and sums the rows in kopecks, hands its tables their row sources and
// paints its viewport; "raw" fills QStandardItemModels with the same texts
// behind QSortFilterProxyModels, filters, sorts and sums them and paints
// three QTableViews in the same size. "unchanged" is a shell change that
// leaves the cash data as it was. In SearchNewRows every round's rows differ
// in their comments, so no search text of the round before serves.

#include "cash/shifts/screens/cash_screen.h"
#include "core/base/clock.h"
#include "core/text/money.h"
#include "core/text/money_format.h"

#include "ratio_reporter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kIncomes = 10000;
constexpr int kExpenses = 10000;
constexpr int kShifts = 2000;
constexpr int kWidth = 1400;
constexpr int kHeight = 900;

// Pads to two digits for values from 0 to 99, so that the dates and times built from it sort
// correctly as text.
std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

std::string dayOf(int i) { return "2026-05-" + twoDigits(1 + i % 28); }

// Hours run from 08 to 19: i = 7 gives "2026-05-08T15:07:00Z". The raw side sorts this text
// directly and gets time order from it.
std::string timeOf(int i) { return dayOf(i) + "T" + twoDigits(8 + i % 12) + ":" + twoDigits(i % 60) + ":00Z"; }

// Incomes take the first four categories and expenses the last four, so "Аренда", at index 3,
// occurs in both lists.
const char* const kCategories[] = {"Хоз", "Прокат", "Ремонт", "Аренда", "Связь", "Такси", "Инкассация"};
const char* const kPayments[] = {"Наличные", "Карта", "Перевод"};
const char* const kPoints[] = {"Центр", "Набережная", "Парк"};

// Three bundles of the same size: bundle, an equal copy of it in twin, and other, whose rows
// differ in their text. The benchmarks choose between them to decide what kind of change the
// screen sees.
struct Fixture {
    std::shared_ptr<const nurv::CashListBundle> bundle;
    std::shared_ptr<const nurv::CashListBundle> twin;
    std::shared_ptr<const nurv::CashListBundle> other;
    nurv::CashEmployeeNames employees;
    Fixture() {
        auto data = std::make_shared<nurv::CashListBundle>();
        for (int e = 1; e <= 40; ++e) employees.emplace_back(e, "Сотрудник " + std::to_string(e));
        data->incomes.reserve(kIncomes);
        for (int i = 0; i < kIncomes; ++i) {
            nurv::CashIncomeRecord r;
            r.id = i + 1;
            r.date = dayOf(i);
            r.occurred_at = timeOf(i);
            r.category = kCategories[i % 4];
            // The half roubles keep the kopecks in play: i = 1 gives 100 + 37 + 0.5 = 137.50. A
            // sum taken from texts rounded to whole roubles would come out differently.
            r.amount = nurv::Money::fromRoubles(100 + (i * 37) % 5000 + (i % 3) * 0.5);
            r.payment_type = kPayments[i % 3];
            r.point_name = kPoints[i % 3];
            r.employee_id = 1 + i % 40;
            r.actor_name = "Сотрудник " + std::to_string(1 + i % 40);
            r.comment = i % 7 == 0 ? "аренда стойки" : "клиент " + std::to_string(i % 900);
            r.local_income_id = "in-" + std::to_string(i);
            data->incomes.push_back(std::move(r));
        }
        data->expenses.reserve(kExpenses);
        for (int i = 0; i < kExpenses; ++i) {
            nurv::CashOperationRecord r;
            r.id = i + 1;
            r.date = dayOf(i);
            r.occurred_at = timeOf(i + 7);
            r.category = kCategories[3 + i % 4];
            r.amount = nurv::Money::fromRoubles(50 + (i * 53) % 3000 + (i % 2) * 0.25);
            r.payment_type = kPayments[i % 2];
            r.point_name = kPoints[i % 3];
            r.employee_id = 1 + i % 40;
            // Every fifth expense contains the searched word "лампы", 2000 of 10000. No income or
            // shift text contains it, so in the raw tables the search leaves the other two lists
            // empty.
            r.comment = i % 5 == 0 ? "лампы и провод" : "чек " + std::to_string(i);
            r.local_expense_id = "ex-" + std::to_string(i);
            data->expenses.push_back(std::move(r));
        }
        data->shifts.reserve(kShifts);
        for (int i = 0; i < kShifts; ++i) {
            nurv::EmployeeShiftRecord s;
            s.id = i + 1;
            s.employee_id = 1 + i % 40;
            s.employee_name = "Сотрудник " + std::to_string(1 + i % 40);
            s.point_name = kPoints[i % 3];
            s.date = dayOf(i);
            s.status = i == 0 ? "active" : "closed";
            s.started_at = timeOf(i);
            s.cash_start = nurv::Money::fromKopecks(500000);
            // Whole roubles turned into kopecks: i = 1 gives 5001 * 100 = 500100. The counted
            // amount below is the same, so no shift has a surplus or shortage.
            s.cash_expected = nurv::Money::fromKopecks(static_cast<std::int64_t>(5000 + i % 900) * 100);
            s.cash_end = nurv::Money::fromKopecks(static_cast<std::int64_t>(5000 + i % 900) * 100);
            data->shifts.push_back(std::move(s));
        }
        bundle = data;
        // A deep copy, equal in value but at another address, so comparing pointers alone cannot
        // show that nothing has changed.
        twin = std::make_shared<const nurv::CashListBundle>(*data);
        auto changed = std::make_shared<nurv::CashListBundle>(*data);
        // The suffix changes the text of every row but leaves ids, dates and amounts alone. The
        // searched word stays in the comments, so the same expenses match in both bundles.
        for (nurv::CashIncomeRecord& r : changed->incomes) r.comment += " ·";
        for (nurv::CashOperationRecord& r : changed->expenses) r.comment += " ·";
        for (nurv::EmployeeShiftRecord& s : changed->shifts) s.point_name += " ·";
        other = changed;
    }
};

// Built on first use and shared by all benchmarks here. Both builders fetch it before their loop,
// so creating the rows is not timed.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// Renders into an image of the widget's size, so painting is really done without a window on a
// display. Passing on the pixels keeps the drawing from being dropped as unused.
void paint(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    widget.render(&image);
    benchmark::DoNotOptimize(image.constBits());
}

// newRows matters only together with twin; with twin false the result always carries the first
// bundle. The callbacks do nothing, and the rights are granted so that the rows are shown to a
// user who may edit and delete.
nurv::CashScreenProps propsOf(const Fixture& f, bool twin = false, bool newRows = false) {
    nurv::CashScreenProps props;
    props.data = twin ? (newRows ? f.other : f.twin) : f.bundle;
    props.employees = f.employees;
    props.onRefresh = [] {};
    props.openIncome = [](const nurv::CashIncomeRecord&) {};
    props.editExpense = [](const nurv::CashOperationRecord&) {};
    props.correctExpense = [](const nurv::CashOperationRecord&) {};
    props.deleteIncome = [](const nurv::CashIncomeRecord&) {};
    props.deleteExpense = [](const nurv::CashOperationRecord&) {};
    props.rights.canEditRows = true;
    props.rights.canDeleteIncome = true;
    props.rights.canDeleteExpenses = true;
    props.drawerCash = nurv::Money::fromRoubles(12500);
    return props;
}

// Creates one screen and prepares it before timing, then hands it new props in every round. With
// newData false each round passes the very same bundle pointer again.
void buildOurs(benchmark::State& state, const QString& search, bool newData = true, bool newRows = false) {
    Fixture& f = fixture();
    nurv::CashScreen screen(nullptr, nurv::Clock::system(), propsOf(f));
    screen.resize(kWidth, kHeight);
    // The shifts are shown too.
    auto* shifts = screen.findChild<QPushButton*>(QStringLiteral("cash_shifts_toggle"));
    if (shifts == nullptr) {
        state.SkipWithError("no shifts toggle");
        return;
    }
    shifts->click();
    if (!search.isEmpty()) {
        // The search field applies its text after its pause.
        auto* field = screen.findChild<QLineEdit*>(QStringLiteral("cash_search_input"));
        if (field == nullptr) {
            state.SkipWithError("no search field");
            return;
        }
        field->setText(search);
        QElapsedTimer waited;
        waited.start();
        // The pause runs on the event loop, so events have to be processed for the text to arrive.
        // The wait ends after three seconds at the latest, and the check below then turns a search
        // that was not applied into an error instead of timing the unfiltered lists.
        while (screen.filters().searchText != search.toStdString() && waited.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (screen.filters().searchText != search.toStdString()) {
            state.SkipWithError("the search was not applied");
            return;
        }
    }
    bool twin = false;
    for (auto _ : state) {
        // The screen was built with twin false, so flipping first makes the very first timed round
        // a change as well.
        if (newData) twin = !twin;
        screen.setProps(propsOf(f, twin, newRows));
        // Reads the totals of both lists, matching the sums the raw side computes from its
        // proxies.
        benchmark::DoNotOptimize(screen.view().incomeKopecks + screen.view().expenseKopecks);
        paint(screen);
    }
}

// Rounds instead of cutting off, because a product such as 1.15 * 100 comes out slightly below 115
// in floating point and would be cut to 114.
std::int64_t kopecksOf(double amount) { return static_cast<std::int64_t>(std::llround(amount * 100)); }

// The visible text has whole roubles only, so the exact kopecks travel along in the user role for
// summing. The caller must hand the item to a model, which then owns it.
QStandardItem* amountItem(double amount) {
    auto* item = new QStandardItem(QString::fromStdString(nurv::formatRublesWhole(nurv::Money::fromRoubles(amount))));
    item->setData(QVariant::fromValue<qlonglong>(kopecksOf(amount)), Qt::UserRole);
    return item;
}

// Goes through the proxy, so only rows that pass the filter count. It reads column 2, where
// incomes and expenses keep their amount; the shift table has it in column 1 and must not be
// summed with this.
std::int64_t sumOf(const QSortFilterProxyModel& proxy) {
    std::int64_t sum = 0;
    for (int row = 0; row < proxy.rowCount(); ++row) sum += proxy.index(row, 2).data(Qt::UserRole).toLongLong();
    return sum;
}

// Models, proxies and views are all built anew in every round, which is this side's counterpart to
// receiving new data.
void buildRaw(benchmark::State& state, const QString& search) {
    Fixture& f = fixture();
    for (auto _ : state) {
        QStandardItemModel incomes(0, 6);
        for (const nurv::CashIncomeRecord& r : f.bundle->incomes) {
            incomes.appendRow({new QStandardItem(QString::fromStdString(r.occurred_at.value_or(r.date))),
                               new QStandardItem(QString::fromStdString(r.category)), amountItem(r.amount.roubles()),
                               new QStandardItem(QString::fromStdString(r.payment_type)),
                               new QStandardItem(QString::fromStdString(r.point_name + " · " + r.actor_name)),
                               new QStandardItem(QString::fromStdString(r.comment))});
        }
        QStandardItemModel expenses(0, 6);
        for (const nurv::CashOperationRecord& r : f.bundle->expenses) {
            std::string person;
            // Expenses are filled with an employee id and no name, so the name is looked up among
            // the 40 employees. Incomes already bring theirs along.
            for (const auto& [id, name] : f.employees)
                if (r.employee_id && id == *r.employee_id) person = name;
            expenses.appendRow({new QStandardItem(QString::fromStdString(r.occurred_at.value_or(r.date))),
                                new QStandardItem(QString::fromStdString(r.category)), amountItem(r.amount.roubles()),
                                new QStandardItem(QString::fromStdString(r.payment_type)),
                                new QStandardItem(QString::fromStdString(r.point_name + " · " + person)),
                                new QStandardItem(QString::fromStdString(r.comment))});
        }
        QStandardItemModel shifts(0, 3);
        for (const nurv::EmployeeShiftRecord& s : f.bundle->shifts) {
            shifts.appendRow({new QStandardItem(QString::fromStdString(s.employee_name + " · " + s.date)),
                              amountItem(s.cash_expected.roubles()),
                              new QStandardItem(QString::fromStdString(s.status))});
        }
        // Declared after the models and before the page, so at the end of a round the views are
        // destroyed first, then the proxies, then the models they refer to.
        QSortFilterProxyModel incomeProxy;
        QSortFilterProxyModel expenseProxy;
        QSortFilterProxyModel shiftProxy;
        const std::vector<std::pair<QSortFilterProxyModel*, QStandardItemModel*>> pairs = {
            {&incomeProxy, &incomes}, {&expenseProxy, &expenses}, {&shiftProxy, &shifts}};
        for (const auto& [proxy, model] : pairs) {
            proxy->setSourceModel(model);
            // Column -1 lets the filter look at all columns. An empty search text matches every
            // row, so the same code serves the unfiltered case.
            proxy->setFilterKeyColumn(-1);
            proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
            proxy->setFilterFixedString(search);
            // Sorts by the text of the first column. For incomes and expenses that is the ISO
            // time, so the newest come first; for shifts it is the employee's name followed by the
            // date.
            proxy->sort(0, Qt::DescendingOrder);
        }
        benchmark::DoNotOptimize(sumOf(incomeProxy) + sumOf(expenseProxy) + shiftProxy.rowCount());
        QWidget page;
        auto* row = new QHBoxLayout(&page);
        auto* incomeView = new QTableView;
        incomeView->setModel(&incomeProxy);
        auto* expenseView = new QTableView;
        expenseView->setModel(&expenseProxy);
        auto* shiftView = new QTableView;
        shiftView->setModel(&shiftProxy);
        row->addWidget(incomeView);
        row->addWidget(expenseView);
        row->addWidget(shiftView);
        page.resize(kWidth, kHeight);
        paint(page);
    }
}

void allOurs(benchmark::State& state) { buildOurs(state, QString()); }
void allRaw(benchmark::State& state) { buildRaw(state, QString()); }
void searchOurs(benchmark::State& state) { buildOurs(state, QStringLiteral("лампы")); }
void searchRaw(benchmark::State& state) { buildRaw(state, QStringLiteral("лампы")); }
void unchangedOurs(benchmark::State& state) { buildOurs(state, QString(), false); }
void searchNewRowsOurs(benchmark::State& state) { buildOurs(state, QStringLiteral("лампы"), true, true); }

}  // namespace

BENCHMARK(allOurs)->Name("CashScreenAll22k/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(allRaw)->Name("CashScreenAll22k/raw")->Unit(benchmark::kMillisecond);
BENCHMARK(searchOurs)->Name("CashScreenSearch22k/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(searchRaw)->Name("CashScreenSearch22k/raw")->Unit(benchmark::kMillisecond);
BENCHMARK(searchNewRowsOurs)->Name("CashScreenSearchNewRows22k/ours")->Unit(benchmark::kMillisecond);
// The raw side rebuilds its models from scratch in every round and keeps nothing from the one
// before, so the same function serves as the peer for new rows too.
BENCHMARK(searchRaw)->Name("CashScreenSearchNewRows22k/raw")->Unit(benchmark::kMillisecond);
BENCHMARK(unchangedOurs)->Name("CashScreenUnchanged22k/ours")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Must be set before QApplication is constructed, since that is when Qt chooses its platform
    // plugin. With offscreen the benchmark runs on a machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
