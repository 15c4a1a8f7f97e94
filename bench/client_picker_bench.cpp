// The client picker's results over 50000 clients, one keystroke at a time
// ("и", "ив", "иван", "+7 999"): the list search's matcher over each
// client's search fields, then the first 12 matches by name (names and
// search texts prepared once per list),
// beside a plain lower-cased substring filter and sort of the same list. A
// keystroke must fit in one 16 ms frame; the reporter prints the ratios.
// The two sides' results are not compared: the matcher finds each word of
// the query in any order among the client's search fields (name, phones,
// document, address and more), while the plain filter keeps names and
// phones that hold the query as one string; the plain side is the floor of one scan of
// the same clients, not the same result.

#include "cache/records/client_record.h"
#include "core/search/search_query_matcher.h"
#include "shell/search/client_search_filter.h"
#include "ui/fields/client_picker_field.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kClients = 50000;
const std::array<const char*, 4> kKeystrokes = {"и", "ив", "иван", "+7 999"};
const std::array<const char*, 8> kLastNames = {"Иванов",   "Петров",    "Сидоров", "Смирнова",
                                               "Кузнецов", "Иванченко", "Орлова",  "Белов"};
const std::array<const char*, 6> kFirstNames = {"Иван", "Анна", "Пётр", "Мария", "Олег", "Дарья"};

const std::vector<nurv::ClientRecord>& clients() {
    static const std::vector<nurv::ClientRecord> all = [] {
        std::vector<nurv::ClientRecord> list;
        for (int i = 0; i < kClients; ++i) {
            nurv::ClientRecord client;
            client.id = i + 1;
            client.last_name = kLastNames[static_cast<std::size_t>(i) % kLastNames.size()];
            client.first_name = kFirstNames[static_cast<std::size_t>(i / 8) % kFirstNames.size()];
            const std::string n = std::to_string(i);
            client.phone = "+7 " + std::string(i % 2 == 0 ? "999" : "916") + " " + std::string(7 - n.size(), '0') + n;
            client.phone_normalized = "+7" + client.phone.substr(3, 3) + client.phone.substr(7);
            client.address = "ул. Береговая, д. " + std::to_string(i % 90);
            list.push_back(std::move(client));
        }
        return list;
    }();
    return all;
}

// What the shop forms hand the picker: the list search's matcher, each
// client's search text prepared once when the list comes, the query once
// per keystroke.
nurv::ClientQueryMatcher listSearchMatcher(const std::vector<nurv::ClientRecord>& list) {
    auto prepared = std::make_shared<std::unordered_map<std::int64_t, nurv::PreparedSearchText>>();
    for (const nurv::ClientRecord& client : list) {
        prepared->emplace(client.id, nurv::prepareSearchText(nurv::clientSearchFields(client)));
    }
    return [prepared](std::string_view query) {
        auto matcher = std::make_shared<nurv::SearchQueryMatcher>(nurv::buildSearchQueryMatcher(query));
        return [matcher, prepared](const nurv::ClientRecord& client) {
            auto it = prepared->find(client.id);
            if (it != prepared->end()) return nurv::scoreSearchMatch(*matcher, it->second).has_value();
            return nurv::scoreSearchMatch(*matcher, nurv::prepareSearchText(nurv::clientSearchFields(client)))
                .has_value();
        };
    };
}

void pickerOurs(benchmark::State& state, std::string query) {
    const auto matcher = listSearchMatcher(clients());
    // The field makes the sort keys once per list, as the matcher's texts.
    const nurv::ClientPickerSortKeys keys = nurv::clientPickerSortKeys(clients());
    for (auto _ : state) benchmark::DoNotOptimize(nurv::clientPickerResults(query, clients(), matcher, &keys));
}

void pickerRaw(benchmark::State& state, std::string query) {
    const QString q = QString::fromStdString(query).toLower();
    for (auto _ : state) {
        std::vector<std::pair<QString, const nurv::ClientRecord*>> found;
        for (const nurv::ClientRecord& client : clients()) {
            const QString name = QString::fromStdString(nurv::clientDisplayName(client)).toLower();
            if (name.contains(q) || QString::fromStdString(client.phone).contains(q)) found.emplace_back(name, &client);
        }
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<nurv::ClientRecord> first;
        for (std::size_t i = 0; i < found.size() && i < 12; ++i) first.push_back(*found[i].second);
        benchmark::DoNotOptimize(first);
    }
}

// "ClientPicker50000 '<keystroke>'/ours|raw", milliseconds per keystroke.
void registerKeystrokes() {
    for (const char* keystroke : kKeystrokes) {
        const std::string typed = std::string(" '") + keystroke + "'";
        benchmark::RegisterBenchmark(("ClientPicker50000" + typed + "/ours").c_str(), pickerOurs, keystroke)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("ClientPicker50000" + typed + "/raw").c_str(), pickerRaw, keystroke)
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    registerKeystrokes();
    return nurv::bench::runWithRatios(argc, argv);
}
