// The workshop's repairs list with 10 000 repairs: "ours" filters them (an
// open-repairs filter and a search), sorts by acceptance, counts, builds the
// rows of one viewport and paints it, as every shell change does; "raw"
// fills a QStandardItemModel with the same texts behind a
// QSortFilterProxyModel and filters, sorts and paints it. The open repairs
// are checked to be as many on both sides before the timing (the plain
// side filtered before on one of the two open statuses and showed half of
// them); the search is not compared: the list's search matches the query's
// words among the repair's fields, the proxy keeps client names holding it
// as one string.

#include "cache/records/repair_order_open.h"
#include "core/base/clock.h"
#include "core/text/money.h"
#include "core/text/money_format.h"
#include "repairs/screens/list/repairs_list_rows.h"
#include "repairs/screens/list/repairs_list_rules.h"
#include "ui/kit/data_list_model.h"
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

// Every id and text below is derived from the loop index, so each run measures the same data.
constexpr int kRepairs = 10000;
constexpr int kServices = 300;
constexpr int kParts = 500;

// Pads to two digits for values from 0 to 99: 8 gives "08", 17 stays "17". The acceptance times
// depend on this, because the plain side sorts them as text.
std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// Both sides take their repairs, services and parts from this one set. The modulo terms keep each
// service and part id within 1..kServices and 1..kParts, so no repair points outside the
// catalogue.
struct Fixture {
    std::shared_ptr<const std::vector<nurv::RepairRecord>> repairs;
    std::vector<nurv::ServiceRecord> services;
    std::vector<nurv::PartStockRecord> parts;
    Fixture() {
        auto list = std::make_shared<std::vector<nurv::RepairRecord>>();
        list->reserve(kRepairs);
        for (int i = 0; i < kRepairs; ++i) {
            nurv::RepairRecord r;
            r.id = i + 1;
            // 7919 shares no factor with 3000, so the index walks through all 3000 numbers in
            // scattered order before repeating: 0, 1919, 838 and so on. Each client thus has three
            // or four repairs, not next to each other.
            r.client_name = "Клиент " + std::to_string((i * 7919) % 3000);
            r.client_phone = "+7900" + std::to_string(1000000 + i);
            r.bike_name = "Велосипед " + std::to_string(i % 800);
            r.point_name = i % 2 == 0 ? "Центр" : "Набережная";
            r.admin_name = "Мастер " + std::to_string(i % 12);
            r.service_names = "Настройка, Смазка цепи";
            r.description = i % 5 == 0 ? "Скрипит каретка" : "";
            // Ids are comma-separated text. Index 1 gives services "2,4"; when the index is a
            // multiple of 150 both ids are the same, as in "1,1" for index 0.
            r.services_ids = std::to_string(1 + i % kServices) + "," + std::to_string(1 + (i * 3) % kServices);
            // The same part id is written twice on purpose of the expression: index 1 gives "2,2",
            // so every repair carries a repeated part.
            r.parts_ids = std::to_string(1 + i % kParts) + "," + std::to_string(1 + i % kParts);
            // The inner sum is in roubles and the last factor turns it into kopecks: index 3 gives
            // 800 roubles, or 80000 kopecks. Prices run from 500 to 2400 roubles.
            r.price = nurv::Money::fromKopecks((500 + (i % 20) * 100) * 100);
            const int day = 1 + i % 28;
            // Days stay within 1..28 and hours within 8..17, so index 3 becomes
            // "2026-05-04T11:00:00". There are just 140 different times for the 10000 repairs, so
            // the sort meets many equal keys.
            r.created_at = "2026-05-" + twoDigits(day) + "T" + twoDigits(8 + i % 10) + ":00:00";
            // Two repairs in three are issued, closed at 19:00 on the day of acceptance and so
            // after it. The indexes divisible by 3 stay open, 3334 in all, split evenly between
            // "ready" and "in_progress", with no closing time set.
            if (i % 3 != 0) {
                r.status = "issued";
                r.closed_at = "2026-05-" + twoDigits(day) + "T19:00:00";
                r.payment_status = "paid";
                r.payment_type = "Наличные";
            } else {
                r.status = i % 2 == 0 ? "ready" : "in_progress";
            }
            list->push_back(std::move(r));
        }
        repairs = list;
        for (int i = 1; i <= kServices; ++i)
            services.push_back({i, "Услуга " + std::to_string(i), nurv::Money::fromRoubles(100.0 + i)});
        for (int i = 1; i <= kParts; ++i) {
            nurv::PartStockRecord part;
            part.id = i;
            part.selling_price = nurv::Money::fromRoubles(50.0 + i);
            parts.push_back(part);
        }
    }
};

// The data is built on the first call. Callers ask for it before their timing loop, so its
// construction is not measured.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// Renders straight into an image, without showing the widget or waiting for the event loop.
// Handing the pixels to DoNotOptimize keeps the result in use.
void paintViewport(QAbstractItemView& view) {
    QImage image(view.viewport()->size(), QImage::Format_ARGB32);
    view.viewport()->render(&image);
    benchmark::DoNotOptimize(image.constBits());
}

// The config, view and screen state are set up once; prices, filtering, sorting, counting and
// painting are repeated in each timed pass.
void buildOurs(benchmark::State& state, const std::string& status, const std::string& search) {
    Fixture& f = fixture();
    const nurv::Clock& clock = nurv::Clock::system();
    auto config = std::make_shared<nurv::RepairsListConfig>();
    config->repairs = f.repairs;
    const nurv::RepairsListConfigSource current = [config] { return config; };
    nurv::DataListView view;
    view.resize(1500, 800);
    nurv::RepairsListScreenState screen;
    screen.statusFilter = status;
    screen.searchText = search;
    screen.sortKey = "accepted";
    screen.ascending = false;
    for (auto _ : state) {
        const nurv::RepairCataloguePrices prices = nurv::repairCataloguePrices(f.services, f.parts);
        // The result holds positions in the full repairs vector, already in display order, so a
        // view row has to go through it to reach its repair.
        const std::vector<std::size_t> shown = nurv::shownRepairIndexes(*f.repairs, screen, prices, clock.now(), clock);
        std::size_t open = 0;
        // Counts over all the repairs, not just the shown ones, so the number does not depend on
        // the filter or search.
        for (const nurv::RepairRecord& r : *f.repairs) open += nurv::isRepairOrderOpen(r) ? 1 : 0;
        benchmark::DoNotOptimize(nurv::repairsListSubtitle(f.repairs->size(), open, shown.size()));
        // The rows of the viewport are built; the others when scrolled to.
        auto rows = std::make_shared<std::vector<std::unique_ptr<nurv::DataListRow>>>(shown.size());
        view.listModel()->setRowSource(static_cast<int>(shown.size()), [&, rows](int row) {
            // Each slot is filled on the first request and reused afterwards. The vector is sized
            // up front and never grows, and it owns the row behind the returned pointer.
            auto& built = (*rows)[static_cast<std::size_t>(row)];
            if (!built)
                built = std::make_unique<nurv::DataListRow>(nurv::buildRepairListRow(
                    *config, (*f.repairs)[shown[static_cast<std::size_t>(row)]], prices, current));
            return built.get();
        });
        paintViewport(view);
    }
}

// Zero-based position of the status, the last of the twelve items appended per repair below.
constexpr int kStatusColumn = 11;

void fillPlainRepairs(QStandardItemModel& model, const nurv::RepairCataloguePrices& prices) {
    Fixture& f = fixture();
    model.setColumnCount(12);
    for (const nurv::RepairRecord& r : *f.repairs) {
        QList<QStandardItem*> items;
        // The order of these items is relied on elsewhere: column 0 is searched, column 5 is the
        // sort key and kStatusColumn is the status.
        items << new QStandardItem(QString::fromStdString(r.client_name))
              << new QStandardItem(QString::fromStdString(r.bike_name))
              << new QStandardItem(QString::fromStdString(r.admin_name))
              << new QStandardItem(QString::fromStdString(r.point_name))
              << new QStandardItem(QString::fromStdString(nurv::repairServicesText(r)))
              << new QStandardItem(QString::fromStdString(r.created_at.value_or("")))
              << new QStandardItem(QString::fromStdString(r.closed_at.value_or("")))
              << new QStandardItem(
                     QString::fromStdString(nurv::formatRublesWhole(nurv::repairServicesAmount(r, prices))))
              << new QStandardItem(QString::fromStdString(nurv::formatRublesWhole(nurv::repairPartsAmount(r, prices))))
              << new QStandardItem(QString::fromStdString(nurv::formatRublesWhole(r.price)))
              << new QStandardItem(QString::fromStdString(nurv::repairPaymentLabel(r)))
              << new QStandardItem(QString::fromStdString(nurv::normalizeRepairStatus(r)));
        // The model takes ownership of the items.
        model.appendRow(items);
    }
}

// A filter of the status column keeps the statuses it names whole (one or
// more, joined by "|"); another column's, the rows holding the text.
void filterPlainRepairs(QSortFilterProxyModel& proxy, const QString& filter, int column) {
    proxy.setFilterKeyColumn(column);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    // The brackets make both anchors apply to each status: without them "^in_progress|ready$"
    // would also accept any text that merely ends in "ready". The fixed string matches anywhere in
    // the text, so "Клиент 12" also keeps "Клиент 120" and "Клиент 1205".
    if (column == kStatusColumn)
        proxy.setFilterRegularExpression(QStringLiteral("^(%1)$").arg(filter));
    else
        proxy.setFilterFixedString(filter);
    // Column 5 is the acceptance time. Its fixed-width, year-first text sorts in time order, so
    // descending puts the newest first, like the other side's "accepted" key with ascending off.
    proxy.sort(5, Qt::DescendingOrder);
}

// Both sides show as many repairs for the filter.
bool shownDiffer(benchmark::State& state, const std::string& status, const std::string& search, const QString& filter,
                 int column) {
    Fixture& f = fixture();
    const nurv::Clock& clock = nurv::Clock::system();
    const nurv::RepairCataloguePrices prices = nurv::repairCataloguePrices(f.services, f.parts);
    nurv::RepairsListScreenState screen;
    screen.statusFilter = status;
    screen.searchText = search;
    screen.sortKey = "accepted";
    screen.ascending = false;
    // Only the number of rows is compared, not which repairs they are or their order.
    const std::size_t ours = nurv::shownRepairIndexes(*f.repairs, screen, prices, clock.now(), clock).size();
    QStandardItemModel model;
    fillPlainRepairs(model, prices);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    filterPlainRepairs(proxy, filter, column);
    return nurv::bench::sidesDiffer(state, "repairs shown", static_cast<long long>(ours), proxy.rowCount());
}

void buildRaw(benchmark::State& state, const QString& filter, int column) {
    Fixture& f = fixture();
    const nurv::RepairCataloguePrices prices = nurv::repairCataloguePrices(f.services, f.parts);
    for (auto _ : state) {
        // The model, proxy and view are made anew in each pass, so filling the items is part of
        // the time. Declared in this order, they are destroyed view first and model last, each
        // user before what it reads from.
        QStandardItemModel model;
        fillPlainRepairs(model, prices);
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        filterPlainRepairs(proxy, filter, column);
        QListView view;
        view.setModel(&proxy);
        view.resize(1500, 800);
        paintViewport(view);
    }
}

// The open repairs: in work and ready.
const QString kOpenStatuses = QStringLiteral("in_progress|ready");

// The check runs before the timing loop; if the counts differ, the loop is not entered.
void openOurs(benchmark::State& state) {
    if (!shownDiffer(state, "active", "", kOpenStatuses, kStatusColumn)) buildOurs(state, "active", "");
}
void openRaw(benchmark::State& state) {
    if (!shownDiffer(state, "active", "", kOpenStatuses, kStatusColumn)) buildRaw(state, kOpenStatuses, kStatusColumn);
}
void searchOurs(benchmark::State& state) { buildOurs(state, "", "Клиент 12"); }
// Column 0 holds the client name.
void searchRaw(benchmark::State& state) { buildRaw(state, "Клиент 12", 0); }

}  // namespace

BENCHMARK(openOurs)->Name("RepairsListActive10k/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(openRaw)->Name("RepairsListActive10k/raw")->Unit(benchmark::kMillisecond);
BENCHMARK(searchOurs)->Name("RepairsListSearch10k/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(searchRaw)->Name("RepairsListSearch10k/raw")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Has to precede the QApplication, which picks its platform plugin on construction. With
    // "offscreen" the widgets need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt requires the application object before any widget, and the benchmarks create views once
    // they run.
    QApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
