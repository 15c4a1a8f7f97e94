// The golden payload files: what a test's writers stored, random ids
// masked, against the file recorded from the writers before their money
// became one value.

#include "golden/golden_payloads.h"

#include "core/json/lenient_values.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

namespace nurv::testing {

namespace {

std::string goldenFile(const std::string& name) {
    return QCoreApplication::applicationDirPath().toStdString() + "/" + NURV_TESTS_DIR_FROM_TEST + "/" + name;
}

}  // namespace

std::string RandomIds::masked(const std::string& text) {
    // A random UUID, or the random tail of a legacy row's local id
    // ("vantle_expense_<ms>_<8 hex>").
    static const std::regex random(
        "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}|(_[0-9]{13}_)([0-9a-f]{8})");
    std::string out;
    auto at = text.cbegin();
    for (std::sregex_iterator it(text.begin(), text.end(), random), end; it != end; ++it) {
        out.append(at, (*it)[0].first);
        const bool tail = (*it)[2].matched;
        if (tail) out += (*it)[1].str();
        const std::string id = tail ? (*it)[2].str() : it->str();
        const bool fixed = id.find("-0000-4000-8000-") != std::string::npos;
        if (fixed) {
            out += id;
        } else {
            auto [found, added] = names_.try_emplace(id, "<id-" + std::to_string(names_.size() + 1) + ">");
            out += found->second;
        }
        at = (*it)[0].second;
    }
    out.append(at, text.cend());
    return out;
}

std::string storedCashPayloads(SqliteDatabase& db, RandomIds& ids, const std::string& cachedTypes) {
    std::ostringstream out;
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
    return ids.masked(out.str());
}

void expectGoldenPayloads(const std::string& payloads, const std::string& name) {
    if (std::getenv("NURV_RECORD_GOLDEN")) {
        std::ofstream(goldenFile(name), std::ios::binary) << payloads;
        GTEST_SKIP() << "recorded " << goldenFile(name);
    }
    std::ifstream file(goldenFile(name), std::ios::binary);
    ASSERT_TRUE(file) << goldenFile(name);
    std::ostringstream recorded;
    recorded << file.rdbuf();
    EXPECT_EQ(payloads, recorded.str());
}

}  // namespace nurv::testing
