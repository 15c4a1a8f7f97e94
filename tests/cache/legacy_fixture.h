#pragma once
// A real main database with the whole schema, the fake server playing the
// legacy offline export, the legacy client pointed at it, and helpers to seed
// cache rows and queued operations and to read the file back with sqlite3.

#include "core/net/legacy_api_client.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "cache_fixture.h"
#include "core/net/http_test_support.h"
#include "support/fake_http_server.h"
#include "support/fake_legacy_export.h"
#include "support/sqlite3_cli.h"

namespace nurv::testing {

class LegacyCacheTest : public CacheDatabaseTest {
protected:
    void SetUp() override {
        CacheDatabaseTest::SetUp();
        clock.setNow(*Instant::parseIso8601("2025-06-01T09:00:00Z"));
    }

    // One Pending row of outbox_operations.
    void queue(const std::string& table, const std::string& type, const Json& rowId, const Json& payload,
               const std::string& status = "Pending") {
        static int sequence = 0;
        db().execute(
            "INSERT INTO outbox_operations (id, device_id, operation_type, table_name, row_id, payload_json, status, "
            "created_at, updated_at) VALUES (?, 'dev', ?, ?, ?, ?, ?, ?, ?)",
            {"op-" + std::to_string(++sequence), type, table, rowId,
             payload.is_string() ? payload : Json(payload.dump()), status, "2025-06-01T08:00:00Z",
             "2025-06-01T08:00:00Z"});
    }

    // Inserts a row into a table: the given columns plus cached_at.
    void seed(const std::string& table, Json columns) {
        const std::vector<std::string> known = db().tableColumns(table);
        const bool hasCachedAt = std::find(known.begin(), known.end(), "cached_at") != known.end();
        if (hasCachedAt && !columns.contains("cached_at")) columns["cached_at"] = "2025-05-01T00:00:00Z";
        std::string names, marks;
        SqlParams values;
        for (const auto& item : columns.items()) {
            names += (names.empty() ? "" : ", ") + item.key();
            marks += marks.empty() ? "?" : ", ?";
            values.push_back(item.value());
        }
        db().execute("INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")", values);
    }

    // The output lines of the sqlite3 program run on the database file.
    std::vector<std::string> sqlite3(const std::string& sql) {
        db();
        return sqlite3Lines(*database->filePath(), sql);
    }

    // The ids of a table, ascending, as sqlite3 reads them.
    std::vector<std::string> idsOf(const std::string& table) {
        return sqlite3("SELECT id FROM " + table + " ORDER BY id");
    }

    FakeHttpServer server{&clock};
    FakeLegacyExport legacyExport{server};
    LegacyApiClient api{configFor(server.baseUrl(), "key-1"), clock};
};

using Lines = std::vector<std::string>;

}  // namespace nurv::testing
