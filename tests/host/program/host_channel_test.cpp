#include "channel_value.h"
#include "host_window_channel.h"

#include <gtest/gtest.h>
#include <QMainWindow>

#include <string>

namespace nurv::host {
namespace {

// A channel over a recording window, with launch at startup and the
// indicator played by the test.
struct ChannelRig {
    QMainWindow window;
    RecordingWindowSystem system;
    LaunchAtStartupRead stored{true, true};
    bool writeSucceeds = true;
    bool indicatorSucceeds = true;
    int indicatorShows = 0;
    int indicatorHides = 0;
    std::vector<bool> written;
    std::unique_ptr<HostWindowChannel> channel;

    ChannelRig() {
        HostChannelServices services;
        services.window = &system;
        services.readLaunchAtStartup = [this] { return stored; };
        services.writeLaunchAtStartup = [this](bool on) {
            written.push_back(on);
            return writeSucceeds;
        };
        services.configureLaunchAtStartup = [this] { return stored.ok && writeSucceeds; };
        services.showIndicator = [this] {
            ++indicatorShows;
            return indicatorSucceeds;
        };
        services.hideIndicator = [this] { ++indicatorHides; };
        channel = std::make_unique<HostWindowChannel>(&window, std::move(services));
    }

    AppWindowCallResult call(const std::string& method, const std::string& argument) {
        return channel->HandleWindowChannelCall(method, argument);
    }
};

struct Refusal {
    const char* method;
    std::string argument;
    const char* code;
    const char* message;
};

class ChannelRefusalTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(ChannelRefusalTest, RefusesWithItsCodeAndMessage) {
    ChannelRig rig;
    const Refusal& refusal = GetParam();
    const AppWindowCallResult result = rig.call(refusal.method, refusal.argument);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.errorCode, refusal.code) << refusal.method << " " << refusal.argument;
    EXPECT_EQ(result.errorMessage, refusal.message) << refusal.method << " " << refusal.argument;
    // A refused call changes nothing.
    EXPECT_EQ(rig.system.titleWrites, 0);
    EXPECT_EQ(rig.indicatorShows, 0);
    EXPECT_TRUE(rig.written.empty());
}

const std::string k64(64, 'a');
const std::string k256(256, 'x');

INSTANTIATE_TEST_SUITE_P(
    EveryMethod, ChannelRefusalTest,
    ::testing::Values(
        Refusal{"playNotificationSound", "{}", "invalid_arguments", "playNotificationSound does not accept arguments."},
        Refusal{"beginWindowDrag", "1", "invalid_arguments", "beginWindowDrag does not accept arguments."},
        Refusal{"configureLaunchAtStartup", "true", "invalid_arguments",
                "configureLaunchAtStartup accepts no arguments."},
        Refusal{"getLaunchAtStartup", "[]", "invalid_arguments", "getLaunchAtStartup accepts no arguments."},
        Refusal{"setLaunchAtStartup", "\"true\"", "invalid_arguments", "setLaunchAtStartup requires a boolean."},
        Refusal{"setLaunchAtStartup", "1", "invalid_arguments", "setLaunchAtStartup requires a boolean."},
        Refusal{"setLaunchAtStartup", "null", "invalid_arguments", "setLaunchAtStartup requires a boolean."},
        Refusal{"showRemoteDesktopIndicator", "{}", "invalid_arguments",
                "showRemoteDesktopIndicator requires controllerName."},
        Refusal{"showRemoteDesktopIndicator", R"({"controllerName":"a","other":1})", "invalid_arguments",
                "showRemoteDesktopIndicator requires controllerName."},
        Refusal{"showRemoteDesktopIndicator", R"({"name":"a"})", "invalid_arguments", "controllerName is required."},
        Refusal{"showRemoteDesktopIndicator", R"({"controllerName":5})", "invalid_arguments",
                "controllerName is invalid."},
        Refusal{"showRemoteDesktopIndicator", R"({"controllerName":")" + k256 + "x\"}", "invalid_arguments",
                "controllerName is invalid."},
        Refusal{"showRemoteDesktopIndicator", "{\"controllerName\":\"ab\xff\xfe\"}", "invalid_arguments",
                "controllerName must be valid UTF-8."},
        Refusal{"showRemoteDesktopIndicator", R"({"controllerName":"\udc80"})", "invalid_arguments",
                "controllerName must be valid UTF-8."},
        Refusal{"hideRemoteDesktopIndicator", "{}", "invalid_arguments",
                "hideRemoteDesktopIndicator accepts no arguments."},
        Refusal{"getWindowIdentity", "false", "invalid_arguments", "getWindowIdentity does not accept arguments."},
        Refusal{"setTemporaryCaptureTitle", "{}", "invalid_arguments", "setTemporaryCaptureTitle requires only nonce."},
        Refusal{"setTemporaryCaptureTitle", R"({"nonce":"a","x":1})", "invalid_arguments",
                "setTemporaryCaptureTitle requires only nonce."},
        Refusal{"setTemporaryCaptureTitle", "\"abc\"", "invalid_arguments",
                "setTemporaryCaptureTitle requires only nonce."},
        Refusal{"setTemporaryCaptureTitle", R"({"id":"a"})", "invalid_arguments", "nonce is required."},
        Refusal{"setTemporaryCaptureTitle", R"({"nonce":")" + k64 + "a\"}", "invalid_nonce",
                "nonce must match [A-Za-z0-9_-]{1,64}."},
        Refusal{"setTemporaryCaptureTitle", R"({"nonce":"a.b"})", "invalid_nonce",
                "nonce must match [A-Za-z0-9_-]{1,64}."},
        Refusal{"setTemporaryCaptureTitle", R"({"nonce":""})", "invalid_nonce",
                "nonce must match [A-Za-z0-9_-]{1,64}."},
        Refusal{"setTemporaryCaptureTitle", R"({"nonce":"a b"})", "invalid_nonce",
                "nonce must match [A-Za-z0-9_-]{1,64}."},
        Refusal{"setTemporaryCaptureTitle", R"({"nonce":"ä"})", "invalid_nonce",
                "nonce must match [A-Za-z0-9_-]{1,64}."},
        Refusal{"setTemporaryCaptureTitle", R"({"nonce":7})", "invalid_nonce", "nonce must match [A-Za-z0-9_-]{1,64}."},
        Refusal{"restoreTitle", "{}", "invalid_arguments", "restoreTitle accepts no arguments."},
        // Not JSON at all is no argument a method accepts.
        Refusal{"getWindowIdentity", "{", "invalid_arguments", "getWindowIdentity does not accept arguments."}));

TEST(HostChannelTest, AcceptedEdgesOfTheArguments) {
    ChannelRig rig;
    // Exactly 256 bytes (here 128 two-byte letters), and an empty name.
    std::string cyrillic;
    for (int i = 0; i < 128; ++i) cyrillic += "ж";
    EXPECT_TRUE(rig.call("showRemoteDesktopIndicator", R"({"controllerName":")" + cyrillic + "\"}").ok);
    EXPECT_TRUE(rig.call("showRemoteDesktopIndicator", R"({"controllerName":")" + k256 + "\"}").ok);
    EXPECT_TRUE(rig.call("showRemoteDesktopIndicator", R"({"controllerName":""})").ok);
    EXPECT_EQ(rig.indicatorShows, 3);
    // No argument is absent, null or blank.
    for (const char* none : {"", "null", " null "}) {
        const AppWindowCallResult sound = rig.call("playNotificationSound", none);
        EXPECT_TRUE(sound.ok) << none;
        EXPECT_EQ(sound.resultJson, "null");
    }
    EXPECT_EQ(rig.system.beeps, 3);
    const AppWindowCallResult nonce = rig.call("setTemporaryCaptureTitle", R"({"nonce":")" + k64 + "\"}");
    EXPECT_TRUE(nonce.ok) << nonce.errorMessage;
}

TEST(HostChannelTest, EveryCallFirstChecksTheOwnWindow) {
    ChannelRig rig;
    rig.system.windowAvailable = false;
    for (const char* method :
         {"playNotificationSound", "beginWindowDrag", "configureLaunchAtStartup", "getLaunchAtStartup",
          "setLaunchAtStartup", "showRemoteDesktopIndicator", "hideRemoteDesktopIndicator", "getWindowIdentity",
          "setTemporaryCaptureTitle", "restoreTitle", "noSuchMethod"}) {
        const AppWindowCallResult result = rig.call(method, "null");
        EXPECT_EQ(result.errorCode, "window_unavailable") << method;
        EXPECT_EQ(result.errorMessage, "The application's own main window is unavailable.") << method;
    }
    EXPECT_EQ(rig.system.beeps, 0);
    EXPECT_EQ(rig.indicatorHides, 0);
    rig.system.windowAvailable = true;
    EXPECT_EQ(rig.call("noSuchMethod", "null").errorCode, "notImplemented");
}

TEST(HostChannelTest, IdentityCarriesHandleProcessTitleAndClientSize) {
    ChannelRig rig;
    rig.system.title = QStringLiteral("NURV Демо");
    rig.system.client = QSize(1600, 900);
    const AppWindowCallResult result = rig.call("getWindowIdentity", "null");
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.resultJson,
              R"({"hwnd":4660,"pid":4321,"title":"NURV Демо","clientWidth":1600,"clientHeight":900})");
    rig.system.titleReadable = false;
    const AppWindowCallResult unreadable = rig.call("getWindowIdentity", "null");
    EXPECT_EQ(unreadable.errorCode, "window_unavailable");
    EXPECT_EQ(unreadable.errorMessage, "Unable to read the window title.");
}

TEST(HostChannelTest, TemporaryTitleIsWrittenOnceAndHeldUntilRestored) {
    ChannelRig rig;
    rig.system.title = QStringLiteral("NURV Демо");
    const AppWindowCallResult first = rig.call("setTemporaryCaptureTitle", R"({"nonce":"abc_1-Z"})");
    ASSERT_TRUE(first.ok) << first.errorMessage;
    EXPECT_NE(first.resultJson.find(R"("title":"karisto_vantle::abc_1-Z")"), std::string::npos);
    const AppWindowCallResult again = rig.call("setTemporaryCaptureTitle", R"({"nonce":"abc_1-Z"})");
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(again.resultJson, first.resultJson);
    EXPECT_EQ(rig.system.titleWrites, 1);

    const AppWindowCallResult other = rig.call("setTemporaryCaptureTitle", R"({"nonce":"other"})");
    EXPECT_EQ(other.errorCode, "temporary_title_active");
    EXPECT_EQ(other.errorMessage, "A different temporary capture title is already active.");

    const AppWindowCallResult restored = rig.call("restoreTitle", "null");
    ASSERT_TRUE(restored.ok);
    EXPECT_NE(restored.resultJson.find(R"("title":"NURV Демо")"), std::string::npos);
    EXPECT_EQ(rig.system.title, QStringLiteral("NURV Демо"));
    EXPECT_FALSE(rig.channel->temporaryTitleActive());
    EXPECT_TRUE(rig.call("setTemporaryCaptureTitle", R"({"nonce":"other"})").ok);
}

TEST(HostChannelTest, TitleChangedByOthersKeepsTheTemporaryTitleActiveAndRestoreWritesTheSavedOne) {
    ChannelRig rig;
    ASSERT_TRUE(rig.call("setTemporaryCaptureTitle", R"({"nonce":"n1"})").ok);
    rig.system.title = QStringLiteral("changed by someone");
    EXPECT_EQ(rig.call("setTemporaryCaptureTitle", R"({"nonce":"n1"})").errorCode, "temporary_title_active");
    ASSERT_TRUE(rig.call("restoreTitle", "null").ok);
    EXPECT_EQ(rig.system.title, QStringLiteral("NURV"));
}

TEST(HostChannelTest, FailedTitleWritesAndVerificationsLeaveTheRightState) {
    {
        ChannelRig rig;
        rig.system.titleWritable = false;
        const AppWindowCallResult result = rig.call("setTemporaryCaptureTitle", R"({"nonce":"n"})");
        EXPECT_EQ(result.errorCode, "set_title_failed");
        EXPECT_EQ(result.errorMessage, "Unable to set the temporary capture title.");
        EXPECT_FALSE(rig.channel->temporaryTitleActive());
    }
    {
        // The window shows something else after the write: the old title is
        // put back and nothing is active.
        ChannelRig rig;
        rig.system.titleAfterWrite = QStringLiteral("elsewhere");
        const AppWindowCallResult result = rig.call("setTemporaryCaptureTitle", R"({"nonce":"n"})");
        EXPECT_EQ(result.errorCode, "window_identity_mismatch");
        EXPECT_EQ(result.errorMessage, "The temporary capture title could not be verified.");
        EXPECT_EQ(rig.system.titleWrites, 2);
        EXPECT_FALSE(rig.channel->temporaryTitleActive());
    }
    {
        ChannelRig rig;
        ASSERT_TRUE(rig.call("setTemporaryCaptureTitle", R"({"nonce":"n"})").ok);
        rig.system.titleWritable = false;
        const AppWindowCallResult failed = rig.call("restoreTitle", "null");
        EXPECT_EQ(failed.errorCode, "restore_title_failed");
        EXPECT_EQ(failed.errorMessage, "Unable to restore the application window title.");
        EXPECT_TRUE(rig.channel->temporaryTitleActive());
        EXPECT_EQ(rig.call("setTemporaryCaptureTitle", R"({"nonce":"m"})").errorCode, "temporary_title_active");
        rig.system.titleWritable = true;
        rig.system.titleAfterWrite = QStringLiteral("elsewhere");
        const AppWindowCallResult mismatch = rig.call("restoreTitle", "null");
        EXPECT_EQ(mismatch.errorCode, "window_identity_mismatch");
        EXPECT_EQ(mismatch.errorMessage, "The restored window title could not be verified.");
        EXPECT_TRUE(rig.channel->temporaryTitleActive());
    }
}

TEST(HostChannelTest, RestoreWithoutATemporaryTitleGivesTheUnchangedIdentity) {
    ChannelRig rig;
    const AppWindowCallResult result = rig.call("restoreTitle", "null");
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(rig.system.titleWrites, 0);
    EXPECT_NE(result.resultJson.find(R"("title":"NURV")"), std::string::npos);
}

TEST(HostChannelTest, DragStartsOnlyWithTheLeftButtonDownAndAReadableCursor) {
    ChannelRig rig;
    EXPECT_EQ(rig.call("beginWindowDrag", "null").resultJson, "false");
    EXPECT_TRUE(rig.system.moves.empty());
    rig.system.buttonDown = true;
    EXPECT_EQ(rig.call("beginWindowDrag", "null").resultJson, "true");
    EXPECT_EQ(rig.system.moves, std::vector<QPoint>{QPoint(40, 50)});
    rig.system.cursor.reset();
    const AppWindowCallResult unreadable = rig.call("beginWindowDrag", "null");
    EXPECT_EQ(unreadable.errorCode, "cursor_unavailable");
    EXPECT_EQ(unreadable.errorMessage, "Unable to read the current Windows cursor position.");
}

TEST(HostChannelTest, LaunchAtStartupMethodsReportTheirOwnFailures) {
    ChannelRig rig;
    EXPECT_EQ(rig.call("getLaunchAtStartup", "null").resultJson, "true");
    EXPECT_TRUE(rig.call("setLaunchAtStartup", "false").ok);
    EXPECT_EQ(rig.written, std::vector<bool>{false});
    EXPECT_TRUE(rig.call("configureLaunchAtStartup", "null").ok);
    rig.stored = {false, false};
    rig.writeSucceeds = false;
    const AppWindowCallResult get = rig.call("getLaunchAtStartup", "null");
    EXPECT_EQ(get.errorCode, "startup_configuration_failed");
    EXPECT_EQ(get.errorMessage, "Unable to read launch-at-startup preference.");
    const AppWindowCallResult set = rig.call("setLaunchAtStartup", "true");
    EXPECT_EQ(set.errorCode, "startup_configuration_failed");
    EXPECT_EQ(set.errorMessage, "Unable to update launch-at-startup preference.");
    const AppWindowCallResult configure = rig.call("configureLaunchAtStartup", "null");
    EXPECT_EQ(configure.errorCode, "startup_configuration_failed");
    EXPECT_EQ(configure.errorMessage, "Unable to configure launch at Windows startup.");
}

TEST(HostChannelTest, IndicatorFailureAndHide) {
    ChannelRig rig;
    rig.indicatorSucceeds = false;
    const AppWindowCallResult result = rig.call("showRemoteDesktopIndicator", R"({"controllerName":"Анна"})");
    EXPECT_EQ(result.errorCode, "indicator_unavailable");
    EXPECT_EQ(result.errorMessage, "Unable to show the remote desktop indicator.");
    EXPECT_TRUE(rig.call("hideRemoteDesktopIndicator", "null").ok);
    EXPECT_EQ(rig.indicatorHides, 1);
}

TEST(HostChannelTest, ArgumentReaderKeepsRawBytesAndJsonTypes) {
    const std::optional<Json> bytes = readChannelValue("{\"k\":\"a\xff\"}");
    ASSERT_TRUE(bytes);
    EXPECT_EQ((*bytes)["k"].get<std::string>(), "a\xff");
    const std::optional<Json> pair = readChannelValue(R"(["\ud83d\ude00", 12, -3, 1.5, true, null])");
    ASSERT_TRUE(pair);
    EXPECT_EQ((*pair)[0].get<std::string>(), "\xf0\x9f\x98\x80");
    EXPECT_TRUE((*pair)[1].is_number_integer());
    EXPECT_TRUE((*pair)[3].is_number_float());
    EXPECT_FALSE(readChannelValue("[1,]"));
    EXPECT_FALSE(readChannelValue("{\"a\" 1}"));
    EXPECT_FALSE(readChannelValue("nul"));
    EXPECT_FALSE(readChannelValue("1 2"));
    EXPECT_TRUE(readChannelValue("")->is_null());
}

}  // namespace
}  // namespace nurv::host
