#pragma once
// The store's read on a thread of its own, a couple of batches ahead of
// the rebuild that takes them, so that reading a batch overlaps decoding
// and running the rules over the one before. The read's connection is used
// by one thread at a time: the reading thread between batches, the
// rebuild's for a row read again by rowid.

#include "analytics/projection/store_source_rows.h"
#include "core/async/bounded_hand_off.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace nurv {

class SourceReadAhead {
public:
    // Starts reading at once. The reader looks at no token (its flag is
    // the rebuild thread's): the rebuild looks at its own between batches.
    explicit SourceReadAhead(std::unique_ptr<StoreSourceReader> reader);
    // Stops the read after the batch it is reading.
    ~SourceReadAhead();
    SourceReadAhead(const SourceReadAhead&) = delete;
    SourceReadAhead& operator=(const SourceReadAhead&) = delete;

    // The next batch, waiting for it; false once every type is read. A
    // failure of the read is rethrown here.
    bool next(StoredSourceBatch& batch);
    StoredSourceRow rowAt(std::int64_t rowid);
    // The rentals' batches read from now on bring their noted cash rows
    // (StoreSourceReader::joinCashOf), read on the reading thread; those
    // read already do not.
    void joinRentalCash(std::shared_ptr<const RentalCashNotes> notes);
    // Rows the rebuild is done with, freed on the reading thread between
    // its batches (here once the read is over): their texts were allocated
    // there, and a free from another thread waits for the reading thread's
    // heap while it allocates the next batch.
    void giveBack(std::vector<StoredSourceRow> rows);

    // Once next() gave false.
    std::int64_t sourceGeneration() const { return reader_->sourceGeneration(); }
    std::int64_t sourceRowCount() const { return reader_->sourceRowCount(); }

private:
    void read();
    // What was given back, freed on the calling thread.
    void freeGivenBack();
    void stopTakingBack();

    std::unique_ptr<StoreSourceReader> reader_;
    std::mutex connection_;
    std::mutex notesMutex_;
    std::shared_ptr<const RentalCashNotes> notes_;
    std::mutex givenBackMutex_;
    std::vector<std::vector<StoredSourceRow>> givenBack_;
    bool reading_ = true;
    BoundedHandOff<StoredSourceBatch> ready_;
    std::thread thread_;
};

}  // namespace nurv
