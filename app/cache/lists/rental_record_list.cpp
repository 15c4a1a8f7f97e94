/*
 * Moves a vector of rental records into one shared block with a pointer per record, copies them
 * back out, and compares lists by what the records hold.
 */
#include "cache/lists/rental_record_list.h"

#include <algorithm>

namespace nurv {

std::vector<RentalRecordList::Shared> shareRentalRecords(std::vector<RentalRecord> records) {
    // One allocation holds every record; each entry aliases its record and
    // keeps the whole block alive.
    const auto block = std::make_shared<const std::vector<RentalRecord>>(std::move(records));
    std::vector<RentalRecordList::Shared> shared;
    shared.reserve(block->size());
    // The aliasing constructor adds no allocation per record. The block is const and never
    // resized, so the addresses taken here stay valid.
    for (const RentalRecord& record : *block) shared.emplace_back(block, &record);
    return shared;
}

RentalRecordList::RentalRecordList(std::vector<RentalRecord> records)
    : records_(shareRentalRecords(std::move(records))) {}

std::vector<RentalRecord> RentalRecordList::copied() const {
    std::vector<RentalRecord> records;
    records.reserve(records_.size());
    for (const Shared& record : records_) records.push_back(*record);
    return records;
}

bool operator==(const RentalRecordList& a, const RentalRecordList& b) {
    // Sizes go first because this std::equal takes no end for `b`; the iterators yield records, so
    // values are compared, not pointers.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool operator==(const RentalRecordList& a, const std::vector<RentalRecord>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace nurv
