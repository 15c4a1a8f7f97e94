#pragma once
// Counts the statements a connection runs whose SQL (with its parameters put
// in) passes a test, from construction to destruction: a test that a road
// reads nothing, or reads again, traces the connection with it.

#include "core/sqlite/sqlite_database.h"

#include <sqlite3.h>

#include <functional>
#include <string>
#include <utility>

namespace nurv::testing {

class CountedStatements {
public:
    CountedStatements(SqliteDatabase& db, std::function<bool(const std::string&)> counts)
        : db_(db), counts_(std::move(counts)) {
        sqlite3_trace_v2(db_.handle(), SQLITE_TRACE_STMT, &CountedStatements::traced, this);
    }
    ~CountedStatements() { sqlite3_trace_v2(db_.handle(), 0, nullptr, nullptr); }
    CountedStatements(const CountedStatements&) = delete;
    CountedStatements& operator=(const CountedStatements&) = delete;

    // The count since the last call, which starts it again.
    int take() { return std::exchange(count_, 0); }

private:
    static int traced(unsigned, void* self, void* statement, void*) {
        auto* counted = static_cast<CountedStatements*>(self);
        char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
        const std::string text = sql != nullptr ? sql : "";
        sqlite3_free(sql);
        if (counted->counts_(text)) ++counted->count_;
        return 0;
    }

    SqliteDatabase& db_;
    std::function<bool(const std::string&)> counts_;
    int count_ = 0;
};

}  // namespace nurv::testing
