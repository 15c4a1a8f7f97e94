#pragma once
// The queue of tick buffers that the audio sink pulls its samples from: each
// queued buffer is read in turn, and a buffer can be taken back once every
// byte of it has been read. Open it unbuffered, so that a byte counts as
// read only once the sink has taken it.

#include "core/platform/tick_sound_device.h"

#include <QIODevice>

#include <deque>
#include <string>

namespace nurv {

class TickBufferQueue final : public QIODevice {
    Q_OBJECT
public:
    explicit TickBufferQueue(QObject* parent = nullptr);

    TickBufferId enqueue(std::string samples);
    // True once the buffer has been read to its end (or was never queued);
    // the buffer is then forgotten.
    bool release(TickBufferId id);
    // Bytes queued and not read yet.
    qint64 pendingBytes() const;

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    struct Buffer {
        TickBufferId id = 0;
        std::string samples;
        std::size_t read = 0;
    };
    std::deque<Buffer> buffers_;
    TickBufferId lastId_ = 0;
};

}  // namespace nurv
