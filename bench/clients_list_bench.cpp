// The clients list over 50000 clients: the sort by each of its columns
// (with the tie-break by id) and one search per keystroke ("с", "сем",
// "семенов", "8 916", "+7 916 12") through the shell's client index (built
// once per list), beside plain Qt: `std::sort` with `QString::compare` on
// the same field, and `QString::toLower` with `contains` over the name and
// phone. The reporter prints the ratios. The sorts are checked to give the
// same order before the timing; the searches are not compared: the shell's
// index finds each word of the query in any order among the client's search
// fields, the plain filter names and phones holding the query as one string,
// the floor of one scan of the same clients.

#include "cache/records/client_record.h"
#include "clients/screens/section/clients_list_rules.h"
#include "shell/lists/shell_client_list_filter.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kClients = 50000;
const std::array<const char*, 5> kKeystrokes = {"с", "сем", "семенов", "8 916", "+7 916 12"};
const std::array<const char*, 8> kLastNames = {"Семенов",  "Петров",   "Сидорова", "Смирнова",
                                               "Кузнецов", "Семёнова", "Орлова",   "Белов"};
const std::array<const char*, 6> kFirstNames = {"Иван", "Анна", "Пётр", "Мария", "Олег", "Дарья"};
const std::array<const char*, 5> kColumns = {"name", "phone", "card", "blacklist", "created"};

const std::shared_ptr<const std::vector<nurv::ClientRecord>>& clients() {
    static const auto all = [] {
        auto list = std::make_shared<std::vector<nurv::ClientRecord>>();
        for (int i = 0; i < kClients; ++i) {
            nurv::ClientRecord client;
            client.id = i + 1;
            client.local_client_id = "c" + std::to_string(i);
            client.last_name = kLastNames[static_cast<std::size_t>(i) % kLastNames.size()];
            client.first_name = kFirstNames[static_cast<std::size_t>(i / 8) % kFirstNames.size()];
            const std::string n = std::to_string(i);
            client.phone = "+7" + std::string(i % 2 == 0 ? "999" : "916") + std::string(7 - n.size(), '0') + n;
            client.phone_normalized = client.phone;
            client.has_card = i % 3 == 0;
            client.is_blacklisted = i % 41 == 0;
            client.created_at = "2025-" + std::string(i % 12 < 9 ? "0" : "") + std::to_string(i % 12 + 1) + "-" +
                                std::to_string(10 + i % 18) + "T10:00:00Z";
            list->push_back(std::move(client));
        }
        return std::shared_ptr<const std::vector<nurv::ClientRecord>>(std::move(list));
    }();
    return all;
}

// The field plain Qt sorts by for a column.
QString columnText(const nurv::ClientRecord& client, const std::string& column) {
    if (column == "name") return QString::fromStdString(client.last_name + " " + client.first_name);
    if (column == "phone") return QString::fromStdString(client.phone);
    if (column == "card") return client.has_card ? QStringLiteral("1") : QStringLiteral("0");
    if (column == "blacklist") return client.is_blacklisted ? QStringLiteral("1") : QStringLiteral("0");
    return QString::fromStdString(client.created_at.value_or(std::string()));
}

void rawSort(std::vector<nurv::ClientRecord>& rows, const std::string& column) {
    std::sort(rows.begin(), rows.end(), [&column](const nurv::ClientRecord& a, const nurv::ClientRecord& b) {
        const int order = QString::compare(columnText(a, column), columnText(b, column), Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a.id < b.id;
    });
}

// The first differing place of the two sides' orders, or none.
bool ordersDiffer(benchmark::State& state, const std::string& column) {
    std::vector<nurv::ClientRecord> ours = *clients();
    std::vector<nurv::ClientRecord> raw = *clients();
    nurv::sortClientRows(ours, column, true);
    rawSort(raw, column);
    for (std::size_t i = 0; i < ours.size(); ++i) {
        if (ours[i].id == raw[i].id) continue;
        return nurv::bench::sidesDiffer(state, "the client at place " + std::to_string(i) + " by " + column, ours[i].id,
                                        raw[i].id);
    }
    return false;
}

void sortOurs(benchmark::State& state, std::string column) {
    if (ordersDiffer(state, column)) return;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<nurv::ClientRecord> rows = *clients();
        state.ResumeTiming();
        nurv::sortClientRows(rows, column, true);
        benchmark::DoNotOptimize(rows.data());
    }
}

void sortRaw(benchmark::State& state, std::string column) {
    if (ordersDiffer(state, column)) return;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<nurv::ClientRecord> rows = *clients();
        state.ResumeTiming();
        rawSort(rows, column);
        benchmark::DoNotOptimize(rows.data());
    }
}

void searchOurs(benchmark::State& state, std::string query) {
    nurv::ShellClientListFilter filter;
    // The index is built at the list's first search, not per keystroke.
    benchmark::DoNotOptimize(filter.filterShellClientList("а", clients()));
    for (auto _ : state) benchmark::DoNotOptimize(filter.filterShellClientList(query, clients()));
}

void searchRaw(benchmark::State& state, std::string query) {
    const QString q = QString::fromStdString(query).toLower();
    for (auto _ : state) {
        std::vector<const nurv::ClientRecord*> shown;
        for (const nurv::ClientRecord& client : *clients()) {
            const QString name = QString::fromStdString(client.last_name + " " + client.first_name).toLower();
            if (name.contains(q) || QString::fromStdString(client.phone).contains(q)) shown.push_back(&client);
        }
        benchmark::DoNotOptimize(shown.data());
    }
}

void registerAll() {
    for (const char* column : kColumns) {
        const std::string name = std::string("ClientsSort50000 ") + column;
        benchmark::RegisterBenchmark((name + "/ours").c_str(), sortOurs, column)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/raw").c_str(), sortRaw, column)->Unit(benchmark::kMillisecond);
    }
    for (const char* keystroke : kKeystrokes) {
        const std::string name = std::string("ClientsSearch50000 '") + keystroke + "'";
        benchmark::RegisterBenchmark((name + "/ours").c_str(), searchOurs, keystroke)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/raw").c_str(), searchRaw, keystroke)->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    registerAll();
    return nurv::bench::runWithRatios(argc, argv);
}
