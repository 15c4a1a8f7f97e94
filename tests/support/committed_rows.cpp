/*
 * Runs each statement of an SQL text in turn over its own read-only connection and gathers the
 * rows as text lines. Each row is first joined into one text, then split at its line breaks, so
 * one row can give several lines or none.
 */
#include "support/committed_rows.h"

#include <sqlite3.h>

#include <cstdio>
#include <sstream>

namespace nurv::testing {

namespace {

// One row as the sqlite3 program prints it in its list mode.
std::string committedRowText(sqlite3_stmt* statement) {
    std::string text;
    const int columns = sqlite3_column_count(statement);
    for (int column = 0; column < columns; ++column) {
        if (column > 0) text += '|';
        // NULL adds nothing but keeps its separator: 1, NULL, 3 becomes "1||3".
        if (const unsigned char* value = sqlite3_column_text(statement, column))
            text += reinterpret_cast<const char*>(value);
    }
    return text;
}

}  // namespace

std::vector<std::string> committedRows(const std::filesystem::path& file, const std::string& sql) {
    std::vector<std::string> lines;
    sqlite3* connection = nullptr;
    int status = sqlite3_open_v2(file.c_str(), &connection, SQLITE_OPEN_READONLY, nullptr);
    const char* rest = sql.c_str();
    while (status == SQLITE_OK && *rest != '\0') {
        sqlite3_stmt* statement = nullptr;
        status = sqlite3_prepare_v2(connection, rest, -1, &statement, &rest);
        // A null statement with an OK status means that only blanks or a comment were left.
        if (status != SQLITE_OK || statement == nullptr) break;
        while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
            std::istringstream row(committedRowText(statement));
            for (std::string line; std::getline(row, line);)
                if (!line.empty()) lines.push_back(line);
        }
        sqlite3_finalize(statement);
        if (status != SQLITE_DONE) break;
        // SQLITE_DONE would end the outer loop, so it is turned back to OK for the next statement.
        status = SQLITE_OK;
    }
    if (status != SQLITE_OK) std::fprintf(stderr, "committedRows: %s: %s\n", file.c_str(), sqlite3_errmsg(connection));
    sqlite3_close(connection);
    return lines;
}

}  // namespace nurv::testing
