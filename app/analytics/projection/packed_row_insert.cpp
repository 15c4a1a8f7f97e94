/*
 * Writes packed rows through multi-row INSERT statements of up to 500 rows. insert cuts the input
 * into batches, takes or prepares the statement for the batch's size, binds every row's texts,
 * facts and tail under one running parameter index, and steps it. The columns named in the insert
 * head must follow that same order, and the buffers must hold count rows, as no size is checked
 * here. No transaction is opened, so when a later batch throws, undoing the earlier ones is up to
 * the caller.
 */
#include "analytics/projection/packed_row_insert.h"

#include "analytics/projection/analytics_contribution_packer.h"
#include "cache/store/entity_cache_store.h"
#include "core/database/analytics_fact_keys.h"
#include "core/sqlite/sqlite_error.h"

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace nurv {

namespace {

// Rows a statement inserts at most: 500 rows of 37 values stay well under
// SQLite's limit of bound values.
constexpr std::size_t kRowsPerStatement = 500;

// Starts at the highest byte, so the result does not depend on the host's byte order: bytes 01 02
// and six zeros give 513, eight bytes of ff give -1.
std::int64_t readLittleEndian64(const std::uint8_t* at) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | at[i];
    return static_cast<std::int64_t>(bits);
}

}  // namespace

std::string analyticsFactColumnList() {
    std::string list;
    for (std::string_view key : analyticsDailyFactKeys) list += ", " + std::string(key);
    return list;
}

// One prepared insert, bound straight from the packed buffers (the texts
// stay where they are until the step). A binding outlives the statement's
// reset, so an integer already bound to its place (most facts of most rows
// are 0, in every chunk) is not bound again: an insert's plan reads no
// bound value.
class PackedRowInserter::Statement {
public:
    Statement(sqlite3* db, const std::string& sql) : db_(db) {
        const int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                          &stmt_, nullptr);
        // A failed prepare leaves stmt_ null, so nothing leaks although a throwing constructor
        // skips the destructor.
        if (rc != SQLITE_OK) fail();
        // SQLite numbers parameters from 1; the extra slot lets the index be used as it is.
        boundInts_.resize(static_cast<std::size_t>(sqlite3_bind_parameter_count(stmt_)) + 1);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bindInt(int index, std::int64_t value) {
        std::optional<std::int64_t>& bound = boundInts_[static_cast<std::size_t>(index)];
        if (bound == value) return;
        // Forgotten before the bind, so that a failed bind cannot leave a value recorded that the
        // statement does not hold.
        bound.reset();
        check(sqlite3_bind_int64(stmt_, index, value));
        bound = value;
    }
    // SQLite keeps only the pointer, even past the reset, so each text must be bound anew before
    // the next run, as insert does.
    void bindText(int index, const std::string& text) {
        boundInts_[static_cast<std::size_t>(index)].reset();
        check(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8));
    }
    void bindNull(int index) {
        boundInts_[static_cast<std::size_t>(index)].reset();
        check(sqlite3_bind_null(stmt_, index));
    }
    void run() {
        const int rc = sqlite3_step(stmt_);
        if (rc != SQLITE_DONE) fail();
        // SQLite refuses new bindings on a stepped statement until it is reset.
        sqlite3_reset(stmt_);
    }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) fail();
    }
    [[noreturn]] void fail() {
        // Code and message are read before the reset, which may replace the connection's error
        // state.
        const int code = sqlite3_extended_errcode(db_);
        const std::string message = sqlite3_errmsg(db_);
        if (stmt_) sqlite3_reset(stmt_);
        throw SqliteError(code, message + " (analytics stage insert)");
    }

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    // By parameter index: the integer bound there, where one is.
    std::vector<std::optional<std::int64_t>> boundInts_;
};

PackedRowInserter::PackedRowInserter(sqlite3* db, std::string insertHead, std::size_t textsPerRow, PackedRowTail tail)
    : db_(db), insertHead_(std::move(insertHead)), textsPerRow_(textsPerRow), tail_(std::move(tail)) {}

PackedRowInserter::~PackedRowInserter() = default;

std::unique_ptr<PackedRowInserter::Statement> PackedRowInserter::prepare(std::size_t rows) const {
    // The tail terms must match what insert binds: six texts and both tail values make the fact
    // count plus 8.
    const std::size_t perRow =
        textsPerRow_ + analyticsDailyFactKeys.size() + (tail_.projectionVersion ? 1 : 0) + (tail_.buildTime ? 1 : 0);
    const std::string tuple = "(" + sqlPlaceholders(perRow) + ")";
    std::string sql = insertHead_;
    for (std::size_t i = 0; i < rows; ++i) sql += (i == 0 ? " " : ", ") + tuple;
    return std::make_unique<Statement>(db_, sql);
}

// A count of 1200 runs the full statement twice and a partial one of 200 rows; 1000 needs no
// partial one, and 0 runs nothing.
void PackedRowInserter::insert(std::size_t count, const std::vector<std::string>& texts,
                               std::span<const std::uint8_t> values) {
    for (std::size_t start = 0; start < count; start += kRowsPerStatement) {
        const std::size_t end = std::min(count, start + kRowsPerStatement);
        Statement* statement = nullptr;
        if (end - start == kRowsPerStatement) {
            if (!full_) full_ = prepare(kRowsPerStatement);
            statement = full_.get();
        } else {
            if (!partial_ || partialRows_ != end - start) {
                // Should the prepare below throw, partial_ stays null and the next call prepares
                // again, whatever partialRows_ says.
                partial_.reset();
                partial_ = prepare(end - start);
                partialRows_ = end - start;
            }
            statement = partial_.get();
        }
        int index = 0;
        for (std::size_t i = start; i < end; ++i) {
            for (std::size_t t = 0; t < textsPerRow_; ++t) {
                const std::string& text = texts[i * textsPerRow_ + t];
                if (t == 5 && text.empty()) {
                    statement->bindNull(++index);
                } else {
                    statement->bindText(++index, text);
                }
            }
            // i counts over the whole input, not the batch, so row 500 opens the second batch at
            // 500 * kPackedFactRowBytes.
            const std::uint8_t* row = values.data() + i * kPackedFactRowBytes;
            for (std::size_t k = 0; k < analyticsDailyFactKeys.size(); ++k) {
                statement->bindInt(++index, readLittleEndian64(row + k * 8));
            }
            // The version is equal in all rows, so a reused statement skips it; the build time is
            // bound each time and points into tail_.
            if (tail_.projectionVersion) statement->bindInt(++index, *tail_.projectionVersion);
            if (tail_.buildTime) statement->bindText(++index, *tail_.buildTime);
        }
        statement->run();
    }
}

}  // namespace nurv
