#pragma once
// The point computers the server lists as support devices: the record read
// from one element of the answer's "devices", the list request, the folding
// of several registrations of one computer into one entry, the display name
// of a computer and the order in which computers are shown.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <QCoroTask>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

class ApiClient;

struct SupportDevice {
    std::string id;
    std::string deviceName;
    std::string pointName;
    std::string ownerName;
    std::string hostname;
    std::string platform;
    std::string osVersion;
    std::string appVersion;
    std::string currentUserName;
    std::string selectedPointId;
    std::optional<Instant> lastSeenAt;  // as sent, not converted
    bool online = false;
    std::int64_t syncCursor = 0;
    std::int64_t pendingOperations = 0;
    std::int64_t failedOperations = 0;
    std::int64_t deadOperations = 0;
    std::optional<Instant> lastSuccessfulSyncAt;
    std::string lastSyncError;
    std::string remoteSupportId;
    bool remoteUnattendedEnabled = false;
    bool remoteUnattendedReady = false;
    Json diagnostics = Json::object();
};

// Texts untrimmed; counters as integers (3.0 reads 3, "4" reads 4).
SupportDevice readSupportDevice(const Json& object);
// The "devices" member of an answer: an empty list unless it is an array;
// an element that is not an object is a format error; empty ids are left
// out; the answer's order is kept.
std::vector<SupportDevice> decodeSupportDeviceList(const Json& devices);

// An upper-case computer name -> the display name of the point where it
// stands.
using SupportDevicePointNames = std::map<std::string, std::string>;
// Point display names in the order they are listed; position 0 first.
using SupportPointOrder = std::vector<std::string>;

// Where computers stand and in which order their points are listed; both
// empty by default (names fall back to host and device names). The
// application's own tables are `configuredSupportDevicePlaces`.
struct SupportDevicePlaces {
    SupportDevicePointNames pointNames;
    SupportPointOrder pointOrder;
};

// The tables this installation uses (support/devices/support_device_places.cpp);
// they start empty.
const SupportDevicePlaces& configuredSupportDevicePlaces();

struct SupportDeviceSplit {
    // One entry per Windows computer (its newest registration), sorted;
    // the control centre counts these.
    std::vector<SupportDevice> kept;
    // The kept ones that are online or carry a remote support id.
    std::vector<SupportDevice> running;
    std::vector<SupportDevice> others;
    std::set<std::string> hiddenIds;
};

std::string supportDeviceHostKey(const SupportDevice& device);
std::string supportDeviceDisplayName(const SupportDevice& device, const SupportDevicePlaces& places = {});
int compareSupportDevices(const SupportDevice& a, const SupportDevice& b, const SupportDevicePlaces& places = {});
SupportDeviceSplit dedupeSupportDevices(const std::vector<SupportDevice>& devices,
                                        const SupportDevicePlaces& places = {});
// "-" without a time, else the local DD.MM.YYYY HH:MM.
std::string formatSupportTimestamp(const std::optional<Instant>& moment);

// GET /api/support/devices with the bearer token, one attempt, 10 s.
QCoro::Task<std::vector<SupportDevice>> fetchSupportDevices(ApiClient& api, std::string accessToken);

}  // namespace nurv
