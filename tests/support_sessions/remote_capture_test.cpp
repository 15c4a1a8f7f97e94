// Capturing the application's window under its temporary title, the
// primary screen, and the capture probe, over a recording window channel
// and recorded capture sources.
#include "support/async_test.h"
#include "support/capture/desktop_capture_probe.h"
#include "support/capture/qt_screen_capture_sources.h"
#include "support/capture/window_identity_calls.h"
#include "support/fake_clock.h"
#include "support/recording_window_channel.h"
#include "support/settle_task.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace nurv {
namespace {

using testing::RecordingWindowChannel;

constexpr const char* kCaptureWindowTitle = "NURV Демо";
constexpr const char* kNonce = "AbCdEfGhIjKlMnOpQrStUvWx";

class RecordedStream final : public RemoteMediaStream {
public:
    RecordedStream(int video, int audio) : video_(video), audio_(audio) {}
    std::string streamId() const override { return "stream"; }
    int audioTrackCount() const override { return audio_; }
    std::vector<std::string> videoTrackIds() const override { return std::vector<std::string>(video_, "video"); }
    void stopTracks() override {
        ++stops;
        if (stopFails) throw std::runtime_error("track already gone");
    }
    int stops = 0;
    bool stopFails = false;

private:
    int video_;
    int audio_;
};

class RecordedSources final : public DisplayMediaSources {
public:
    std::vector<CaptureSource> windows;
    std::vector<CaptureSource> screens;
    std::vector<Json> requests;
    std::shared_ptr<RecordedStream> stream = std::make_shared<RecordedStream>(1, 0);
    bool listingFails = false;

    QCoro::Task<std::vector<CaptureSource>> listCaptureSources(CaptureSourceType type) override {
        if (listingFails) throw std::runtime_error("the capturer is gone");
        std::vector<CaptureSource> listed = type == CaptureSourceType::window ? windows : screens;
        co_return listed;
    }
    QCoro::Task<std::shared_ptr<RemoteMediaStream>> getDisplayMedia(Json constraints) override {
        requests.push_back(constraints);
        std::shared_ptr<RemoteMediaStream> opened = stream;
        co_return opened;
    }
};

AppWindowCallResult identityReply(std::string title, std::int64_t width = 1280, std::int64_t height = 720,
                                  std::int64_t hwnd = 100) {
    Json identity{{"hwnd", hwnd}, {"pid", 4242}, {"title", title}, {"clientWidth", width}, {"clientHeight", height}};
    return {true, identity.dump(), "", ""};
}

struct RemoteCaptureTest : ::testing::Test {
    RecordingWindowChannel channel;
    RecordedSources sources;

    void SetUp() override {
        channel.replies["getWindowIdentity"] = identityReply(kCaptureWindowTitle);
        channel.replies["setTemporaryCaptureTitle"] = identityReply(std::string("karisto_vantle::") + kNonce);
        channel.replies["restoreTitle"] = identityReply(kCaptureWindowTitle);
        sources.windows = {{"window:7:0", std::string("karisto_vantle::") + kNonce, CaptureSourceType::window},
                           {"window:8:0", kCaptureWindowTitle, CaptureSourceType::window}};
        sources.screens = {{"screen:1:0", "HDMI-1", CaptureSourceType::screen},
                           {"screen:0:0", "eDP-1", CaptureSourceType::screen}};
    }

    CaptureDevices devices() {
        CaptureDevices d;
        d.channel = &channel;
        d.media = &sources;
        d.displayExtent = [] { return std::optional<ScreenExtent>(ScreenExtent{1920, 1080}); };
        d.expectedTitle = kCaptureWindowTitle;
        return d;
    }

    // The capture's failure text, or "" when it succeeded.
    std::string appFailure() {
        try {
            testing::runTask(captureAppWindowStream(devices(), kNonce));
            return "";
        } catch (const std::exception& error) {
            return error.what();
        }
    }

    std::vector<std::string> methods() const {
        std::vector<std::string> names;
        for (const auto& call : channel.calls) names.push_back(call.first);
        return names;
    }
};

TEST_F(RemoteCaptureTest, TheWindowIsCapturedUnderItsTemporaryTitleWhichIsThenRestored) {
    const RemoteCapture capture = testing::runTask(captureAppWindowStream(devices(), kNonce));
    EXPECT_EQ(methods(), (std::vector<std::string>{"getWindowIdentity", "setTemporaryCaptureTitle", "restoreTitle"}));
    EXPECT_EQ(channel.calls[1].second, std::string(R"({"nonce":")") + kNonce + "\"}");
    ASSERT_EQ(sources.requests.size(), 1u);
    EXPECT_EQ(sources.requests[0].dump(),
              R"({"audio":false,"video":{"deviceId":{"exact":"window:7:0"},"width":{"exact":1280},)"
              R"("height":{"exact":720},"mandatory":{"frameRate":60.0,"minWidth":1280,"maxWidth":1280,)"
              R"("minHeight":720,"maxHeight":720}}})");
    EXPECT_EQ(capture.identity, (WindowIdentity{100, 4242, kCaptureWindowTitle, 1280, 720}));
    EXPECT_EQ(capture.videoTracks, 1);
    EXPECT_EQ(capture.audioTracks, 0);
    EXPECT_EQ(capture.stream, sources.stream);
    EXPECT_EQ(sources.stream->stops, 0);
}

TEST_F(RemoteCaptureTest, RefusalsOfTheWindowCaptureRestoreTheTitleAndStopTheStream) {
    struct Case {
        const char* name;
        std::function<void(RemoteCaptureTest&)> change;
        std::string failure;
        std::vector<std::string> calls;
        int stops;
    };
    const std::vector<std::string> untouched = {"getWindowIdentity"};
    const std::vector<std::string> restored = {"getWindowIdentity", "setTemporaryCaptureTitle", "restoreTitle"};
    const std::vector<Case> cases = {
        {"another title",
         [](RemoteCaptureTest& t) { t.channel.replies["getWindowIdentity"] = identityReply("Блокнот"); },
         "the application window identity is not capturable", untouched, 0},
        {"minimised to 0 x 0",
         [](RemoteCaptureTest& t) {
             t.channel.replies["getWindowIdentity"] = identityReply(kCaptureWindowTitle, 0, 0);
         },
         "the application window identity is not capturable", untouched, 0},
        {"wider than 32767",
         [](RemoteCaptureTest& t) {
             t.channel.replies["getWindowIdentity"] = identityReply(kCaptureWindowTitle, 32768, 10);
         },
         "the application window identity is not capturable", untouched, 0},
        {"title refused by the host",
         [](RemoteCaptureTest& t) {
             t.channel.replies["setTemporaryCaptureTitle"] =
                 RecordingWindowChannel::refusal("window_identity_mismatch", "Another capture title is active.");
         },
         "window_identity_mismatch: Another capture title is active.", restored, 0},
        {"title that did not take",
         [](RemoteCaptureTest& t) {
             t.channel.replies["setTemporaryCaptureTitle"] = identityReply(kCaptureWindowTitle);
         },
         std::string("window_identity_mismatch: Expected temporary capture title karisto_vantle::") + kNonce + ".",
         restored, 0},
        {"another window under the title",
         [](RemoteCaptureTest& t) {
             t.channel.replies["setTemporaryCaptureTitle"] =
                 identityReply(std::string("karisto_vantle::") + kNonce, 1280, 720, 555);
         },
         "the application window changed while selecting capture", restored, 0},
        {"no source with the title", [](RemoteCaptureTest& t) { t.sources.windows.erase(t.sources.windows.begin()); },
         "the application window capture source is not uniquely identifiable", restored, 0},
        {"two sources with the title",
         [](RemoteCaptureTest& t) { t.sources.windows.push_back(t.sources.windows.front()); },
         "the application window capture source is not uniquely identifiable", restored, 0},
        {"a screen named like the window",
         [](RemoteCaptureTest& t) { t.sources.windows.front().type = CaptureSourceType::screen; },
         "the application window capture source is not uniquely identifiable", restored, 0},
        {"listing fails", [](RemoteCaptureTest& t) { t.sources.listingFails = true; }, "the capturer is gone", restored,
         0},
        {"stream with audio", [](RemoteCaptureTest& t) { t.sources.stream = std::make_shared<RecordedStream>(1, 1); },
         "window capture must contain one video track and no audio", restored, 1},
        {"stream without video",
         [](RemoteCaptureTest& t) { t.sources.stream = std::make_shared<RecordedStream>(0, 0); },
         "window capture must contain one video track and no audio", restored, 1},
        {"restored title differs",
         [](RemoteCaptureTest& t) { t.channel.replies["restoreTitle"] = identityReply("NURV"); },
         "the application title could not be safely restored", restored, 1},
        {"restored size differs",
         [](RemoteCaptureTest& t) {
             t.channel.replies["restoreTitle"] = identityReply(kCaptureWindowTitle, 1280, 700);
         },
         "the application title could not be safely restored", restored, 1},
        {"restore refused while a failure is held",
         [](RemoteCaptureTest& t) {
             t.sources.stream = std::make_shared<RecordedStream>(2, 0);
             t.channel.replies["restoreTitle"] =
                 RecordingWindowChannel::refusal("window_unavailable", "The main window is unavailable.");
         },
         "window_unavailable: The main window is unavailable.", restored, 1},
    };
    for (const Case& c : cases) {
        channel.calls.clear();
        SetUp();
        sources.listingFails = false;
        sources.stream = std::make_shared<RecordedStream>(1, 0);
        c.change(*this);
        EXPECT_EQ(appFailure(), c.failure) << c.name;
        EXPECT_EQ(methods(), c.calls) << c.name;
        EXPECT_EQ(sources.stream->stops, c.stops) << c.name;
    }
}

TEST_F(RemoteCaptureTest, IdentityRepliesAndNoncesAreCheckedBeforeUse) {
    struct Case {
        const char* reply;
        const char* message;
    };
    for (const Case& c : {Case{R"([1,2])", "The app-window channel returned a non-map identity."},
                          Case{"null", "The app-window channel returned a non-map identity."},
                          Case{R"({"hwnd":0,"pid":1,"title":"t","clientWidth":1,"clientHeight":1})",
                               "The app-window channel returned an invalid identity."},
                          Case{R"({"hwnd":1,"pid":1,"title":"t","clientWidth":"1280","clientHeight":1})",
                               "The app-window channel returned an invalid identity."},
                          Case{R"({"hwnd":1,"pid":-4,"title":"t","clientWidth":1,"clientHeight":1})",
                               "The app-window channel returned an invalid identity."},
                          Case{R"({"hwnd":1.5,"pid":1,"title":"t","clientWidth":1,"clientHeight":1})",
                               "The app-window channel returned an invalid identity."},
                          Case{R"({"hwnd":1,"pid":1,"title":7,"clientWidth":1,"clientHeight":1})",
                               "The app-window channel returned an invalid identity."},
                          Case{R"({"hwnd":1,"pid":1,"title":"t","clientWidth":1})",
                               "The app-window channel returned an invalid identity."}}) {
        try {
            parseWindowIdentity(Json::parse(c.reply));
            ADD_FAILURE() << c.reply;
        } catch (const AppWindowChannelError& error) {
            EXPECT_EQ(error.code(), "invalid_window_identity") << c.reply;
            EXPECT_EQ(error.message(), c.message) << c.reply;
        }
    }
    // Other keys are ignored; 0 x 0 is a valid reading.
    EXPECT_EQ(parseWindowIdentity(
                  Json::parse(R"({"hwnd":9,"pid":8,"title":"","clientWidth":0,"clientHeight":0,"extra":true})")),
              (WindowIdentity{9, 8, "", 0, 0}));

    for (const std::string& nonce : {std::string(65, 'a'), std::string("abc.def"), std::string()}) {
        try {
            testing::runTask(setCaptureTitle(&channel, nonce));
            ADD_FAILURE() << nonce;
        } catch (const WindowCallArgumentError& error) {
            EXPECT_EQ(error.name(), "nonce");
            EXPECT_EQ(error.message(), "Must match [A-Za-z0-9_-]{1,64}.");
        }
    }
    EXPECT_TRUE(channel.calls.empty());
    EXPECT_TRUE(isCaptureNonce(std::string(64, 'Z')));
    EXPECT_TRUE(isCaptureNonce("capture_probe"));
}

TEST_F(RemoteCaptureTest, TheDesktopCaptureTakesThePrimaryScreenOrElseTheFirst) {
    const RemoteCapture capture = testing::runTask(capturePrimaryDesktopStream(devices(), kNonce));
    ASSERT_EQ(sources.requests.size(), 1u);
    EXPECT_EQ(sources.requests[0].dump(), R"({"audio":false,"video":{"deviceId":{"exact":"screen:0:0"}}})");
    EXPECT_EQ(capture.identity, (WindowIdentity{100, 4242, "NURV remote desktop", 1920, 1080}));
    EXPECT_EQ(capture.clientWidth, 1920);
    EXPECT_EQ(methods(), std::vector<std::string>{"getWindowIdentity"});

    sources.requests.clear();
    sources.screens = {{"window:1:0", "Окно", CaptureSourceType::window},
                       {"screen:3:0", "DP-3", CaptureSourceType::screen},
                       {"screen:2:0", "DP-2", CaptureSourceType::screen}};
    testing::runTask(capturePrimaryDesktopStream(devices(), kNonce));
    EXPECT_EQ(sources.requests[0]["video"]["deviceId"]["exact"], "screen:3:0");
}

TEST_F(RemoteCaptureTest, RefusalsOfTheDesktopCaptureStopTheStream) {
    const auto failureOf = [this](CaptureDevices d) -> std::string {
        try {
            testing::runTask(capturePrimaryDesktopStream(std::move(d), kNonce));
            return "";
        } catch (const std::exception& error) {
            return error.what();
        }
    };
    CaptureDevices noExtent = devices();
    noExtent.displayExtent = [] { return std::optional<ScreenExtent>(); };
    EXPECT_EQ(failureOf(noExtent), "the primary Windows desktop is not capturable");
    CaptureDevices tooWide = devices();
    tooWide.displayExtent = [] { return std::optional<ScreenExtent>(ScreenExtent{32768, 100}); };
    EXPECT_EQ(failureOf(tooWide), "the primary Windows desktop is not capturable");

    sources.screens = {{"window:1:0", "Окно", CaptureSourceType::window}};
    EXPECT_EQ(failureOf(devices()), "Windows returned no desktop capture source");
    EXPECT_TRUE(sources.requests.empty());

    SetUp();
    sources.stream = std::make_shared<RecordedStream>(1, 1);
    sources.stream->stopFails = true;
    EXPECT_EQ(failureOf(devices()), "desktop capture must contain one video track and no audio");
    EXPECT_EQ(sources.stream->stops, 1);

    sources.stream = std::make_shared<RecordedStream>(1, 0);
    channel.replies["getWindowIdentity"] = identityReply(kCaptureWindowTitle, 1280, 720, 0);
    EXPECT_EQ(failureOf(devices()), "invalid_window_identity: The app-window channel returned an invalid identity.");
    EXPECT_EQ(sources.stream->stops, 1);
}

TEST_F(RemoteCaptureTest, TheProbeHoldsTheStreamForAMomentAndReportsThroughItsExitCode) {
    testing::FakeClock clock;
    std::vector<std::string> written;
    const auto writer = [&written](const std::string& text) { written.push_back(text); };

    testing::StartedTask<int> probe(runDesktopCaptureProbe(devices(), &clock, writer));
    // The stream is open and the hold has begun.
    ASSERT_TRUE(testing::spinUntil([&] { return clock.pendingCalls() == 1; }));
    EXPECT_EQ(sources.requests.size(), 1u);
    clock.advance(std::chrono::milliseconds(1199));
    for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
    EXPECT_FALSE(probe.done());
    EXPECT_EQ(sources.stream->stops, 0);
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(testing::spinUntil([&] { return probe.done(); }));
    EXPECT_EQ(probe.result(), 0);
    EXPECT_EQ(sources.stream->stops, 1);
    EXPECT_TRUE(written.empty());

    CaptureDevices noExtent = devices();
    noExtent.displayExtent = [] { return std::optional<ScreenExtent>(); };
    EXPECT_EQ(testing::settleOnClock(clock, runDesktopCaptureProbe(noExtent, &clock, writer)), 2);
    EXPECT_EQ(written, std::vector<std::string>{"NURV_REMOTE_DESKTOP_CAPTURE_PROBE_FAILED: RemoteProtocolError: the "
                                                "primary Windows desktop is not capturable\n"});
}

// The stack as the host installs it: it opens the desktop capture a session
// sends and counts the openings.
class DesktopCaptureStack final : public RemotePeerConnectionFactory {
public:
    std::shared_ptr<RemotePeerConnection> createPeerConnection(const std::string&) override { return nullptr; }
    std::shared_ptr<RemoteStreamRenderer> createRemoteVideoRenderer() override { return nullptr; }
    std::shared_ptr<RemoteMediaStream> openDesktopCaptureStream() override {
        ++desktopOpens;
        return desktop;
    }
    std::shared_ptr<RemoteFrameStream> openFrameCaptureStream() override { return nullptr; }

    std::shared_ptr<RecordedStream> desktop = std::make_shared<RecordedStream>(1, 0);
    int desktopOpens = 0;
};

// The probe opens the desktop the way a session's capture does: through the
// installed stack, and without one it fails instead of passing on a grab
// the session would never make.
TEST_F(RemoteCaptureTest, TheProbeOpensTheDesktopThroughTheStackTheSessionUses) {
    testing::FakeClock clock;
    std::vector<std::string> written;
    const auto writer = [&written](const std::string& text) { written.push_back(text); };
    const auto probe = [&] {
        return testing::StartedTask<int>(runSessionDesktopCaptureProbe(&channel, &clock, writer, [] {
            return std::optional<ScreenExtent>(ScreenExtent{1920, 1080});
        }));
    };

    auto stack = std::make_shared<DesktopCaptureStack>();
    installRemoteWebRtcStack(stack);
    testing::StartedTask<int> opened = probe();
    ASSERT_TRUE(testing::spinUntil([&] { return clock.pendingCalls() == 1 || opened.done(); }));
    clock.advance(std::chrono::milliseconds(kCaptureProbeHoldMs));
    ASSERT_TRUE(testing::spinUntil([&] { return opened.done(); }));
    installRemoteWebRtcStack(nullptr);
    EXPECT_EQ(opened.result(), 0) << (written.empty() ? "" : written.front());
    EXPECT_EQ(stack->desktopOpens, 1);
    EXPECT_EQ(stack->desktop->stops, 1);

    written.clear();
    testing::StartedTask<int> none = probe();
    ASSERT_TRUE(testing::spinUntil([&] { return none.done(); }));
    EXPECT_EQ(none.result(), 2);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_NE(written.front().find("the WebRTC capture sources are not available"), std::string::npos)
        << written.front();
}

TEST_F(RemoteCaptureTest, TheIndicatorCarriesTheTrimmedControllerNameAndPassesRefusalsOn) {
    testing::runTask(showDesktopIndicator(&channel, "  Анна Петрова\t"));
    ASSERT_EQ(channel.calls.size(), 1u);
    EXPECT_EQ(channel.calls[0].second, R"({"controllerName":"Анна Петрова"})");
    channel.replies["showRemoteDesktopIndicator"] =
        RecordingWindowChannel::refusal("window_unavailable", "The indicator could not be shown.");
    EXPECT_THROW(testing::runTask(showDesktopIndicator(&channel, "Анна")), AppWindowChannelError);
}

}  // namespace
}  // namespace nurv
