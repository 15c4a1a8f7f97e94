// The service picker's search on every keystroke: 5000 services with 500
// learned matches published, ten queries, the visible entries computed as
// the picker does (the catalog search index built once per opening, the
// chosen entries first, at most 50 more), beside a QSortFilterProxyModel
// filtering the same texts with a case-insensitive fixed string. The
// reporter prints the ratios. The two sides' results are not compared: the
// picker matches each word of the query in any order, adds the learned
// matches and shows at most 50 entries after the chosen ones, while the
// proxy keeps every row holding the query as one string; the proxy is the
// floor of one scan of the same texts, not the same result.

#include "core/search/catalog_search_learning.h"
#include "core/search/learned_search_matches_notifier.h"
#include "repairs/screens/pickers/catalog_picker_entries.h"
#include "repairs/screens/pickers/catalog_picker_model.h"
#include "shell/lists/catalog_list_search_fields.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kServices = 5000;
constexpr int kLearned = 500;
const std::array<const char*, 10> kQueries = {"з",         "за",        "замена",    "замена камеры", "тормоз",
                                              "настройка", "колесо 26", "восьмёрка", "гидролиния",    "1500"};
const std::array<const char*, 8> kWords = {"Замена",      "Настройка", "Ремонт", "Прокачка",
                                           "Регулировка", "Чистка",    "Смазка", "Установка"};
const std::array<const char*, 8> kParts = {"камеры", "тормоза", "колеса", "цепи",
                                           "вилки",  "каретки", "руля",   "гидролинии"};

const std::vector<nurv::ServiceRecord>& services() {
    static const std::vector<nurv::ServiceRecord> all = [] {
        std::vector<nurv::ServiceRecord> list;
        for (int i = 0; i < kServices; ++i) {
            nurv::ServiceRecord s;
            s.id = i + 1;
            s.name = std::string(kWords[static_cast<std::size_t>(i) % kWords.size()]) + " " +
                     kParts[static_cast<std::size_t>(i / 8) % kParts.size()] + " " + std::to_string(i);
            s.price = nurv::Money::fromRoubles(100.0 * (i % 40 + 1));
            s.category = i % 3 == 0 ? "Тормоза" : (i % 3 == 1 ? "Колёса" : "Трансмиссия");
            s.description = "Работа " + std::to_string(i % 17);
            s.labor_minutes = 15 + i % 60;
            s.local_ref = "svc-" + std::to_string(i);
            list.push_back(std::move(s));
        }
        return list;
    }();
    return all;
}

void publishLearnedMatches() {
    auto matches = std::make_shared<std::vector<nurv::LearnedSearchMatch>>();
    for (int i = 0; i < kLearned; ++i) {
        nurv::LearnedSearchMatch m;
        m.id = "m" + std::to_string(i);
        m.catalogType = "service";
        m.query = i % 2 == 0 ? "восьмёрка" : "гидролиния " + std::to_string(i);
        m.targetKey = "svc-" + std::to_string(i * 7);
        m.targetLabel = services()[static_cast<std::size_t>(i * 7)].name;
        m.isActive = true;
        matches->push_back(std::move(m));
    }
    nurv::learnedSearchMatchesNotifier().set(std::move(matches));
}

void pickerOurs(benchmark::State& state, std::string query) {
    const std::vector<nurv::CatalogPickerEntry> entries = nurv::servicePickerEntries(services());
    const nurv::CatalogPickerSearch search = nurv::serviceCatalogSearch(services());
    nurv::CatalogPickerState picker;
    picker.counts = {{3, 1}, {40, 2}};
    picker.query = query;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            nurv::visibleCatalogEntries(nurv::CatalogPickerKind::service, entries, picker, search));
}

void pickerProxy(benchmark::State& state, std::string query) {
    QStandardItemModel model;
    for (const nurv::ServiceRecord& s : services()) {
        std::string text;
        for (const std::optional<std::string>& field : nurv::servicePickerSearchFields(s))
            if (field) text += *field + " ";
        model.appendRow(new QStandardItem(QString::fromStdString(text)));
    }
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    const QString q = QString::fromStdString(query);
    for (auto _ : state) {
        proxy.setFilterFixedString(QString());
        proxy.setFilterFixedString(q);
        benchmark::DoNotOptimize(proxy.rowCount());
    }
}

// "ServicePicker5000 '<query>'/ours|raw", microseconds per keystroke.
void registerQueries() {
    for (const char* query : kQueries) {
        const std::string typed = std::string(" '") + query + "'";
        benchmark::RegisterBenchmark(("ServicePicker5000" + typed + "/ours").c_str(), pickerOurs, query)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("ServicePicker5000" + typed + "/raw").c_str(), pickerProxy, query)
            ->Unit(benchmark::kMicrosecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    publishLearnedMatches();
    registerQueries();
    return nurv::bench::runWithRatios(argc, argv);
}
