#include "core/sqlite/sqlite_statement.h"

#include "core/sqlite/sqlite_failure.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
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

bool isKeptValue(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::boolean:
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return true;
        case Json::value_t::string:
            return value.get_ref<const std::string&>().size() <= kKeptValueBytes;
        case Json::value_t::binary:
            return value.get_binary().size() <= kKeptValueBytes;
        default:
            // Reals are bound every time: equal reals may differ in sign.
            return false;
    }
}

bool sameKeptValue(const Json& kept, const Json& value) { return kept.type() == value.type() && kept == value; }

[[noreturn]] void throwSqlite(sqlite3* db, int rc, const std::string& context) {
    const int extended = db != nullptr ? sqlite3_extended_errcode(db) : rc;
    std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (!context.empty()) message += " (" + context + ")";
    throw sqliteFailure(db, extended, std::move(message));
}

}  // namespace

SqliteStatement::SqliteStatement(sqlite3* db, const std::string& sql) : db_(db), sql_(sql) {
    const int rc =
        sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
    if (rc != SQLITE_OK) throwSqlite(db_, rc, sql);
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

void SqliteStatement::rewind() {
    sqlite3_reset(stmt_);
    columnNamesRead_ = false;
    bound_.resize(static_cast<std::size_t>(sqlite3_bind_parameter_count(stmt_)));
}

void SqliteStatement::reset() {
    sqlite3_reset(stmt_);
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

bool SqliteStatement::holdsValues(std::span<const Json* const> values) const {
    for (std::size_t i = 0; i < values.size(); ++i) {
        const BoundValue& slot = bound_[i];
        if (slot.state != BoundValue::State::kept || !sameKeptValue(slot.value, *values[i])) return false;
    }
    return true;
}

void SqliteStatement::bindAll(std::span<const Json* const> values) {
    if (holdsValues(values)) return;
    // Every value is bound anew, which makes SQLite plan the statement again
    // wherever its plan depended on the old ones (SQLite does not mark every
    // value a plan depends on: a partial index chosen for one value of a
    // `<>` term is not, so binding only the changed values could keep a plan
    // that no longer holds). SQLite's own copies of the texts and the kept
    // copies reuse their buffers from the last call.
    for (BoundValue& slot : bound_) slot.state = BoundValue::State::unknown;
    try {
        for (std::size_t i = 0; i < values.size(); ++i) {
            const Json& value = *values[i];
            BoundValue& slot = bound_[i];
            if (!isKeptValue(value)) {
                bindOne(static_cast<int>(i) + 1, value, Binding::copied);
                slot.state = BoundValue::State::boundEachTime;
                continue;
            }
            // A kept value is bound from the statement's own copy, which
            // stays unchanged until it is bound again: SQLite reads it in
            // place instead of copying it once more.
            if (value.is_string() && slot.value.is_string()) {
                slot.value.get_ref<std::string&>() = value.get_ref<const std::string&>();
            } else {
                slot.value = value;
            }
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
    // The values' places, on the stack for the usual few.
    constexpr std::size_t kInlineValues = 16;
    std::array<const Json*, kInlineValues> inlineValues{};
    std::vector<const Json*> manyValues;
    std::span<const Json*> values;
    if (params.size() <= kInlineValues) {
        values = std::span<const Json*>(inlineValues.data(), params.size());
    } else {
        manyValues.resize(params.size());
        values = std::span<const Json*>(manyValues);
    }
    for (std::size_t i = 0; i < params.size(); ++i) values[i] = &params[i];
    bindAll(values);
}

void SqliteStatement::bindNamed(const Json& named) {
    rewind();
    if (!named.is_object()) throw ArgumentError("Named SQL values must be an object: " + sql_);
    std::vector<const Json*> values;
    values.reserve(bound_.size());
    for (std::size_t index = 1; index <= bound_.size(); ++index) {
        const char* name = sqlite3_bind_parameter_name(stmt_, static_cast<int>(index));
        if (name == nullptr) throw ArgumentError("Positional SQL value in a named statement: " + sql_);
        const std::string key(name + 1);  // without the leading : @ or $
        auto it = named.find(key);
        if (it == named.end()) throw ArgumentError("Missing SQL value \"" + key + "\": " + sql_);
        values.push_back(&*it);
    }
    bindAll(values);
}

void SqliteStatement::bindOne(int index, const Json& value, Binding binding) {
    const sqlite3_destructor_type keep = binding == Binding::heldByStatement ? SQLITE_STATIC : SQLITE_TRANSIENT;
    int rc = SQLITE_OK;
    switch (value.type()) {
        case Json::value_t::null:
            rc = sqlite3_bind_null(stmt_, index);
            break;
        case Json::value_t::boolean:
            rc = sqlite3_bind_int64(stmt_, index, value.get<bool>() ? 1 : 0);
            break;
        case Json::value_t::number_integer:
            rc = sqlite3_bind_int64(stmt_, index, value.get<std::int64_t>());
            break;
        case Json::value_t::number_unsigned: {
            const auto unsignedValue = value.get<std::uint64_t>();
            if (unsignedValue > static_cast<std::uint64_t>(INT64_MAX)) {
                throw ArgumentError("SQL integer value out of range: " + sql_);
            }
            rc = sqlite3_bind_int64(stmt_, index, static_cast<std::int64_t>(unsignedValue));
            break;
        }
        case Json::value_t::number_float:
            rc = sqlite3_bind_double(stmt_, index, value.get<double>());
            break;
        case Json::value_t::string: {
            const auto& text = value.get_ref<const std::string&>();
            rc = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), keep, SQLITE_UTF8);
            break;
        }
        case Json::value_t::binary: {
            const auto& bytes = value.get_binary();
            rc = sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), keep);
            break;
        }
        default:
            throw ArgumentError("SQL values cannot be JSON objects or arrays: " + sql_);
    }
    if (rc != SQLITE_OK) throwSqlite(db_, rc, sql_);
}

bool SqliteStatement::step() {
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

Json SqliteStatement::columnValue(int index) const {
    switch (sqlite3_column_type(stmt_, index)) {
        case SQLITE_INTEGER:
            return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, index));
        case SQLITE_FLOAT:
            return sqlite3_column_double(stmt_, index);
        case SQLITE_TEXT:
            return std::string(columnText(index));
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, index));
            const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index));
            return Json::binary(std::vector<std::uint8_t>(bytes, bytes + size));
        }
        default:
            return nullptr;
    }
}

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
        if (columnNamesDistinct_) {
            members.emplace_back(columnNames_[i], columnValue(static_cast<int>(i)));
        } else {
            out[columnNames_[i]] = columnValue(static_cast<int>(i));
        }
    }
    return out;
}

}  // namespace nurv
