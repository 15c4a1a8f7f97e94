/*
 * Checks the queue that hands sound buffers to an audio sink as one byte stream, and the device's
 * refusal of formats it can't play. A buffer may be released only after its last byte is read.
 */
#include "core/platform/tick_buffer_queue.h"
#include "core/platform/qt_audio_tick_sound_device.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

TEST(TickBufferQueueTest, BuffersAreReadInTurnAndReleasedOnlyWhenFullyRead) {
    TickBufferQueue queue;
    // Unbuffered matters: otherwise QIODevice reads ahead into its own buffer, and both buffers
    // would count as read after the first small read.
    ASSERT_TRUE(queue.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    const TickBufferId first = queue.enqueue("abcd");
    const TickBufferId second = queue.enqueue("efg");
    EXPECT_NE(first, second);
    EXPECT_EQ(queue.bytesAvailable(), 7);

    EXPECT_EQ(queue.read(3).toStdString(), "abc");
    EXPECT_FALSE(queue.release(first));  // the sink still reads it
    // One read crosses the border: "d" ends the first buffer, and "ef" leaves "g" in the second.
    EXPECT_EQ(queue.read(3).toStdString(), "def");
    EXPECT_TRUE(queue.release(first));
    EXPECT_FALSE(queue.release(second));
    EXPECT_EQ(queue.read(10).toStdString(), "g");
    EXPECT_TRUE(queue.release(second));
    EXPECT_TRUE(queue.release(second));  // already forgotten
    EXPECT_EQ(queue.bytesAvailable(), 0);
    EXPECT_EQ(queue.read(10).toStdString(), "");

    queue.enqueue("h");
    EXPECT_EQ(queue.read(10).toStdString(), "h");
}

TEST(QtAudioTickSoundDeviceTest, RefusesFormatsItCannotPlayWithoutTouchingTheOutput) {
    QtAudioTickSoundDevice device;
    PcmWave wave;
    wave.sampleRate = 44100;
    wave.channels = 1;
    wave.bitsPerSample = 24;
    EXPECT_FALSE(device.open(wave));
    // Now the depth is fine and only the channel count is wrong.
    wave.bitsPerSample = 16;
    wave.channels = 0;
    EXPECT_FALSE(device.open(wave));
    EXPECT_EQ(device.queueBuffer("ab"), std::nullopt);  // nothing is open
    EXPECT_TRUE(device.releaseBuffer(1));
}

}  // namespace
}  // namespace nurv
