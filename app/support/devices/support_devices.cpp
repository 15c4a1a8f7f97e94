#include "support/devices/support_devices.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/net/api_client.h"

#include <algorithm>

namespace nurv {
namespace support_device_parts {

std::string deviceText(const Json& object, const char* key) {
    const Json* value = findMember(object, key);
    return value == nullptr ? std::string() : jsonTextForm(*value);
}

std::int64_t deviceCounter(const Json& object, const char* key) {
    const Json* value = findMember(object, key);
    return value == nullptr ? 0 : toIntLenient(*value, 0);
}

std::optional<Instant> deviceTime(const Json& object, const char* key) {
    const std::string text = trimText(deviceText(object, key));
    if (text.empty()) return std::nullopt;
    return readIsoMoment(text);
}

bool deviceFlag(const Json& object, const char* key) {
    const Json* value = findMember(object, key);
    return value != nullptr && value->is_boolean() && value->get<bool>();
}

int pointRank(const SupportDevice& device, const SupportDevicePlaces& places) {
    const std::string name = supportDeviceDisplayName(device, places);
    const auto found = std::find(places.pointOrder.begin(), places.pointOrder.end(), name);
    return found == places.pointOrder.end() ? 100 : static_cast<int>(found - places.pointOrder.begin());
}

std::int64_t lastSeenMicros(const SupportDevice& device) {
    return device.lastSeenAt ? device.lastSeenAt->microsSinceEpoch() : 0;
}

// The newcomer loses against the holder of its host key.
bool newcomerLoses(const SupportDevice& holder, const SupportDevice& newcomer) {
    if (holder.online != newcomer.online) return !newcomer.online;
    if (!newcomer.lastSeenAt) return true;
    return holder.lastSeenAt && !(*newcomer.lastSeenAt > *holder.lastSeenAt);
}

void sortDevices(std::vector<SupportDevice>& devices, const SupportDevicePlaces& places) {
    std::stable_sort(devices.begin(), devices.end(), [&places](const SupportDevice& a, const SupportDevice& b) {
        return compareSupportDevices(a, b, places) < 0;
    });
}

}  // namespace support_device_parts

using namespace support_device_parts;

SupportDevice readSupportDevice(const Json& object) {
    SupportDevice device;
    device.id = deviceText(object, "id");
    device.deviceName = deviceText(object, "device_name");
    device.pointName = deviceText(object, "point_name");
    device.ownerName = deviceText(object, "owner_name");
    device.hostname = deviceText(object, "hostname");
    device.platform = deviceText(object, "platform");
    device.osVersion = deviceText(object, "os_version");
    device.appVersion = deviceText(object, "app_version");
    device.currentUserName = deviceText(object, "current_user_name");
    device.selectedPointId = deviceText(object, "selected_point_id");
    device.lastSeenAt = deviceTime(object, "last_seen_at");
    device.online = deviceFlag(object, "online");
    device.syncCursor = deviceCounter(object, "sync_cursor");
    device.pendingOperations = deviceCounter(object, "pending_operations");
    device.failedOperations = deviceCounter(object, "failed_operations");
    device.deadOperations = deviceCounter(object, "dead_operations");
    device.lastSuccessfulSyncAt = deviceTime(object, "last_successful_sync_at");
    device.lastSyncError = deviceText(object, "last_sync_error");
    device.remoteSupportId = deviceText(object, "remote_support_id");
    device.remoteUnattendedEnabled = deviceFlag(object, "remote_unattended_enabled");
    device.remoteUnattendedReady = deviceFlag(object, "remote_unattended_ready");
    if (const Json* diagnostics = findMember(object, "diagnostics"); diagnostics != nullptr && diagnostics->is_object())
        device.diagnostics = *diagnostics;
    return device;
}

std::vector<SupportDevice> decodeSupportDeviceList(const Json& list) {
    std::vector<SupportDevice> devices;
    if (!list.is_array()) return devices;
    for (const Json& element : list) {
        if (!element.is_object()) throw FormatError("Сервер вернул повреждённую запись устройства.");
        SupportDevice device = readSupportDevice(element);
        if (!device.id.empty()) devices.push_back(std::move(device));
    }
    return devices;
}

std::string supportDeviceHostKey(const SupportDevice& device) {
    for (const std::string* name : {&device.hostname, &device.deviceName}) {
        const std::string key = toUpperText(trimText(*name));
        if (!key.empty() && key != "LOCALHOST") return key;
    }
    return "DEVICE:" + device.id;
}

std::string supportDeviceDisplayName(const SupportDevice& device, const SupportDevicePlaces& places) {
    const auto placed = places.pointNames.find(toUpperText(trimText(device.hostname)));
    if (placed != places.pointNames.end()) return placed->second;
    for (const std::string& name :
         {trimText(device.hostname), trimText(device.deviceName), trimText("Устройство " + device.id)})
        if (!name.empty()) return name;
    return {};
}

int compareSupportDevices(const SupportDevice& a, const SupportDevice& b, const SupportDevicePlaces& places) {
    const int rankA = pointRank(a, places);
    const int rankB = pointRank(b, places);
    if (rankA != rankB) return rankA < rankB ? -1 : 1;
    if (a.online != b.online) return a.online ? -1 : 1;
    const std::int64_t seenA = lastSeenMicros(a);
    const std::int64_t seenB = lastSeenMicros(b);
    if (seenA != seenB) return seenA > seenB ? -1 : 1;
    return 0;
}

SupportDeviceSplit dedupeSupportDevices(const std::vector<SupportDevice>& devices, const SupportDevicePlaces& places) {
    SupportDeviceSplit split;
    std::vector<std::pair<std::string, std::size_t>> holders;  // host key -> index into devices
    for (std::size_t index = 0; index < devices.size(); ++index) {
        const SupportDevice& device = devices[index];
        if (toLowerText(trimText(device.platform)).find("windows") == std::string::npos) continue;
        const std::string key = supportDeviceHostKey(device);
        const auto held =
            std::find_if(holders.begin(), holders.end(), [&key](const auto& h) { return h.first == key; });
        if (held == holders.end()) {
            holders.emplace_back(key, index);
            continue;
        }
        if (newcomerLoses(devices[held->second], device)) {
            split.hiddenIds.insert(device.id);
        } else {
            split.hiddenIds.insert(devices[held->second].id);
            held->second = index;
        }
    }
    std::set<std::string> runningIds;
    for (const auto& [key, index] : holders) {
        const SupportDevice& device = devices[index];
        split.kept.push_back(device);
        if (!device.online && trimText(device.remoteSupportId).empty()) continue;
        split.running.push_back(device);
        runningIds.insert(device.id);
    }
    for (const SupportDevice& device : devices)
        if (!runningIds.contains(device.id) || split.hiddenIds.contains(device.id)) split.others.push_back(device);
    sortDevices(split.kept, places);
    sortDevices(split.running, places);
    sortDevices(split.others, places);
    return split;
}

std::string formatSupportTimestamp(const std::optional<Instant>& moment) {
    if (!moment) return "-";
    const CalendarFields f = moment->toLocal().fields();
    const auto two = [](int value) { return (value < 10 ? "0" : "") + std::to_string(value); };
    return two(f.day) + "." + two(f.month) + "." + std::to_string(f.year) + " " + two(f.hour) + ":" + two(f.minute);
}

QCoro::Task<std::vector<SupportDevice>> fetchSupportDevices(ApiClient& api, std::string accessToken) {
    ApiRequestOptions options;
    options.accessToken = std::move(accessToken);
    options.attempts = 1;
    options.timeout = std::chrono::seconds(10);
    const Json answer = co_await api.requestApiJson("GET", "/api/support/devices", std::move(options));
    const Json* devices = answer.is_object() ? findMember(answer, "devices") : nullptr;
    co_return decodeSupportDeviceList(devices == nullptr ? Json() : *devices);
}

}  // namespace nurv
