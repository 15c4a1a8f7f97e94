// The golden payload files: what a test's writers stored, random ids
// masked, against the file recorded from the writers before their money
// became one value.

#include "golden/golden_payloads.h"

#include "core/json/lenient_values.h"

#include <QCoreApplication>

#include <sstream>
#include <vector>

namespace nurv::testing {

namespace {

// The path starts at the directory of the test program, not the working directory, so a test may
// be started from anywhere. Qt needs an existing QCoreApplication to know that directory.
std::string goldenFile(const std::string& name) {
    return QCoreApplication::applicationDirPath().toStdString() + "/" + NURV_TESTS_DIR_FROM_TEST + "/" + name;
}

}  // namespace

std::string storedCashPayloads(SqliteDatabase& db, RandomIds& ids, const std::string& cachedTypes) {
    std::ostringstream out;
    // Writes a title, then one line for each row with the chosen columns in the given order,
    // separated by " | ". Leaving out the other columns keeps row numbers and times out of the
    // comparison.
    const auto lines = [&](const std::string& title, const std::vector<std::string>& columns, const std::string& sql) {
        out << "## " << title << "\n";
        for (const Json& row : db.query(sql)) {
            for (std::size_t i = 0; i < columns.size(); ++i)
                out << (i ? " | " : "") << jsonTextForm(row.at(columns[i]));
            out << "\n";
        }
    };
    lines("next_outbox_events", {"entity_type", "operation", "payload_json"},
          "SELECT * FROM next_outbox_events ORDER BY created_at, rowid");
    lines("next_entity_cache", {"entity_type", "payload_json"},
          "SELECT * FROM next_entity_cache WHERE entity_type IN (" + cachedTypes + ") ORDER BY rowid");
    lines("outbox_operations", {"operation_type", "table_name", "payload_json"},
          "SELECT * FROM outbox_operations ORDER BY created_at, rowid");
    // Masked in one pass over the finished text, so an id that stands in both the outbox and the
    // cache is handled together.
    return ids.masked(out.str());
}

void expectGoldenPayloads(const std::string& payloads, const std::string& name) {
    expectGoldenText(payloads, goldenFile(name));
}

}  // namespace nurv::testing
