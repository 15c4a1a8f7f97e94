// The shop catalogue over 10 000 products: the five chip counts, the
// category filter and one painted viewport of tiles ("ours"), beside the
// same rows in a QStandardItemModel behind a filtering proxy, counted by
// its role and painted in a plain QListView ("raw"). Both show as many
// products under the parts chip, checked before the timing.

#include "shop/catalog/shop_catalog_tiles.h"
#include "shop/screens/shop_catalog_views.h"

#include "ratio_reporter.h"

#include <QApplication>
#include <QGridLayout>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kProducts = 10000;
constexpr int kViewportTiles = 12;  // 4 × 3 at 1280 × 800
// Values from Qt::UserRole upwards are left to applications, so the kind does not clash with the
// item's text or other Qt data.
constexpr int kKindRole = Qt::UserRole + 1;

// Derives a product from its number alone, so the catalogue is the same on each run. The test for
// 10 must come before the test for 4: product 20 passes both and counts as a bike. Over 10000
// numbers this gives 1000 bikes, 2000 accessories (2500 multiples of 4 less the 500 that are also
// multiples of 10) and 7000 parts.
nurv::ShopProduct productOf(int i) {
    nurv::ShopProduct product;
    nurv::PartStockRecord part;
    part.id = i + 1;
    part.point_id = 1;
    part.point_name = "Центр";
    // Stock runs from 0 to 6, so about one product in seven has none.
    part.quantity = i % 7;
    part.selling_price = nurv::Money::fromRoubles(150 + i % 900);
    part.sku = "AB-" + std::to_string(1000 + i);
    if (i % 10 == 0) {
        product.kind = nurv::ShopProductKind::newBike;
        part.category = "Велосипеды";
        part.name = "Велосипед Stels " + std::to_string(i);
    } else if (i % 4 == 0) {
        product.kind = nurv::ShopProductKind::accessory;
        part.category = "Аксессуары";
        part.name = "Фляга " + std::to_string(i);
    } else {
        product.kind = nurv::ShopProductKind::part;
        part.category = "Запчасти";
        part.name = "Камера 26x1.95 " + std::to_string(i);
    }
    product.part = part;
    return product;
}

// Filled once, on the first call, and not changed afterwards, so pointers into it stay valid for
// the whole run.
const std::vector<nurv::ShopProduct>& catalogue() {
    static const std::vector<nurv::ShopProduct> products = [] {
        std::vector<nurv::ShopProduct> all;
        all.reserve(kProducts);
        for (int i = 0; i < kProducts; ++i) all.push_back(productOf(i));
        return all;
    }();
    return products;
}

// The products the parts chip shows, as ours filters them.
long long oursPartsShown() {
    long long shown = 0;
    for (const nurv::ShopProduct& product : catalogue())
        shown += nurv::shopProductMatchesFilter(product, nurv::ShopCatalogFilter::parts) ? 1 : 0;
    return shown;
}

// The same count as the plain side's proxy filters them by kind.
long long plainPartsShown() {
    // Comes to 7000 with the numbering in productOf.
    long long shown = 0;
    for (const nurv::ShopProduct& product : catalogue()) shown += product.kind == nurv::ShopProductKind::part ? 1 : 0;
    return shown;
}

void catalogueOurs(benchmark::State& state) {
    const std::vector<nurv::ShopProduct>& products = catalogue();
    // A difference ends the benchmark before its loop, so sides that do different work are not
    // timed.
    if (nurv::bench::sidesDiffer(state, "products the parts chip shows", oursPartsShown(), plainPartsShown())) return;
    QImage frame(1280, 800, QImage::Format_ARGB32_Premultiplied);
    std::size_t shown = 0;
    for (auto _ : state) {
        const std::array<std::size_t, 5> counts = nurv::shopCategoryCounts(products);
        std::vector<const nurv::ShopProduct*> visible;
        for (const nurv::ShopProduct& product : products)
            if (nurv::shopProductMatchesFilter(product, nurv::ShopCatalogFilter::parts)) visible.push_back(&product);
        // A new widget for each round, so building, laying out and destroying the tiles all count
        // in the time. The tiles are its children and go with it.
        QWidget viewport;
        viewport.resize(frame.size());
        auto* grid = new QGridLayout(&viewport);
        // Stops at 12 tiles or at the end of a shorter list. The grid is four wide: tile 5 goes to
        // row 1, column 1.
        for (int t = 0; t < kViewportTiles && t < static_cast<int>(visible.size()); ++t) {
            nurv::ShopProductTileInputs inputs;
            inputs.product = *visible[static_cast<std::size_t>(t)];
            grid->addWidget(new nurv::ShopProductTile(std::move(inputs), {}, &viewport), t / 4, t % 4);
        }
        // Paints the widget and its children into the image although it was never shown on a
        // screen.
        viewport.render(&frame);
        shown = visible.size();
        benchmark::DoNotOptimize(counts);
    }
    state.counters["shown"] = static_cast<double>(shown);
}

void catalogueRaw(benchmark::State& state) {
    const std::vector<nurv::ShopProduct>& products = catalogue();
    QStandardItemModel model;
    // The model is filled before the loop, as the other side's product list is. The model takes
    // ownership of the items. productOf sets the part on each product, so it can be read here
    // directly.
    for (const nurv::ShopProduct& product : products) {
        auto* item = new QStandardItem(QString::fromStdString(product.part->name + " · " + product.part->sku));
        item->setData(static_cast<int>(product.kind), kKindRole);
        model.appendRow(item);
    }
    // Declared after the model and before the view, so that the view goes first and neither
    // outlives what it reads from.
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setFilterRole(kKindRole);
    QListView view;
    view.setModel(&proxy);
    view.resize(1280, 800);
    QImage frame(1280, 800, QImage::Format_ARGB32_Premultiplied);
    std::size_t shown = 0;
    // The kind is compared as text, and a fixed string accepts a value that merely contains it.
    // The row count is therefore checked against ours on the next line.
    proxy.setFilterFixedString(QString::number(static_cast<int>(nurv::ShopProductKind::part)));
    if (nurv::bench::sidesDiffer(state, "products the parts chip shows", oursPartsShown(), proxy.rowCount())) return;
    for (auto _ : state) {
        std::array<std::size_t, 5> counts{};
        // Counts over the source model, not the proxy, since the chips count hidden rows as well.
        // The remainder keeps the index within the five counters.
        for (int row = 0; row < model.rowCount(); ++row)
            ++counts[static_cast<std::size_t>(model.item(row)->data(kKindRole).toInt()) % 5];
        // Every row filtered again, as a chip press does.
        proxy.invalidate();
        // Comes after the invalidation, so the view has to paint from the freshly filtered rows.
        view.render(&frame);
        shown = static_cast<std::size_t>(proxy.rowCount());
        benchmark::DoNotOptimize(counts);
    }
    state.counters["shown"] = static_cast<double>(shown);
}

}  // namespace

// Five repetitions make the library report the mean, median and deviation beside the single runs.
BENCHMARK(catalogueOurs)->Name("ShopCatalogue10k/ours")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(catalogueRaw)->Name("ShopCatalogue10k/raw")->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char** argv) {
    // Must be set before QApplication is constructed, because that is when Qt picks its platform
    // plugin. With "offscreen" no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
