#pragma once
// Items handed from one thread to another through a queue of at most a
// given number: the giver waits while it is full, the taker while it is
// empty. The giver ends it with finish() after its last item; either side
// may fail it (the failure is kept, what is queued dropped, and both sides
// see the failure); the taker may close it (what is queued is dropped and
// the giver's waiting give comes back false).

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>

namespace nurv {

template <typename T>
class BoundedHandOff {
public:
    explicit BoundedHandOff(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

    // Waits for room; false once closed (the item is dropped). Rethrows a
    // failure.
    bool give(T item) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return failure_ || closed_ || queue_.size() < capacity_; });
        if (failure_) std::rethrow_exception(failure_);
        if (closed_) return false;
        queue_.push_back(std::move(item));
        lock.unlock();
        changed_.notify_all();
        return true;
    }

    // Waits for an item; false once finished or closed with nothing queued.
    // Rethrows a failure once nothing is queued.
    bool take(T& item) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !queue_.empty() || finished_ || closed_ || failure_; });
        if (!queue_.empty()) {
            item = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            changed_.notify_all();
            return true;
        }
        if (failure_) std::rethrow_exception(failure_);
        return false;
    }

    // Takes an item when one is queued, without waiting.
    bool tryTake(T& item) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (queue_.empty()) return false;
        item = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        changed_.notify_all();
        return true;
    }

    // The giver's last item was given.
    void finish() {
        end([this] { finished_ = true; });
    }
    // Keeps the first failure and drops what is queued.
    void fail(std::exception_ptr failure) {
        end([this, &failure] {
            if (!failure_) failure_ = std::move(failure);
            queue_.clear();
        });
    }
    // The taker stops taking: what is queued is dropped.
    void close() {
        end([this] {
            closed_ = true;
            queue_.clear();
        });
    }

    std::exception_ptr failure() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return failure_;
    }

private:
    template <typename Change>
    void end(Change change) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            change();
        }
        changed_.notify_all();
    }

    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<T> queue_;
    bool finished_ = false;
    bool closed_ = false;
    std::exception_ptr failure_;
};

}  // namespace nurv
