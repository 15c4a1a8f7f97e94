#pragma once
// A list of rows that a reader can keep without a copy: `shared()` hands out
// the rows themselves, and every change goes to rows of the list's own (an
// assignment puts new rows in, `edit()` copies them first while a reader
// still holds them), so the rows a reader holds never change under it.

#include <cstddef>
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
    SharedRows(std::vector<T> rows) : rows_(std::make_shared<std::vector<T>>(std::move(rows))) {}
    SharedRows(std::initializer_list<T> rows) : rows_(std::make_shared<std::vector<T>>(rows)) {}

    SharedRows& operator=(std::vector<T> rows) {
        rows_ = std::make_shared<std::vector<T>>(std::move(rows));
        return *this;
    }
    SharedRows& operator=(std::initializer_list<T> rows) { return *this = std::vector<T>(rows); }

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
        return *rows_;
    }

    std::size_t size() const { return rows().size(); }
    bool empty() const { return rows().empty(); }
    const_iterator begin() const { return rows().begin(); }
    const_iterator end() const { return rows().end(); }
    const T& operator[](std::size_t i) const { return rows()[i]; }
    const T& at(std::size_t i) const { return rows().at(i); }
    const T& front() const { return rows().front(); }

private:
    static const std::vector<T>& noRows() {
        static const std::vector<T> none;
        return none;
    }

    std::shared_ptr<std::vector<T>> rows_;
};

}  // namespace nurv
