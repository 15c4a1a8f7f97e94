#pragma once
// A list of rows that a reader can keep without a copy: `shared()` hands out
// the rows themselves, and every change goes to rows of the list's own (an
// assignment puts new rows in, `edit()` copies them first while a reader
// still holds them), so the rows a reader holds never change under it.
// Each state of the rows has a stamp of its own, unique in the process: a
// value worked out from the rows holds while their stamp is the same.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace nurv {

template <typename T>
class SharedRows {
public:
    using value_type = T;
    using const_iterator = typename std::vector<T>::const_iterator;

    SharedRows() = default;
    // NOLINTNEXTLINE(google-explicit-constructor): the rows stand for a vector.
    SharedRows(std::vector<T> rows) : rows_(std::make_shared<std::vector<T>>(std::move(rows))), stamp_(nextStamp()) {}
    SharedRows(std::initializer_list<T> rows) : rows_(std::make_shared<std::vector<T>>(rows)), stamp_(nextStamp()) {}

    SharedRows& operator=(std::vector<T> rows) {
        rows_ = std::make_shared<std::vector<T>>(std::move(rows));
        stamp_ = nextStamp();
        return *this;
    }
    SharedRows& operator=(std::initializer_list<T> rows) { return *this = std::vector<T>(rows); }
    SharedRows(const SharedRows&) = default;
    SharedRows& operator=(const SharedRows&) = default;
    // A list moved from holds no rows, and the stamp of no rows.
    SharedRows(SharedRows&& other) noexcept : rows_(std::move(other.rows_)), stamp_(std::exchange(other.stamp_, 0)) {}
    SharedRows& operator=(SharedRows&& other) noexcept {
        rows_ = std::move(other.rows_);
        stamp_ = std::exchange(other.stamp_, 0);
        return *this;
    }

    const std::vector<T>& rows() const { return rows_ ? *rows_ : noRows(); }
    // NOLINTNEXTLINE(google-explicit-constructor): read wherever a vector is.
    operator const std::vector<T>&() const { return rows(); }

    // The rows as they are now, kept by the caller; later changes of this
    // list do not reach them.
    std::shared_ptr<const std::vector<T>> shared() const {
        if (rows_) return rows_;
        static const std::shared_ptr<const std::vector<T>> none = std::make_shared<const std::vector<T>>();
        return none;
    }

    // The rows to change in place, copied first while a reader holds them.
    // The reference is for this change only: rows shared after it are the
    // reader's, and a change through an older reference would reach them.
    std::vector<T>& edit() {
        if (!rows_ || rows_.use_count() > 1) rows_ = std::make_shared<std::vector<T>>(rows());
        stamp_ = nextStamp();
        return *rows_;
    }

    // The stamp of the rows as they are: every assignment and edit() gives
    // a new one, a copy of the list carries the rows' own; 0 is no rows
    // ever put in.
    std::uint64_t stamp() const { return stamp_; }

    std::size_t size() const { return rows().size(); }
    bool empty() const { return rows().empty(); }
    const_iterator begin() const { return rows().begin(); }
    const_iterator end() const { return rows().end(); }
    const T& operator[](std::size_t i) const { return rows()[i]; }
    const T& at(std::size_t i) const { return rows().at(i); }
    const T& front() const { return rows().front(); }

private:
    // Lists are built on worker threads too.
    static std::uint64_t nextStamp() {
        static std::atomic<std::uint64_t> last{0};
        return last.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    static const std::vector<T>& noRows() {
        static const std::vector<T> none;
        return none;
    }

    std::shared_ptr<std::vector<T>> rows_;
    std::uint64_t stamp_ = 0;
};

}  // namespace nurv
