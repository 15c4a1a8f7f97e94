/*
 * Hands queued samples to a reader in order and keeps each buffer until release takes it back.
 * enqueue adds at the end, readData moves the read positions forward, and release goes by those
 * positions.
 */
#include "core/platform/tick_buffer_queue.h"

#include <algorithm>
#include <cstring>

namespace nurv {

TickBufferQueue::TickBufferQueue(QObject* parent) : QIODevice(parent) {}

TickBufferId TickBufferQueue::enqueue(std::string samples) {
    buffers_.push_back(Buffer{++lastId_, std::move(samples), 0});
    emit readyRead();
    return lastId_;
}

bool TickBufferQueue::release(TickBufferId id) {
    const auto it = std::find_if(buffers_.begin(), buffers_.end(), [id](const Buffer& b) { return b.id == id; });
    if (it == buffers_.end()) return true;
    if (it->read < it->samples.size()) return false;
    buffers_.erase(it);
    return true;
}

qint64 TickBufferQueue::pendingBytes() const {
    qint64 pending = 0;
    for (const Buffer& buffer : buffers_) pending += static_cast<qint64>(buffer.samples.size() - buffer.read);
    return pending;
}

qint64 TickBufferQueue::bytesAvailable() const { return pendingBytes() + QIODevice::bytesAvailable(); }

// With buffers of 4 and 6 unread bytes and a maxSize of 7, the first gives 4 and the second 3,
// which leaves 3 pending.
qint64 TickBufferQueue::readData(char* data, qint64 maxSize) {
    qint64 copied = 0;
    for (Buffer& buffer : buffers_) {
        if (copied == maxSize) break;
        const std::size_t left = buffer.samples.size() - buffer.read;
        // Buffers read to their end stay queued until released, so they are stepped over.
        if (left == 0) continue;
        const auto count = static_cast<std::size_t>(std::min<qint64>(maxSize - copied, static_cast<qint64>(left)));
        std::memcpy(data + copied, buffer.samples.data() + buffer.read, count);
        buffer.read += count;
        copied += static_cast<qint64>(count);
    }
    // Zero from an empty queue means no data for now; -1 would signal an error.
    return copied;
}

}  // namespace nurv
