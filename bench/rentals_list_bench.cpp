// The busy point's rentals list: 5000 item records in 2000 rentals with
// 20000 cash operations. "ours" groups the records, indexes the cash, filters,
// sorts, builds the rows and paints one viewport; "raw" fills a
// QStandardItemModel with the same rows behind a QSortFilterProxyModel and
// filters, sorts and paints it. A filter change alone (the groups, the cash
// index and the built rows kept) should fit in a 16 ms frame. The whole
// list is checked to show every rental on both sides before the timing; the
// filter and search changes are not compared (ours switches between the
// running and the unpaid rentals and searches the rentals' fields by word,
// the proxy between two status words and a client-name substring).

#include "core/base/clock.h"
#include "rentals/operations/rules/rental_row_texts.h"
#include "rentals/screens/list/rental_list_body.h"
#include "rentals/screens/list/rental_list_rules.h"
#include "ui/kit/data_list_view.h"

#include "ratio_reporter.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRentals = 2000;
constexpr int kRecords = 5000;
constexpr int kCashOperations = 20000;

std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

std::shared_ptr<const std::vector<nurv::RentalRecord>> makeRecords() {
    auto records = std::make_shared<std::vector<nurv::RentalRecord>>();
    records->reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        const int rental = i % kRentals;
        nurv::RentalRecord r;
        r.id = i + 1;
        r.group_id = "rent-" + std::to_string(rental);
        r.client_name = "Клиент " + std::to_string((rental * 7919) % kRentals);
        r.client_phone = "+7900" + std::to_string(1000000 + rental);
        r.inventory_id = 1 + (i * 31) % 700;
        r.inventory_name = "Велосипед " + std::to_string(*r.inventory_id);
        r.inventory_category = i % 3 == 0 ? "kids" : "adult";
        r.point_name = "Центр";
        r.price = nurv::Money::fromKopecks((300 + (i % 9) * 50) * 100);
        const int day = 1 + rental % 28;
        const int hour = 8 + rental % 12;
        r.start_time = "2026-05-" + twoDigits(day) + "T" + twoDigits(hour) + ":00:00";
        r.end_time = "2026-05-" + twoDigits(day) + "T" + twoDigits(hour + 2) + ":00:00";
        if (rental % 4 != 0) {
            r.status = "closed";
            r.closed_at = r.end_time;
        }
        if (rental % 7 == 0) r.payment_status = "unpaid";
        records->push_back(std::move(r));
    }
    return records;
}

std::shared_ptr<const std::vector<nurv::CashOperationRecord>> makeCash() {
    auto cash = std::make_shared<std::vector<nurv::CashOperationRecord>>();
    cash->reserve(kCashOperations);
    for (int i = 0; i < kCashOperations; ++i) {
        nurv::CashOperationRecord c;
        c.entity_type = "rental";
        c.entity_id = "rent-" + std::to_string(i % (kRentals * 2));  // half name rentals of other points
        c.amount = nurv::Money::fromKopecks((100 + i % 500) * 100);
        c.category = i % 5 == 0 ? "Доплата" : "Прокат";
        c.payment_type = i % 2 == 0 ? "Наличные" : "Карта";
        cash->push_back(std::move(c));
    }
    return cash;
}

struct Fixture {
    std::shared_ptr<const std::vector<nurv::RentalRecord>> records = makeRecords();
    std::shared_ptr<const nurv::RentalRecordList> list = std::make_shared<const nurv::RentalRecordList>(*records);
    std::shared_ptr<const std::vector<nurv::CashOperationRecord>> cash = makeCash();
    nurv::Instant now = nurv::Clock::system().now();
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void paintViewport(QAbstractItemView& view) {
    QImage image(view.viewport()->size(), QImage::Format_ARGB32);
    view.viewport()->render(&image);
    benchmark::DoNotOptimize(image.constBits());
}

nurv::RentalsScreenConfig benchConfig(std::shared_ptr<const std::vector<nurv::CashOperationRecord>> cash) {
    nurv::RentalsScreenConfig config;
    config.rentals = fixture().list;
    config.cashEntries = std::move(cash);
    return config;
}

void showOurs(nurv::DataListView& view, nurv::RentalListBody& body, const std::string& status,
              const std::string& search = {}) {
    Fixture& f = fixture();
    body.select({search, "", "", status}, "start", false, nurv::Clock::system());
    body.prepareShownRows(f.now, nurv::kRentalRowsBuiltAhead);
    view.listModel()->setRowSource(static_cast<int>(body.shown().size()),
                                   [&body](int row) { return body.shownRow(static_cast<std::size_t>(row)); });
    paintViewport(view);
}

// The whole list shows every rental on both sides.
bool fullListsDiffer(benchmark::State& state) {
    Fixture& f = fixture();
    nurv::RentalListBody body;
    body.setConfig(benchConfig(f.cash));
    body.select({"", "", "", ""}, "start", false, nurv::Clock::system());
    return nurv::bench::sidesDiffer(state, "rentals shown", static_cast<long long>(body.shown().size()),
                                    static_cast<long long>(nurv::groupRentalRecords(*f.records).size()));
}

void fullOurs(benchmark::State& state) {
    if (fullListsDiffer(state)) return;
    Fixture& f = fixture();
    nurv::DataListView view;
    view.resize(1400, 800);
    for (auto _ : state) {
        // A new body, and a new cash list object, each round: everything is
        // grouped, indexed and built again.
        nurv::RentalListBody body;
        body.setConfig(benchConfig(std::make_shared<const std::vector<nurv::CashOperationRecord>>(*f.cash)));
        showOurs(view, body, "");
    }
}

// The same rows as texts: one item per column, the status in a column the
// proxy filters by.
void fillStandard(QStandardItemModel& model, const std::vector<nurv::RentalGroup>& groups,
                  const nurv::RentalCashIndex& cash) {
    const nurv::Instant now = fixture().now;
    model.clear();
    model.setColumnCount(9);
    for (const nurv::RentalGroup& g : groups) {
        const nurv::RentalRecord& p = nurv::primaryRentalRecord(g);
        QList<QStandardItem*> items;
        items << new QStandardItem(p.has_card ? "есть" : "нет")
              << new QStandardItem(QString::fromStdString(p.client_name))
              << new QStandardItem(QString::fromStdString(nurv::rentalGroupItemsTitle(g)))
              << new QStandardItem(QString::fromStdString(p.point_name))
              << new QStandardItem(QString::fromStdString(p.start_time.value_or("")))
              << new QStandardItem(QString::fromStdString(p.end_time.value_or("")))
              << new QStandardItem(QString::number(nurv::rentalGroupKeptAmount(g).roubles()))
              << new QStandardItem(QString::fromStdString(nurv::rentalPaymentMethodsText(cash, g)))
              << new QStandardItem(QString::fromStdString(nurv::rentalStatusText(p, now)));
        model.appendRow(items);
    }
}

void fullRaw(benchmark::State& state) {
    if (fullListsDiffer(state)) return;
    Fixture& f = fixture();
    for (auto _ : state) {
        const std::vector<nurv::RentalGroup> groups = nurv::groupRentalRecords(*f.records);
        nurv::RentalCashIndex cash;
        const std::vector<nurv::CashOperationRecord> copy = *f.cash;
        cash.update(copy);
        QStandardItemModel model;
        fillStandard(model, groups, cash);
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        proxy.setFilterKeyColumn(8);
        proxy.sort(4, Qt::DescendingOrder);
        QListView view;
        view.setModel(&proxy);
        view.resize(1400, 800);
        paintViewport(view);
    }
}

// Changes one filter of a list built once, between two values.
void changeOurs(benchmark::State& state, const std::string& status1, const std::string& status2,
                const std::string& search1, const std::string& search2) {
    Fixture& f = fixture();
    nurv::RentalListBody body;
    body.setConfig(benchConfig(f.cash));
    nurv::DataListView view;
    view.resize(1400, 800);
    showOurs(view, body, "");  // the rows are built once
    bool first = false;
    for (auto _ : state) {
        showOurs(view, body, first ? status1 : status2, first ? search1 : search2);
        first = !first;
    }
}

void changeRaw(benchmark::State& state, int column, const QString& text1, const QString& text2) {
    Fixture& f = fixture();
    const std::vector<nurv::RentalGroup> groups = nurv::groupRentalRecords(*f.records);
    nurv::RentalCashIndex cash;
    cash.update(*f.cash);
    QStandardItemModel model;
    fillStandard(model, groups, cash);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setFilterKeyColumn(column);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy.sort(4, Qt::DescendingOrder);
    QListView view;
    view.setModel(&proxy);
    view.resize(1400, 800);
    bool first = false;
    for (auto _ : state) {
        proxy.setFilterFixedString(first ? text1 : text2);
        first = !first;
        paintViewport(view);
    }
}

void filterChangeOurs(benchmark::State& state) { changeOurs(state, "rental_active", "rental_unpaid", "", ""); }
void filterChangeRaw(benchmark::State& state) { changeRaw(state, 8, "активен", "закрыт"); }
// A typed search: the client names "Клиент 1…" and "Клиент 2…".
void searchChangeOurs(benchmark::State& state) { changeOurs(state, "", "", "Клиент 1", "Клиент 2"); }
void searchChangeRaw(benchmark::State& state) { changeRaw(state, 1, "Клиент 1", "Клиент 2"); }

}  // namespace

BENCHMARK(fullOurs)->Name("RentalsList5000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(fullRaw)->Name("RentalsList5000/raw")->Unit(benchmark::kMillisecond);
BENCHMARK(filterChangeOurs)->Name("RentalsFilterChange/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(filterChangeRaw)->Name("RentalsFilterChange/raw")->Unit(benchmark::kMillisecond);
BENCHMARK(searchChangeOurs)->Name("RentalsSearchChange/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(searchChangeRaw)->Name("RentalsSearchChange/raw")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
