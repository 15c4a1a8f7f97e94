// Each keystroke in a title of the catalogue editor rebuilds its list: the
// change check over the working copy and the tree rows of 200 rental
// category records with tariffs, beside plain Qt comparing the records'
// JSON texts (QJsonDocument, compact) of the loaded and the edited list.

#include "core/base/json.h"
#include "navigation/catalog/catalog_working_copy.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <string>

namespace {

// One set of records serves both sides. The JSON arrays hold the same records in the same order as
// loaded.entries and copy.records, so the plain side can compare them index by index.
struct CatalogBenchData {
    nurv::CatalogDocument loaded;
    nurv::CatalogWorkingCopy copy;
    nurv::Json loadedJson = nurv::Json::array();
    nurv::Json editedJson = nurv::Json::array();

    CatalogBenchData() {
        loaded.kind = "rental_category";
        loaded.revision = 12;
        for (int i = 0; i < 200; ++i) {
            nurv::CatalogEntry entry;
            entry.id = "rc_" + std::to_string(i);
            entry.title = "Категория " + std::to_string(i);
            // Every tenth record is a root and the nine after it are its children: 137 - 137 % 10
            // gives the parent rc_130, while 130 gets none. That makes 20 roots, each added before
            // its children.
            if (i % 10 != 0) entry.parentId = "rc_" + std::to_string(i - i % 10);
            nurv::Json tariffs = nurv::Json::array();
            for (int t = 0; t < 4; ++t)
                tariffs.push_back({{"id", "t" + std::to_string(t)},
                                   {"kind", "hourly"},
                                   {"regular_price_kopecks", 30000 + t * 5000},
                                   {"minimum_minutes", 60 * (t + 1)}});
            entry.properties = {{"tariffs", tariffs},
                                {"price_variants", nurv::Json::array({{{"days", "weekend"}, {"percent", 20}}})},
                                {"equipment_prompt_enabled", true}};
            loaded.entries.push_back(entry);
        }
        // The copy is taken before the rename, so loaded keeps the old title and the two lists
        // differ in that one record.
        copy = nurv::catalogWorkingCopyOf(loaded);
        // The last record's title is being typed: every record compares equal
        // but the last, so the whole list is walked.
        nurv::renameCatalogRecord(copy, "rc_199", "Категория 199 новая");
        // Both arrays are filled after the rename, otherwise editedJson would hold the old title
        // and the plain side would find no change.
        for (const nurv::CatalogEntry& entry : loaded.entries) loadedJson.push_back(nurv::catalogEntryToJson(entry));
        for (const nurv::CatalogEntry& entry : copy.records) editedJson.push_back(nurv::catalogEntryToJson(entry));
    }
};

// Built on the first call, which both benchmarks make before their timed loops, and then shared;
// neither changes it.
CatalogBenchData& catalogBenchData() {
    static CatalogBenchData data;
    return data;
}

void catalogKeystrokeOurs(benchmark::State& state) {
    CatalogBenchData& data = catalogBenchData();
    // The optionals copy all 200 records, so they are made once outside the timing.
    const std::optional<nurv::CatalogDocument> loaded = data.loaded;
    const std::optional<nurv::CatalogWorkingCopy> copy = data.copy;
    for (auto _ : state) {
        const bool changed = nurv::catalogHasChanges(loaded, copy);
        const std::vector<nurv::CatalogTreeRow> rows = nurv::catalogTreeRows(*copy);
        // Each of the 200 records must give one row, children included.
        if (!changed || rows.size() != 200) state.SkipWithError("wrong result");
        benchmark::DoNotOptimize(rows.data());
    }
}

void catalogKeystrokeRaw(benchmark::State& state) {
    CatalogBenchData& data = catalogBenchData();
    // The dump and the parse into Qt's types happen once here; the loop times only the writing of
    // compact texts and their comparison.
    const QJsonArray loaded = QJsonDocument::fromJson(QByteArray::fromStdString(data.loadedJson.dump())).array();
    const QJsonArray edited = QJsonDocument::fromJson(QByteArray::fromStdString(data.editedJson.dump())).array();
    for (auto _ : state) {
        bool changed = loaded.size() != edited.size();
        // The loop stops at the first difference. Only index 199 differs, so all 200 pairs are
        // written out in every pass.
        for (qsizetype i = 0; !changed && i < loaded.size(); ++i)
            changed = QJsonDocument(loaded.at(i).toObject()).toJson(QJsonDocument::Compact) !=
                      QJsonDocument(edited.at(i).toObject()).toJson(QJsonDocument::Compact);
        if (!changed) state.SkipWithError("wrong result");
        benchmark::DoNotOptimize(changed);
    }
}

}  // namespace

// The unit sets only how the times are shown; both sides use the same one so that they read side
// by side.
BENCHMARK(catalogKeystrokeOurs)->Name("CatalogEditorKeystroke/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(catalogKeystrokeRaw)->Name("CatalogEditorKeystroke/raw")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
