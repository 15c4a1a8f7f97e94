#include "analytics/projection/source_read_ahead.h"

#include <exception>
#include <utility>

namespace nurv {

namespace {

// The batches read ahead of the one the rebuild works on: one queued, one
// being read.
constexpr std::size_t kBatchesQueued = 1;

}  // namespace

SourceReadAhead::SourceReadAhead(std::unique_ptr<StoreSourceReader> reader)
    : reader_(std::move(reader)), ready_(kBatchesQueued) {
    thread_ = std::thread([this] { read(); });
}

SourceReadAhead::~SourceReadAhead() {
    ready_.close();
    thread_.join();
}

void SourceReadAhead::read() {
    try {
        for (;;) {
            freeGivenBack();
            StoredSourceBatch batch;
            bool more = false;
            {
                const std::lock_guard<std::mutex> lock(connection_);
                more = reader_->next(batch);
                if (more && batch.type == "rentals") {
                    std::shared_ptr<const RentalCashNotes> notes;
                    {
                        const std::lock_guard<std::mutex> noted(notesMutex_);
                        notes = notes_;
                    }
                    if (notes) reader_->joinCashOf(batch, *notes);
                }
            }
            if (!more) {
                ready_.finish();
                break;
            }
            if (!ready_.give(std::move(batch))) break;
        }
    } catch (...) {
        ready_.fail(std::current_exception());
    }
    stopTakingBack();
}

void SourceReadAhead::freeGivenBack() {
    // Freed once the lock is let go (the guard, declared last, goes first),
    // so that a giver never waits for the frees.
    std::vector<std::vector<StoredSourceRow>> rows;
    const std::lock_guard<std::mutex> lock(givenBackMutex_);
    rows.swap(givenBack_);
}

void SourceReadAhead::stopTakingBack() {
    {
        const std::lock_guard<std::mutex> lock(givenBackMutex_);
        reading_ = false;
    }
    freeGivenBack();
}

void SourceReadAhead::giveBack(std::vector<StoredSourceRow> rows) {
    const std::lock_guard<std::mutex> lock(givenBackMutex_);
    // Once the read is over they are freed here, as `rows` goes after the lock.
    if (reading_) givenBack_.push_back(std::move(rows));
}

bool SourceReadAhead::next(StoredSourceBatch& batch) { return ready_.take(batch); }

void SourceReadAhead::joinRentalCash(std::shared_ptr<const RentalCashNotes> notes) {
    const std::lock_guard<std::mutex> noted(notesMutex_);
    notes_ = std::move(notes);
}

StoredSourceRow SourceReadAhead::rowAt(std::int64_t rowid) {
    const std::lock_guard<std::mutex> lock(connection_);
    return reader_->rowAt(rowid);
}

}  // namespace nurv
