#pragma once
// An immutable list of rental records that lists made from one another
// share: each entry points at a record owned by the block it was read into,
// so a list with a few rentals read again copies pointers, not records, and
// freeing the older list frees pointers. A block lives while any list holds
// one of its records.

#include "cache/records/rental_record.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

namespace nurv {

class RentalRecordList {
public:
    using Shared = std::shared_ptr<const RentalRecord>;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = RentalRecord;
        using difference_type = std::ptrdiff_t;
        using pointer = const RentalRecord*;
        using reference = const RentalRecord&;

        const_iterator() = default;
        explicit const_iterator(std::vector<Shared>::const_iterator at) : at_(at) {}
        reference operator*() const { return **at_; }
        pointer operator->() const { return at_->get(); }
        reference operator[](difference_type n) const { return *at_[n]; }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(at_++); }
        const_iterator& operator--() {
            --at_;
            return *this;
        }
        const_iterator operator--(int) { return const_iterator(at_--); }
        const_iterator& operator+=(difference_type n) {
            at_ += n;
            return *this;
        }
        const_iterator& operator-=(difference_type n) {
            at_ -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.at_ - b.at_; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.at_ <=> b.at_; }

    private:
        std::vector<Shared>::const_iterator at_;
    };
    using iterator = const_iterator;
    using value_type = RentalRecord;
    using size_type = std::size_t;

    RentalRecordList() = default;
    // The records become one block of their own.
    explicit RentalRecordList(std::vector<RentalRecord> records);
    // Records already shared (kept from another list or read into blocks).
    explicit RentalRecordList(std::vector<Shared> records) : records_(std::move(records)) {}

    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    const RentalRecord& operator[](std::size_t i) const { return *records_[i]; }
    const RentalRecord& front() const { return *records_.front(); }
    const RentalRecord& back() const { return *records_.back(); }
    const_iterator begin() const { return const_iterator(records_.begin()); }
    const_iterator end() const { return const_iterator(records_.end()); }
    // The entry itself, to keep it in another list.
    const Shared& shared(std::size_t i) const { return records_[i]; }
    const std::vector<Shared>& entries() const { return records_; }
    // A plain copy of the records, for code that takes a vector.
    std::vector<RentalRecord> copied() const;

    // Equal records in the same order (the blocks do not count).
    friend bool operator==(const RentalRecordList& a, const RentalRecordList& b);
    friend bool operator==(const RentalRecordList& a, const std::vector<RentalRecord>& b);

private:
    std::vector<Shared> records_;
};

// Each record into its own shared entry of one new block.
std::vector<RentalRecordList::Shared> shareRentalRecords(std::vector<RentalRecord> records);

}  // namespace nurv
