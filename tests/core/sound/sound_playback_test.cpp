/*
 * Wave files built byte by byte here feed the parser, and a player wired to a recording device and
 * a fake clock is then checked for what it queues, plays and releases. The player tests call
 * prepareTickSound before playTickSound: preparing parses the asset and opens the device, and when
 * either fails the ticks go to a file copy on disk. Player time moves only when a test advances
 * the clock, so release and repeat delays can be pinned to the millisecond. The last tests cover
 * the notification request through a scripted window channel and the tick asset read from the
 * assets folder.
 */
#include "core/base/errors.h"
#include "core/files/pcm_wave.h"
#include "core/platform/recording_tick_sound_device.h"
#include "core/sound/notification_sound.h"
#include "core/sound/wave_out_sound_player.h"

#include "app_window_channel.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTimer>

#include <fstream>

#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace nurv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Lowest byte first, as RIFF numbers are stored: le(5000, 4) gives the bytes 88 13 00 00 in hex.
// Bits above the width are dropped.
std::string le(std::uint32_t value, int width) {
    std::string out;
    for (int i = 0; i < width; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

// The size field counts the data without the pad byte. "abc" is written with size 3 but takes four
// bytes after the header, so the next chunk starts at an even offset.
std::string chunk(const std::string& id, const std::string& data, bool pad = true) {
    std::string out = id + le(static_cast<std::uint32_t>(data.size()), 4) + data;
    if (pad && data.size() % 2 == 1) out.push_back('\0');
    return out;
}

// Samples are fixed at 16 bits and the other fields follow from that. The defaults give align 2
// and 8000 * 2 = 16000 bytes per second; two channels at 44100 give align 4 and 176400.
std::string fmtChunk(std::uint32_t tag = 1, std::uint32_t channels = 1, std::uint32_t rate = 8000) {
    const std::uint32_t bits = 16;
    const std::uint32_t align = channels * bits / 8;
    return chunk("fmt ", le(tag, 2) + le(channels, 2) + le(rate, 4) + le(rate * align, 4) + le(align, 2) + le(bits, 2));
}

// The RIFF size covers everything after itself, so the four bytes of "WAVE" are added to the
// chunks.
std::string riff(const std::string& chunks) {
    return "RIFF" + le(static_cast<std::uint32_t>(chunks.size() + 4), 4) + "WAVE" + chunks;
}

// 1600 sample bytes at 16000 bytes per second: a tick of 100 ms.
std::string tickWave() { return riff(fmtChunk() + chunk("data", std::string(1600, '\x10'))); }

// Only FormatError is turned into text. Any other exception leaves the helper and fails the
// calling test, and a parse that succeeds returns a marker that matches none of the expected
// messages.
std::string parseError(const std::string& bytes) {
    try {
        parsePcmWave(bytes);
    } catch (const FormatError& error) {
        return error.what();
    }
    return "<none>";
}

TEST(PcmWaveTest, ReadsTheFormatAndTheSamples) {
    const PcmWave wave = parsePcmWave(riff(fmtChunk(1, 2, 44100) + chunk("data", "abcd")));
    EXPECT_EQ(wave.samples, "abcd");
    EXPECT_EQ(wave.channels, 2u);
    EXPECT_EQ(wave.sampleRate, 44100u);
    EXPECT_EQ(wave.byteRate, 176400u);
    EXPECT_EQ(wave.blockAlign, 4u);
    EXPECT_EQ(wave.bitsPerSample, 16u);
    // 1600 bytes at 16000 bytes per second last 0.1 s, which is 100000 microseconds.
    EXPECT_EQ(parsePcmWave(tickWave()).durationMicros(), 100000u);
}

TEST(PcmWaveTest, ChunkOrderPaddingAndReplacement) {
    const std::string samples(40, 's');
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"data before fmt", riff(chunk("data", samples) + fmtChunk())},
        {"odd chunk with pad byte", riff(fmtChunk() + chunk("LIST", "abc") + chunk("data", samples))},
        {"later chunks replace earlier",
         riff(chunk("data", "old") + fmtChunk(1, 2) + chunk("data", samples) + fmtChunk())},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const PcmWave wave = parsePcmWave(bytes);
        EXPECT_EQ(wave.samples, samples);
        // In the replacement case the first fmt chunk says two channels and the last says one, so
        // 1 here proves that the later chunk won.
        EXPECT_EQ(wave.channels, 1u);
    }
}

TEST(PcmWaveTest, BrokenFilesGiveTheirMessages) {
    // The smallest header layout takes 12 bytes for RIFF, 24 for fmt and 8 for the data header, 44
    // in all. Cutting the file at 43 therefore leaves even that incomplete.
    const std::string full = tickWave();
    // Written without chunk(), which would record the true size: the data header promises 5000
    // bytes while 100 follow.
    std::string overlong = riff(fmtChunk() + "data" + le(5000, 4) + std::string(100, 'x'));
    // The order is container faults, a format tag other than 1, then incomplete contents: data
    // running past the end, no data chunk, no fmt chunk, and a fmt chunk of 4 bytes where
    // fmtChunk() writes 16.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {full.substr(0, 43), "Unsupported tick wave file"},
        {"RIFX" + full.substr(4), "Unsupported tick wave file"},
        {full.substr(0, 8) + "WAVX" + full.substr(12), "Unsupported tick wave file"},
        {riff(fmtChunk(3) + chunk("data", std::string(40, 'f'))), "Only PCM tick waves are supported"},
        {overlong, "Incomplete tick wave file"},
        {riff(fmtChunk() + chunk("junk", std::string(40, 'j'))), "Incomplete tick wave file"},
        {riff(chunk("data", std::string(40, 'd')) + chunk("LIST", std::string(8, 'l'))), "Incomplete tick wave file"},
        {riff(chunk("fmt ", le(1, 2) + le(1, 2)) + chunk("data", std::string(40, 'd'))), "Incomplete tick wave file"},
    };
    for (const auto& [bytes, message] : cases) EXPECT_EQ(parseError(bytes), message) << message;
}

// The device and clock belong to the fixture and the player is a local of the test body, so both
// outlive it. Tests steer the device through its flags and read its records afterwards.
class WaveOutSoundPlayerTest : public testing::TempDirTest {
protected:
    // The asset is captured by value, so a test can hand in a broken one without keeping it alive.
    std::unique_ptr<WaveOutSoundPlayer> player(std::string asset = tickWave()) {
        return std::make_unique<WaveOutSoundPlayer>(
            device_, clock_, [asset] { return asset; }, [this] { return tempDir(); });
    }
    fs::path tickFile() const { return tempDir() / "KaristoNext" / "wheel_tick.wav"; }

    std::shared_ptr<RecordingTickSoundDevice> device_ = std::make_shared<RecordingTickSoundDevice>();
    testing::FakeClock clock_;
};

TEST_F(WaveOutSoundPlayerTest, CountsAreLimitedAndTheQueueHoldsAtMostThirtyTwo) {
    auto p = player();
    p->prepareTickSound();
    EXPECT_FALSE(p->waveOutUnusable());
    EXPECT_EQ(device_->openCalls, 1);

    // Zero and negative counts queue nothing and are no error.
    p->playTickSound(0);
    p->playTickSound(-3);
    EXPECT_TRUE(device_->queued.empty());
    p->playTickSound();
    EXPECT_EQ(device_->queued.size(), 1u);
    // One call adds at most 24 ticks, so 40 is cut and 1 + 24 = 25 are queued. The clock stands
    // still during this test, so no buffer is released in between.
    p->playTickSound(40);
    EXPECT_EQ(device_->queued.size(), 25u);
    p->playTickSound(24);  // only 7 more fit
    EXPECT_EQ(device_->queued.size(), 32u);
    EXPECT_EQ(p->queuedBuffers(), 32);
    // The device gets the sample bytes alone, without the RIFF header.
    EXPECT_EQ(device_->queued[0], std::string(1600, '\x10'));
    EXPECT_EQ(device_->openCalls, 1);
    EXPECT_TRUE(device_->playedFiles.empty());
}

TEST_F(WaveOutSoundPlayerTest, BuffersAreReleasedAfterTheTicksQueuedBeforeThem) {
    auto p = player();
    p->prepareTickSound();
    p->playTickSound(3);  // released after 150, 250 and 350 ms
    // A tick lasts 100 ms and a release comes 50 ms after the expected end, so the first is due at
    // 150 ms. One millisecond earlier nothing may have been released.
    clock_.advance(149ms);
    EXPECT_TRUE(device_->releaseCalls.empty());
    clock_.advance(1ms);
    EXPECT_EQ(device_->releaseCalls, (std::vector<TickBufferId>{1}));
    EXPECT_EQ(p->queuedBuffers(), 2);
    clock_.advance(200ms);
    // 350 ms have passed by now, which covers the ticks due at 250 and 350 ms. Identifiers start
    // at 1 and follow the queue order.
    EXPECT_EQ(device_->releaseCalls, (std::vector<TickBufferId>{1, 2, 3}));
    EXPECT_EQ(p->queuedBuffers(), 0);
    EXPECT_TRUE(device_->held.empty());
}

TEST_F(WaveOutSoundPlayerTest, ABusyBufferIsRetriedAndNeverTakenFromTheDevice) {
    auto p = player();
    p->prepareTickSound();
    device_->busyReleases = 2;
    p->playTickSound();
    // Two busy answers cost two retries 12 ms apart: tries at 150, 162 and 174 ms, the third one
    // succeeding.
    clock_.advance(150ms + 2 * 12ms);
    EXPECT_EQ(device_->releaseCalls.size(), 3u);
    EXPECT_EQ(p->queuedBuffers(), 0);

    // More busy answers than the player has tries. The last try falls at 150 + 20 * 12 = 390 ms,
    // so ten seconds are enough to show that it stops.
    device_->busyReleases = 1000;
    p->playTickSound();
    clock_.advance(10s);
    EXPECT_EQ(device_->releaseCalls.size(), 3u + 21u);  // the first try and 20 more
    // After giving up, the buffer stays with the device and still counts as queued, because the
    // device may yet be reading it.
    EXPECT_EQ(device_->held.size(), 1u);
    EXPECT_EQ(p->queuedBuffers(), 1);
}

TEST_F(WaveOutSoundPlayerTest, WithoutADeviceTicksPlayTheFileCopy) {
    device_->openSucceeds = false;
    auto p = player();
    p->prepareTickSound();
    EXPECT_TRUE(p->waveOutUnusable());
    EXPECT_FALSE(p->playSoundUnusable());
    std::ifstream stream(tickFile(), std::ios::binary);
    // The copy is the whole wave file with its header, unlike the bare samples queued on the
    // device.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>()), tickWave());

    p->playTickSound(3);
    EXPECT_EQ(device_->playedFiles.size(), 1u);
    // The first tick plays at once and the next one 8 ms later, so at 7 ms the count has not
    // moved.
    clock_.advance(7ms);
    EXPECT_EQ(device_->playedFiles.size(), 1u);
    clock_.advance(1ms);
    EXPECT_EQ(device_->playedFiles.size(), 2u);
    // A newer request takes over: the older one's last tick never plays.
    p->playTickSound(2);
    EXPECT_EQ(device_->playedFiles.size(), 3u);
    clock_.advance(1s);
    // The newer request plays one tick at once and one later, 2 + 2 = 4. A fifth entry would be
    // the third tick of the older request.
    EXPECT_EQ(device_->playedFiles.size(), 4u);
    EXPECT_EQ(p->playSoundGeneration(), 2);
    EXPECT_EQ(device_->playedFiles[0], tickFile());
    // A failed open is not tried again by later ticks.
    EXPECT_EQ(device_->openCalls, 1);
}

TEST_F(WaveOutSoundPlayerTest, AnUnparsableAssetFallsBackToTheFile) {
    auto p = player(tickWave().substr(0, 43));
    p->prepareTickSound();
    EXPECT_EQ(p->loadError(), "Unsupported tick wave file");
    EXPECT_TRUE(p->waveOutUnusable());
    // Parsing comes before opening, so an asset that cannot be parsed leaves the device untouched.
    EXPECT_EQ(device_->openCalls, 0);
    p->playTickSound(1);
    EXPECT_EQ(device_->playedFiles.size(), 1u);
}

TEST_F(WaveOutSoundPlayerTest, AFailedQueueingSwitchesToTheFallbackForTheWholeCount) {
    auto p = player();
    p->prepareTickSound();
    device_->queueSucceeds = false;
    // Queueing fails during this call, and the fallback still plays both requested ticks, the
    // second once the clock moves.
    p->playTickSound(2);
    EXPECT_TRUE(p->waveOutUnusable());
    clock_.advance(1s);
    EXPECT_EQ(device_->playedFiles.size(), 2u);
}

TEST_F(WaveOutSoundPlayerTest, AFailingFallbackTurnsSilentForGood) {
    device_->openSucceeds = false;
    device_->playFileSucceeds = false;
    auto p = player();
    p->prepareTickSound();
    p->playTickSound(3);
    EXPECT_TRUE(p->playSoundUnusable());
    // The file road would work again from here on, but the failure is remembered, so the second
    // request plays nothing either.
    device_->playFileSucceeds = true;
    p->playTickSound(3);
    clock_.advance(1s);
    EXPECT_TRUE(device_->playedFiles.empty());
}

TEST_F(WaveOutSoundPlayerTest, AnExistingCopyOfTheSameLengthIsKept) {
    fs::create_directories(tickFile().parent_path());
    const std::string sameLength(tickWave().size(), 'x');
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // next line looks at the file's length.
    std::ofstream(tickFile(), std::ios::binary) << sameLength;
    EXPECT_EQ(ensureTickSoundFile(tempDir(), tickWave()), tickFile());
    std::ifstream kept(tickFile(), std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), sameLength);

    // Five bytes against the asset's 1644: the length differs, so the copy is rewritten. Length is
    // what decides, since the other contents above were kept.
    std::ofstream(tickFile(), std::ios::binary) << "short";
    ensureTickSoundFile(tempDir(), tickWave());
    std::ifstream replaced(tickFile(), std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(replaced)), std::istreambuf_iterator<char>()), tickWave());
}

class ScriptedChannel : public AppWindowChannel {
public:
    std::vector<std::pair<std::string, std::string>> calls;
    bool fail = false;
    // The call is recorded at once, but the answer arrives through a zero timer, so it needs a
    // running event loop. The result is captured by value because the local is gone by then.
    void invokeMethod(const std::string& method, const std::string& argumentJson, ResultCallback onResult) override {
        calls.emplace_back(method, argumentJson);
        AppWindowCallResult result;
        result.ok = !fail;
        if (fail) result.errorCode = "notImplemented";
        QTimer::singleShot(0, [onResult, result] { onResult(result); });
    }
    QWidget* contentHost() override { return nullptr; }
    void setMethodCallHandler(MethodCallHandler) override {}
};

TEST(NotificationSoundTest, AsksTheHostAndIgnoresItsFailures) {
    ScriptedChannel channel;
    testing::runTask(requestNotificationSound(&channel));
    channel.fail = true;
    testing::runTask(requestNotificationSound(&channel));
    testing::runTask(requestNotificationSound(nullptr));
    // Two calls for three requests: the null channel is accepted and nothing is sent.
    ASSERT_EQ(channel.calls.size(), 2u);
    EXPECT_EQ(channel.calls[0], (std::pair<std::string, std::string>{"playNotificationSound", "null"}));
}

// The tick built into the application module: a short PCM click that the
// player queues as it is.
TEST(TickAssetTest, TheShippedTickIsAShortPcmClickThePlayerQueues) {
    const QString assets = QCoreApplication::applicationDirPath() + QStringLiteral("/" NURV_ASSETS_DIR_FROM_TEST);
    std::ifstream file((assets + QStringLiteral("/wheel_tick.wav")).toStdString(), std::ios::binary);
    // Stops here when the asset is missing, so that is not reported as a parse error.
    ASSERT_TRUE(file.good());
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const PcmWave wave = parsePcmWave(bytes);
    EXPECT_EQ(wave.channels, 1u);
    EXPECT_EQ(wave.bitsPerSample, 16u);
    EXPECT_GT(wave.durationMicros(), 5000u);
    EXPECT_LT(wave.durationMicros(), 50000u);

    auto device = std::make_shared<RecordingTickSoundDevice>();
    testing::FakeClock clock;
    WaveOutSoundPlayer player(
        device, clock, [bytes] { return bytes; }, [] { return fs::path("/nonexistent"); });
    player.prepareTickSound();
    player.playTickSound();
    // The load error is printed on failure, since a parse problem also marks the device road
    // unusable.
    EXPECT_FALSE(player.waveOutUnusable()) << player.loadError();
    ASSERT_EQ(device->queued.size(), 1u);
    EXPECT_EQ(device->queued.front(), wave.samples);
}

}  // namespace
}  // namespace nurv
