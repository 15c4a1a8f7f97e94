// The point computers as read from the server: lenient counters (3.0 reads
// 3), the folding of registrations of one computer, the host key and
// display name, the order, and the list request.

#include "support/devices/support_devices.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

SupportDevice device(const char* id, const char* host, bool online, std::optional<std::int64_t> seenMinutes,
                     const char* platform = "Windows 11") {
    SupportDevice d;
    d.id = id;
    d.hostname = host;
    d.online = online;
    d.platform = platform;
    if (seenMinutes) d.lastSeenAt = Instant::fromMillisSinceEpoch(*seenMinutes * 60000);
    return d;
}

std::vector<std::string> idsOf(const std::vector<SupportDevice>& devices) {
    std::vector<std::string> ids;
    for (const SupportDevice& d : devices) ids.push_back(d.id);
    return ids;
}

TEST(SupportDevicesTest, TheReaderIsLenient) {
    const SupportDevice d = readSupportDevice(Json::parse(R"({
        "id": 17, "hostname": " kassa-1 ", "online": "true", "pending_operations": 3.0,
        "failed_operations": "2", "dead_operations": 1.9, "sync_cursor": "x",
        "last_seen_at": "2026-03-05T10:00:00Z", "last_successful_sync_at": "never",
        "remote_unattended_enabled": true, "diagnostics": [1]})"));
    EXPECT_EQ(d.id, "17");
    EXPECT_EQ(d.hostname, " kassa-1 ") << "texts are not trimmed";
    EXPECT_FALSE(d.online) << "only the boolean true";
    EXPECT_EQ(d.pendingOperations, 3);
    EXPECT_EQ(d.failedOperations, 2);
    EXPECT_EQ(d.deadOperations, 1);
    EXPECT_EQ(d.syncCursor, 0);
    ASSERT_TRUE(d.lastSeenAt);
    EXPECT_FALSE(d.lastSuccessfulSyncAt);
    EXPECT_TRUE(d.remoteUnattendedEnabled);
    EXPECT_TRUE(d.diagnostics.is_object());

    EXPECT_TRUE(decodeSupportDeviceList(Json::object()).empty());
    EXPECT_TRUE(decodeSupportDeviceList(Json()).empty());
    EXPECT_EQ(decodeSupportDeviceList(Json::array({Json{{"id", ""}}, Json{{"id", "a"}}})).size(), 1u);
    EXPECT_THROW(decodeSupportDeviceList(Json::array({"x"})), FormatError);
}

TEST(SupportDevicesTest, RegistrationsOfOneComputerFoldIntoOne) {
    struct Case {
        const char* name;
        std::vector<SupportDevice> input;
        std::vector<std::string> kept;
        std::vector<std::string> running;
        std::vector<std::string> others;
    };
    SupportDevice withSupport = device("s", "OFFICE", false, 5);
    withSupport.remoteSupportId = "123 456";
    SupportDevice nameless = device("n", "", true, 5);
    SupportDevice localhost = device("l", "localhost", true, 5);
    localhost.deviceName = "Stand-1";
    SupportDevice stand = device("m", "", true, 9);
    stand.deviceName = "stand-1";
    const std::vector<Case> cases = {
        {"the later one wins",
         {device("a", "KASSA-1", true, 5), device("b", " kassa-1 ", true, 9)},
         {"b"},
         {"b"},
         {"a"}},
        {"equal times keep the first", {device("a", "K", true, 5), device("b", "K", true, 5)}, {"a"}, {"a"}, {"b"}},
        {"online beats offline", {device("a", "K", false, 99), device("b", "K", true, 1)}, {"b"}, {"b"}, {"a"}},
        {"android is never running", {device("p", "TAB", true, 5, "Android")}, {}, {}, {"p"}},
        {"offline without support id", {device("o", "K", false, 5), withSupport}, {"s", "o"}, {"s"}, {"o"}},
        {"no names: folded by id only", {nameless, device("n2", "", true, 5)}, {"n", "n2"}, {"n", "n2"}, {}},
        {"localhost falls back to the device name", {localhost, stand}, {"m"}, {"m"}, {"l"}},
    };
    for (const Case& c : cases) {
        const SupportDeviceSplit split = dedupeSupportDevices(c.input);
        std::vector<std::string> kept = idsOf(split.kept);
        std::vector<std::string> expectedKept = c.kept;
        std::sort(kept.begin(), kept.end());
        std::sort(expectedKept.begin(), expectedKept.end());
        EXPECT_EQ(kept, expectedKept) << c.name;
        EXPECT_EQ(idsOf(split.running), c.running) << c.name;
        EXPECT_EQ(idsOf(split.others), c.others) << c.name;
    }
    EXPECT_EQ(supportDeviceHostKey(nameless), "DEVICE:n");
    EXPECT_EQ(supportDeviceHostKey(localhost), "STAND-1");
    EXPECT_EQ(supportDeviceDisplayName(localhost), "localhost");
    EXPECT_EQ(supportDeviceDisplayName(nameless), "Устройство n");
}

TEST(SupportDevicesTest, TheListDecoderTakesOnlyArraysOfObjectsWithIds) {
    struct Case {
        const char* name;
        Json devices;
        std::vector<std::string> ids;
    };
    const std::vector<Case> cases = {
        {"absent", Json(), {}},
        {"an object", Json{{"id", "a"}}, {}},
        {"a text", Json("devices"), {}},
        {"empty and blank ids", Json::array({Json{{"id", ""}}, Json{{"id", nullptr}}, Json{{"id", " b "}}}), {" b "}},
        {"order kept", Json::array({Json{{"id", "z"}}, Json{{"id", 7}}, Json{{"id", "a"}}}), {"z", "7", "a"}},
    };
    for (const Case& c : cases) EXPECT_EQ(idsOf(decodeSupportDeviceList(c.devices)), c.ids) << c.name;
    EXPECT_THROW(decodeSupportDeviceList(Json::array({Json{{"id", "a"}}, 3})), FormatError);
    EXPECT_TRUE(configuredSupportDevicePlaces().pointNames.empty());
    EXPECT_TRUE(configuredSupportDevicePlaces().pointOrder.empty());
}

TEST(SupportDevicesTest, DisplayNamesComeFromThePlaceThenTheNames) {
    SupportDevicePlaces places;
    places.pointNames = {{"KASSA-1", "Центр"}};
    struct Case {
        const char* host;
        const char* deviceName;
        const char* id;
        const char* expected;
    };
    const Case cases[] = {
        {" kassa-1 ", "", "1", "Центр"}, {"KASSA-2", "stand", "2", "KASSA-2"}, {"  ", " stand ", "3", "stand"},
        {"", "", "4", "Устройство 4"},   {"", "", " ", "Устройство"},
    };
    for (const Case& c : cases) {
        SupportDevice d = device(c.id, c.host, true, 1);
        d.deviceName = c.deviceName;
        EXPECT_EQ(supportDeviceDisplayName(d, places), c.expected) << c.host << "|" << c.deviceName;
    }
}

TEST(SupportDevicesTest, TheOrderIsPointThenOnlineThenLastSeen) {
    SupportDevicePlaces places;
    places.pointNames = {{"A", "Вокзал"}, {"B", "Центр"}};
    places.pointOrder = {"Вокзал", "Центр"};
    struct Case {
        const char* name;
        SupportDevice a;
        SupportDevice b;
        int sign;
    };
    const std::vector<Case> cases = {
        {"listed point first", device("1", "A", false, 1), device("2", "B", true, 9), -1},
        {"unlisted after listed", device("1", "HOME", true, 9), device("2", "B", false, 1), 1},
        {"online first", device("1", "X", true, 1), device("2", "Y", false, 9), -1},
        {"later seen first", device("1", "X", true, 9), device("2", "Y", true, 1), -1},
        {"no time counts as the epoch", device("1", "X", true, std::nullopt), device("2", "Y", true, 0), 0},
        {"equal", device("1", "X", true, 5), device("2", "Y", true, 5), 0},
    };
    for (const Case& c : cases) {
        const int result = compareSupportDevices(c.a, c.b, places);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.name;
    }
}

TEST(SupportDevicesTest, PlacesNameAndOrderTheComputers) {
    SupportDevicePlaces places;
    places.pointNames = {{"KASSA-1", "Центр"}, {"KASSA-2", "Вокзал"}};
    places.pointOrder = {"Вокзал", "Центр"};
    const SupportDevice centre = device("c", "kassa-1", true, 1);
    const SupportDevice station = device("s", "kassa-2", false, 1);
    const SupportDevice other = device("x", "HOME", true, 50);
    EXPECT_EQ(supportDeviceDisplayName(centre, places), "Центр");
    const SupportDeviceSplit split = dedupeSupportDevices({other, centre, station}, places);
    EXPECT_EQ(idsOf(split.kept), (std::vector<std::string>{"s", "c", "x"}));
    EXPECT_LT(compareSupportDevices(device("a", "A", true, 1), device("b", "B", false, 9)), 0);
    EXPECT_LT(compareSupportDevices(device("a", "A", true, 9), device("b", "B", true, 1)), 0);
    EXPECT_EQ(formatSupportTimestamp(std::nullopt), "-");
}

}  // namespace
}  // namespace nurv
