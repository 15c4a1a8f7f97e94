// The word tests of a season's cash rows (40000 cash operations of the
// season cache): the payment type, direction and manual-income test of each
// row ("ours") beside normaliseWordKey alone of the same texts, the record
// text and the payment label ("raw"), which the word tests need at least
// once each. The two sides' results are not compared: the plain side is the
// floor of the texts' normalisation that every word test starts from, not
// the same tests.

#include "cache/records/cash_row_tests.h"
#include "core/database/main_database.h"
#include "core/words/cash_payload_words.h"
#include "core/words/payment_type.h"
#include "core/words/word_key.h"

#include "ratio_reporter.h"
#include "season_cache.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace {

struct SeasonCashRows {
    std::vector<nurv::Json> payloads;
    std::vector<nurv::CashIncomeRecord> incomes;

    SeasonCashRows() {
        QTemporaryDir dir;
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.path().toStdString() + "/platform";
        nurv::MainDatabase database(location);
        nurv::EntityCacheStore store(database);
        nurv::bench::seedSeasonCache(store);
        auto db = store.openPrepared();
        for (const nurv::Json& row :
             db->query("SELECT payload_json FROM next_entity_cache WHERE entity_type = 'cash_operations'")) {
            nurv::Json payload = nurv::Json::parse(row["payload_json"].get<std::string>());
            nurv::CashIncomeRecord income;
            income.category = payload.value("category", std::string());
            income.comment = payload.value("comment", std::string());
            income.entity_type = payload.value("entity_type", std::string());
            incomes.push_back(std::move(income));
            payloads.push_back(std::move(payload));
        }
    }
};

const SeasonCashRows& seasonCashRows() {
    static const SeasonCashRows rows;
    return rows;
}

void cashWordsOurs(benchmark::State& state) {
    const SeasonCashRows& rows = seasonCashRows();
    for (auto _ : state) {
        int manual = 0;
        for (std::size_t i = 0; i < rows.incomes.size(); ++i) {
            const std::string type = nurv::classifyPaymentType(nurv::paymentLabelOfPayload(rows.payloads[i]));
            benchmark::DoNotOptimize(type);
            benchmark::DoNotOptimize(nurv::cashDirectionOfPayload(rows.payloads[i]));
            manual += nurv::isManualIncome(rows.incomes[i]) ? 1 : 0;
        }
        benchmark::DoNotOptimize(manual);
    }
    state.counters["rows"] = static_cast<double>(rows.incomes.size());
}

void cashWordsRaw(benchmark::State& state) {
    const SeasonCashRows& rows = seasonCashRows();
    for (auto _ : state) {
        for (std::size_t i = 0; i < rows.incomes.size(); ++i) {
            const nurv::CashIncomeRecord& income = rows.incomes[i];
            benchmark::DoNotOptimize(nurv::normaliseWordKey(income.category + " " + income.comment));
            benchmark::DoNotOptimize(nurv::normaliseWordKey(nurv::paymentLabelOfPayload(rows.payloads[i])));
        }
    }
}

}  // namespace

BENCHMARK(cashWordsOurs)->Name("SeasonCashWords/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(cashWordsRaw)->Name("SeasonCashWords/raw")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
