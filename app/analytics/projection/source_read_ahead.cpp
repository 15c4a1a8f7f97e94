#include "analytics/projection/source_read_ahead.h"

#include <utility>

namespace nurv {

namespace {

// The batches read ahead of the one the rebuild works on.
constexpr std::size_t kBatchesAhead = 2;

}  // namespace

SourceReadAhead::SourceReadAhead(std::unique_ptr<StoreSourceReader> reader) : reader_(std::move(reader)) {
    thread_ = std::thread([this] { read(); });
}

SourceReadAhead::~SourceReadAhead() {
    {
        const std::lock_guard<std::mutex> lock(queue_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void SourceReadAhead::read() {
    try {
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(queue_);
                changed_.wait(lock, [this] { return stopping_ || ready_.size() < kBatchesAhead; });
                if (stopping_) return;
            }
            StoredSourceBatch batch;
            bool more = false;
            {
                const std::lock_guard<std::mutex> lock(connection_);
                more = reader_->next(batch);
            }
            {
                const std::lock_guard<std::mutex> lock(queue_);
                if (more) {
                    ready_.push_back(std::move(batch));
                } else {
                    finished_ = true;
                }
            }
            changed_.notify_all();
            if (!more) return;
        }
    } catch (...) {
        {
            const std::lock_guard<std::mutex> lock(queue_);
            failure_ = std::current_exception();
            finished_ = true;
        }
        changed_.notify_all();
    }
}

bool SourceReadAhead::next(StoredSourceBatch& batch) {
    std::unique_lock<std::mutex> lock(queue_);
    changed_.wait(lock, [this] { return !ready_.empty() || finished_; });
    if (!ready_.empty()) {
        batch = std::move(ready_.front());
        ready_.pop_front();
        lock.unlock();
        changed_.notify_all();
        return true;
    }
    if (failure_) std::rethrow_exception(failure_);
    return false;
}

StoredSourceRow SourceReadAhead::rowAt(std::int64_t rowid) {
    const std::lock_guard<std::mutex> lock(connection_);
    return reader_->rowAt(rowid);
}

}  // namespace nurv
