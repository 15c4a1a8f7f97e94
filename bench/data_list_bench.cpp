// The list kit's row model against the stock item models: filling 10000
// rows, sorting them by a column and painting one viewport. "ours" is
// DataListModel with its delegate, "raw" QStandardItemModel behind a
// QSortFilterProxyModel in a plain QListView. A sort plus one repaint
// should fit in a 16 ms frame. Both sorts are checked to give the same rows
// at both ends before the timing.

#include "ui/kit/data_list_model.h"
#include "ui/kit/data_list_view.h"

#include "ratio_reporter.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kRows = 10000;

// 7919 and 10000 share no factor, so the names are a shuffled set without repeats: row 1 gets
// 7919, row 2 gets 15838 % 10000 = 5838. Unique names leave no ties for the two sorts to settle
// differently. A new kRows must keep that property.
QString nameOf(int i) { return QStringLiteral("Клиент %1").arg((i * 7919) % kRows); }
// Zero-padded to seven digits: row 1 gives "+7 900 0104729". The product is an int and fits up to
// row 20 505, so a larger kRows needs a wider type.
QString phoneOf(int i) { return QStringLiteral("+7 900 %1").arg((i * 104729) % 10000000, 7, 10, QChar('0')); }

// Carries the same three columns as fillStandard: the name with its phone, a number from 0 to 39
// and the same word in each row, here as a chip. Change both together, or the sides no longer fill
// the same data.
std::vector<nurv::DataListRow> makeRows() {
    std::vector<nurv::DataListRow> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        nurv::DataListRow row;
        row.key = QStringLiteral("client_%1").arg(i);
        row.tableKey = QStringLiteral("clients");
        row.cells = {{nurv::cellTitleSubtitle(nameOf(i), phoneOf(i)), 3},
                     {{QString::number(i % 40)}, 1},
                     {{QString(), std::nullopt, std::nullopt, nurv::RowValueChip{QStringLiteral("Активен"), true}}, 1}};
        rows.push_back(std::move(row));
    }
    return rows;
}

void fillStandard(QStandardItemModel& model) {
    // Clearing deletes the items of the pass before and drops the columns too, so the column count
    // has to be set again.
    model.clear();
    model.setColumnCount(3);
    for (int i = 0; i < kRows; ++i) {
        QList<QStandardItem*> items{new QStandardItem(nameOf(i)), new QStandardItem(QString::number(i % 40)),
                                    new QStandardItem(QStringLiteral("Активен"))};
        // The phone rides along as a tooltip, so the stock model stores the same texts. It is set
        // before the row is appended, while no model is there to signal the change.
        items[0]->setData(phoneOf(i), Qt::ToolTipRole);
        // The model takes ownership of the items here.
        model.appendRow(items);
    }
}

// Renders at once into an image, without showing the view or waiting for a paint event, so the
// cost falls inside the timed pass. Only the viewport is painted, whatever the number of rows.
void paintViewport(QAbstractItemView& view) {
    QImage image(view.viewport()->size(), QImage::Format_ARGB32);
    view.viewport()->render(&image);
    benchmark::DoNotOptimize(image.constBits());
}

void fillOurs(benchmark::State& state) {
    nurv::DataListModel model;
    // The rows are made inside the loop, so their building is timed, as the creation of the items
    // is in fillRaw.
    for (auto _ : state) model.setRows(makeRows());
}

void fillRaw(benchmark::State& state) {
    QStandardItemModel model;
    for (auto _ : state) fillStandard(model);
}

// The rows and the first and last texts of the first column once sorted.
std::string sortedEnds(QAbstractItemModel& model) {
    const int rows = model.rowCount();
    return std::to_string(rows) + " rows, " + model.index(0, 0).data().toString().toStdString() + " .. " +
           model.index(rows - 1, 0).data().toString().toStdString();
}

// Fills and sorts both models once, outside the timing. It compares the row count and the two end
// names.
bool sortsDiffer(benchmark::State& state) {
    nurv::DataListModel ours;
    ours.setRows(makeRows());
    ours.sort(0, Qt::AscendingOrder);
    QStandardItemModel model;
    fillStandard(model);
    QSortFilterProxyModel raw;
    raw.setSourceModel(&model);
    raw.sort(0, Qt::AscendingOrder);
    return nurv::bench::sidesDiffer(state, "the sorted rows", sortedEnds(ours), sortedEnds(raw));
}

void sortAndPaintOurs(benchmark::State& state) {
    if (sortsDiffer(state)) return;
    nurv::DataListView view;
    view.resize(1200, 800);
    view.listModel()->setRows(makeRows());
    bool descending = false;
    for (auto _ : state) {
        view.listModel()->sort(0, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        // Turning the order each pass gives the sort real work. QSortFilterProxyModel, with its
        // default dynamic sorting, returns at once when asked for the column and order it already
        // has, so a fixed order would time the painting alone on the raw side.
        descending = !descending;
        paintViewport(view);
    }
}

void sortAndPaintRaw(benchmark::State& state) {
    if (sortsDiffer(state)) return;
    // Model, proxy and view are declared in this order so that they are destroyed in reverse, each
    // before the one it reads from.
    QStandardItemModel model;
    fillStandard(model);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    QListView view;
    view.setModel(&proxy);
    view.resize(1200, 800);
    bool descending = false;
    for (auto _ : state) {
        proxy.sort(0, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        descending = !descending;
        paintViewport(view);
    }
}

}  // namespace

BENCHMARK(fillOurs)->Name("Fill10000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(fillRaw)->Name("Fill10000/raw")->Unit(benchmark::kMillisecond);
BENCHMARK(sortAndPaintOurs)->Name("SortAndPaint10000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(sortAndPaintRaw)->Name("SortAndPaint10000/raw")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Has to come before the QApplication, which loads its platform plugin on construction. It
    // replaces any value already set and lets the bench run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
