#include "core/sqlite/sqlite_statement.h"

#include "core/sqlite/sqlite_failure.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

namespace nurv {

bool SqliteError::isBusy() const { return primaryCode() == SQLITE_BUSY || primaryCode() == SQLITE_LOCKED; }
bool SqliteError::isConstraint() const { return primaryCode() == SQLITE_CONSTRAINT; }
bool SqliteError::isCorrupt() const { return primaryCode() == SQLITE_CORRUPT || primaryCode() == SQLITE_NOTADB; }

SqliteError sqliteFailure(sqlite3* db, int extendedCode, std::string message) {
    const int primary = extendedCode & 0xFF;
    if (db != nullptr && (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN)) {
        const int system = sqlite3_system_errno(db);
        if (system == ENOSPC || system == EDQUOT || system == EFBIG)
            return SqliteError(SQLITE_FULL, message + " (no space left on the disk, engine code " +
                                                std::to_string(extendedCode) + ")");
    }
    return SqliteError(extendedCode, std::move(message));
}

namespace {

// Values up to this size are kept to compare with the next binding; longer
// ones (payload texts, photos) are bound every time and let go after the run.
constexpr std::size_t kKeptValueBytes = 256;

bool isKeptValue(const SqlValue& value) {
    switch (value.kind()) {
        case SqlValue::Kind::null:
        case SqlValue::Kind::integer:
            return true;
        case SqlValue::Kind::text:
        case SqlValue::Kind::blob:
            return value.bytes().size() <= kKeptValueBytes;
        default:
            // Reals are bound every time: equal reals may differ in sign.
            return false;
    }
}

[[noreturn]] void throwSqlite(sqlite3* db, int rc, const std::string& context) {
    const int extended = db != nullptr ? sqlite3_extended_errcode(db) : rc;
    std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (!context.empty()) message += " (" + context + ")";
    throw sqliteFailure(db, extended, std::move(message));
}

}  // namespace

SqlParams::SqlParams(std::vector<Json> values) {
    reserve(values.size());
    for (Json& value : values) emplace_back(std::move(value));
}

SqliteStatement::SqliteStatement(sqlite3* db, const std::string& sql) : db_(db), sql_(sql) {
    const int rc =
        sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
    if (rc != SQLITE_OK) throwSqlite(db_, rc, sql);
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

void SqliteStatement::rewind() {
    if (stepped_) sqlite3_reset(stmt_);
    stepped_ = false;
    columnNamesRead_ = false;
    // Sized at the first call only (a statement's count of parameters never
    // changes): the kept copies, which SQLite reads in place, never move.
    bound_.resize(static_cast<std::size_t>(sqlite3_bind_parameter_count(stmt_)));
}

void SqliteStatement::reset() {
    if (stepped_) sqlite3_reset(stmt_);
    stepped_ = false;
    columnNamesRead_ = false;
    // Values bound afresh on every call are let go (a long one would only
    // keep memory); the kept ones stay bound, with their copies, for the next
    // call to compare with.
    for (std::size_t i = 0; i < bound_.size(); ++i) {
        BoundValue& slot = bound_[i];
        if (slot.state != BoundValue::State::boundEachTime) continue;
        sqlite3_bind_null(stmt_, static_cast<int>(i) + 1);
        slot.state = BoundValue::State::unknown;
    }
}

int SqliteStatement::reprepareCount() const { return sqlite3_stmt_status(stmt_, SQLITE_STMTSTATUS_REPREPARE, 0); }

bool SqliteStatement::holdsValues(std::span<const SqlValue> values) const {
    for (std::size_t i = 0; i < values.size(); ++i) {
        const BoundValue& slot = bound_[i];
        if (slot.state != BoundValue::State::kept || !(slot.value == values[i])) return false;
    }
    return true;
}

void SqliteStatement::bindAll(std::span<const SqlValue> values) {
    if (holdsValues(values)) return;
    // Every value is bound anew, which makes SQLite plan the statement again
    // wherever its plan depended on the old ones (SQLite does not mark every
    // value a plan depends on: a partial index chosen for one value of a
    // `<>` term is not, so binding only the changed values could keep a plan
    // that no longer holds). SQLite's own copies of the texts and the kept
    // copies reuse their buffers from the last call.
    try {
        for (std::size_t i = 0; i < values.size(); ++i) {
            const SqlValue& value = values[i];
            BoundValue& slot = bound_[i];
            slot.state = BoundValue::State::unknown;
            if (!isKeptValue(value)) {
                bindOne(static_cast<int>(i) + 1, value, Binding::copied);
                slot.state = BoundValue::State::boundEachTime;
                continue;
            }
            // A kept value is bound from the statement's own copy, which
            // stays unchanged until it is bound again: SQLite reads it in
            // place instead of copying it once more (a text copied into a
            // kept text reuses its buffer).
            slot.value = value;
            bindOne(static_cast<int>(i) + 1, slot.value, Binding::heldByStatement);
            slot.state = BoundValue::State::kept;
        }
    } catch (...) {
        // No value of a refused call stays bound.
        sqlite3_clear_bindings(stmt_);
        std::fill(bound_.begin(), bound_.end(), BoundValue{});
        throw;
    }
}

void SqliteStatement::bind(const SqlParams& params) {
    rewind();
    const int expected = static_cast<int>(bound_.size());
    if (static_cast<int>(params.size()) != expected) {
        throw ArgumentError("SQL expects " + std::to_string(expected) + " values, got " +
                            std::to_string(params.size()) + ": " + sql_);
    }
    bindAll(params);
}

void SqliteStatement::bindNamed(const Json& named) {
    rewind();
    if (!named.is_object()) throw ArgumentError("Named SQL values must be an object: " + sql_);
    std::vector<SqlValue> converted;
    converted.reserve(bound_.size());
    for (std::size_t index = 1; index <= bound_.size(); ++index) {
        const char* name = sqlite3_bind_parameter_name(stmt_, static_cast<int>(index));
        if (name == nullptr) throw ArgumentError("Positional SQL value in a named statement: " + sql_);
        const std::string key(name + 1);  // without the leading : @ or $
        auto it = named.find(key);
        if (it == named.end()) throw ArgumentError("Missing SQL value \"" + key + "\": " + sql_);
        converted.emplace_back(*it);
    }
    bindAll(converted);
}

void SqliteStatement::bindOne(int index, const SqlValue& value, Binding binding) {
    const sqlite3_destructor_type keep = binding == Binding::heldByStatement ? SQLITE_STATIC : SQLITE_TRANSIENT;
    int rc = SQLITE_OK;
    switch (value.kind()) {
        case SqlValue::Kind::null:
            rc = sqlite3_bind_null(stmt_, index);
            break;
        case SqlValue::Kind::integer:
            rc = sqlite3_bind_int64(stmt_, index, value.integer());
            break;
        case SqlValue::Kind::real:
            rc = sqlite3_bind_double(stmt_, index, value.real());
            break;
        case SqlValue::Kind::text:
            rc = sqlite3_bind_text64(stmt_, index, value.bytes().data(), value.bytes().size(), keep, SQLITE_UTF8);
            break;
        case SqlValue::Kind::blob:
            rc = sqlite3_bind_blob64(stmt_, index, value.bytes().data(), value.bytes().size(), keep);
            break;
        case SqlValue::Kind::refused:
            throw ArgumentError(value.refusal() + sql_);
    }
    if (rc != SQLITE_OK) throwSqlite(db_, rc, sql_);
}

bool SqliteStatement::step() {
    stepped_ = true;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) {
        // A step after the end starts a new run, which SQLite may prepare
        // again with other columns.
        columnNamesRead_ = false;
        return false;
    }
    // Reset so that the failed statement can be reused; the error message is
    // read first since the reset keeps it.
    const int extended = sqlite3_extended_errcode(db_);
    SqliteError failure = sqliteFailure(db_, extended, std::string(sqlite3_errmsg(db_)) + " (" + sql_ + ")");
    sqlite3_reset(stmt_);
    throw failure;
}

int SqliteStatement::columnCount() const { return sqlite3_column_count(stmt_); }

bool SqliteStatement::columnIsNull(int index) const { return sqlite3_column_type(stmt_, index) == SQLITE_NULL; }

bool SqliteStatement::columnIsText(int index) const { return sqlite3_column_type(stmt_, index) == SQLITE_TEXT; }

bool SqliteStatement::columnIsInteger(int index) const { return sqlite3_column_type(stmt_, index) == SQLITE_INTEGER; }

std::int64_t SqliteStatement::columnInt64(int index) const {
    return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, index));
}

std::string_view SqliteStatement::columnText(int index) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
    if (text == nullptr) return {};
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index))};
}

namespace {

// A column's value as the row's object holds it. Read through the column's
// own value: one call to the statement per column, where reading its type
// and then its value by column made two or three (a connection is used by
// one thread, so the value needs no mutex of its own).
Json jsonOfColumn(sqlite3_value* value) {
    switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER:
            return static_cast<std::int64_t>(sqlite3_value_int64(value));
        case SQLITE_FLOAT:
            return sqlite3_value_double(value);
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
            const auto size = static_cast<std::size_t>(sqlite3_value_bytes(value));
            return text != nullptr ? std::string(text, size) : std::string();
        }
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_value_blob(value));
            const auto size = static_cast<std::size_t>(sqlite3_value_bytes(value));
            return Json::binary(std::vector<std::uint8_t>(bytes, bytes + size));
        }
        default:
            return nullptr;
    }
}

}  // namespace

Json SqliteStatement::columnValue(int index) const { return jsonOfColumn(sqlite3_column_value(stmt_, index)); }

void SqliteStatement::readColumnNames() const {
    const int count = sqlite3_column_count(stmt_);
    columnNames_.clear();
    columnNames_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(stmt_, i);
        columnNames_.emplace_back(name != nullptr ? name : "");
    }
    std::vector<std::string_view> sorted(columnNames_.begin(), columnNames_.end());
    std::sort(sorted.begin(), sorted.end());
    columnNamesDistinct_ = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
    columnNamesRead_ = true;
}

Json SqliteStatement::row() const {
    if (!columnNamesRead_) readColumnNames();
    Json out = Json::object();
    auto& members = out.get_ref<Json::object_t&>();
    members.reserve(columnNames_.size());
    for (std::size_t i = 0; i < columnNames_.size(); ++i) {
        Json value = jsonOfColumn(sqlite3_column_value(stmt_, static_cast<int>(i)));
        if (columnNamesDistinct_) {
            members.emplace_back(columnNames_[i], std::move(value));
        } else {
            out[columnNames_[i]] = std::move(value);
        }
    }
    return out;
}

}  // namespace nurv
