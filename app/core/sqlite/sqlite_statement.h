#pragma once
// A prepared statement with bound values: null, booleans (as 0/1),
// integers, reals, texts and binary values (as blobs), each a SqlValue.
// Json objects and arrays are refused: callers store their JSON text
// explicitly.
//
// A call whose values all equal the ones the statement already holds binds
// nothing: SQLite plans a statement whose parameter meets a partial index's
// condition for the value bound, and any new binding makes it prepare the
// statement again, so a repeated read (the same type and id) would otherwise
// be prepared anew on every call. Any other call binds every value, which
// keeps SQLite's own re-planning.

#include "core/base/json.h"
#include "core/sqlite/sql_value.h"

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace nurv {

template <typename Iterator>
concept ValueRangeIterator =
    std::input_iterator<Iterator> && !std::is_same_v<std::remove_cv_t<std::iter_value_t<Iterator>>, char>;

// A statement's positional values. From a braced list each value is made
// in its place, a text moved where it is given as a temporary.
class SqlParams : public std::vector<SqlValue> {
public:
    SqlParams() = default;
    SqlParams(std::vector<Json> values);
    // A range of values (two texts given as `const char*` are two values).
    template <typename Iterator>
    requires ValueRangeIterator<Iterator> SqlParams(Iterator first, Iterator last)
        : std::vector<SqlValue>(first, last) {}
    template <typename... Values>
    requires(sizeof...(Values) > 0 &&
             !(sizeof...(Values) == 1 && ((std::is_base_of_v<std::vector<SqlValue>, std::remove_cvref_t<Values>> ||
                                           std::is_base_of_v<std::vector<Json>, std::remove_cvref_t<Values>>)&&...)) &&
             !(sizeof...(Values) == 2 && (ValueRangeIterator<std::remove_cvref_t<Values>> && ...)))
        SqlParams(Values&&... values) {
        reserve(sizeof...(Values));
        (emplace_back(std::forward<Values>(values)), ...);
    }
};

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const std::string& sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Binds positional values (?1, ?2 … or ?) or, with an object, named
    // values (:name, @name, $name) after resetting the statement.
    void bind(const SqlParams& params);
    void bindNamed(const Json& named);

    // Advances; true while a row is available.
    bool step();
    // The current row as an object of column name to value, in column order
    // (a later column of the same name replaces an earlier one).
    Json row() const;
    int columnCount() const;

    // One column of the current row, read by index without building the
    // row's object: the reads that know their column list use these.
    bool columnIsNull(int index) const;
    bool columnIsText(int index) const;
    bool columnIsInteger(int index) const;
    std::int64_t columnInt64(int index) const;
    // The column's text (valid until the next step or reset); a number is
    // converted by SQLite, null gives an empty view.
    std::string_view columnText(int index) const;
    // The column as the row's object would hold it.
    Json columnValue(int index) const;
    // Ends the current run; small bound values stay for the next call,
    // long texts, blobs and reals are let go.
    void reset();
    // How many times SQLite has prepared this statement again since it was
    // made (after a schema change, or a binding its plan depends on).
    int reprepareCount() const;

    const std::string& sql() const { return sql_; }

private:
    // What a parameter holds: a kept copy of a small value, a value bound
    // afresh on every call (long texts and blobs, reals), or nothing known
    // (never bound, or a binding that failed).
    struct BoundValue {
        enum class State { unknown, kept, boundEachTime } state = State::unknown;
        SqlValue value;
    };

    void rewind();
    void readColumnNames() const;
    bool holdsValues(std::span<const SqlValue> values) const;
    void bindAll(std::span<const SqlValue> values);
    // Whether SQLite copies a text or blob, or reads it where it is (a kept
    // copy of the statement's own, which outlives the binding).
    enum class Binding { copied, heldByStatement };
    void bindOne(int index, const SqlValue& value, Binding binding);

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    std::string sql_;
    std::vector<BoundValue> bound_;
    // The run's column names, read at its first row (a schema change may
    // give a kept statement other columns when SQLite prepares it again at
    // the run's first step), and whether they are all distinct, in which
    // case a row's members are added without looking for an earlier one.
    mutable std::vector<std::string> columnNames_;
    mutable bool columnNamesRead_ = false;
    mutable bool columnNamesDistinct_ = false;
    // Whether a run was begun since the last reset (a reset of a statement
    // that has not run is skipped).
    bool stepped_ = false;
};

}  // namespace nurv
