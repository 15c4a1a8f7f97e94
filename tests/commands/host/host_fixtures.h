#pragma once
// One valid secure high-water record, the binding it was sealed from and
// one valid host context; each refusal in the host tests is one change of
// these.

#include "commands/host/high_water_binding.h"
#include "commands/host/high_water_record.h"
#include "commands/host/host_context.h"
#include "core/base/instant.h"

#include <cstdio>
#include <string>

namespace nurv::testing {

inline constexpr const char* kHostInstallationId = "3f2b8c1e-9a4d-4f6b-8c2e-1d7a5b9e0c34";
inline constexpr const char* kHostBootSessionId = "b7e4d2a0-1c3f-4e5d-9a8b-7c6d5e4f3a21";
inline constexpr const char* kHostBindingDigest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
inline constexpr const char* kHostCheckpointDigest = "fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210";
inline constexpr const char* kHostUserId = "6a1d2c3b-4e5f-4a7b-9c8d-0e1f2a3b4c5d";
inline constexpr const char* kHostOtherUserId = "7b2e3d4c-5f60-4b8c-8d9e-1f2a3b4c5d6e";
inline constexpr const char* kHostDeviceId = "c4d5e6f7-0819-4a2b-ab3c-4d5e6f708192";
inline constexpr const char* kHostPointId = "11111111-2222-4333-8444-555555555555";
inline constexpr const char* kHostOtherPointId = "99999999-8888-4777-9666-555555555555";
inline constexpr const char* kHostDeviceKey = "dk_live_5f1c9e2a7b";
inline constexpr const char* kHostPermissionDigest = "aa55aa55aa55aa55aa55aa55aa55aa55aa55aa55aa55aa55aa55aa55aa55aa55";

inline Instant hostAt(const char* text) { return *Instant::parseIso8601(text); }

// Active, version 1 (no checkpoint).
inline SecureHighWaterRecord hostValidRecord() {
    SecureHighWaterRecord record;
    record.recordVersion = 7;
    record.installationId = kHostInstallationId;
    record.bindingDigest = kHostBindingDigest;
    record.trustedServerTimeHighWater = hostAt("2026-07-18T09:30:00.000Z");
    record.localWallTimeHighWater = hostAt("2026-07-18T09:31:15.250Z");
    record.monotonicUptimeHighWaterMs = 86400000;
    record.bootSessionId = kHostBootSessionId;
    record.state = NurvV3ClientPilotSecureHighWaterState::active;
    return record;
}

// The marks of the active binding that hostValidRecord describes.
inline SecureHighWaterBindingMarks hostValidBindingMarks() {
    SecureHighWaterBindingMarks binding;
    binding.installationId = kHostInstallationId;
    binding.bindingDigest = kHostBindingDigest;
    binding.trustedServerTimeHighWater = hostAt("2026-07-18T09:30:00.000Z");
    binding.localWallTimeHighWater = hostAt("2026-07-18T09:31:15.250Z");
    binding.monotonicUptimeHighWaterMs = 86400000;
    binding.bootSessionId = kHostBootSessionId;
    return binding;
}

// A device that serves one point, with no point chosen for the sign-in.
inline ClientPilotHostContext hostValidContext() {
    ClientPilotHostContext context;
    context.contextGeneration = 3;
    context.userId = kHostUserId;
    context.deviceId = kHostDeviceId;
    context.deviceKey = kHostDeviceKey;
    context.deviceOwnerUserId = kHostUserId;
    context.installationId = kHostInstallationId;
    context.devicePointId = kHostPointId;
    context.deviceScopeAll = false;
    context.role = "manager";
    context.localPermissionSnapshotDigest = kHostPermissionDigest;
    context.userActive = true;
    return context;
}

// The lower-case hex SHA-256 of a text, computed by the system's sha256sum.
inline std::string hostSha256sum(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    std::FILE* pipe = ::popen(("printf '%s' " + quoted + " | sha256sum | cut -c1-64").c_str(), "r");
    if (pipe == nullptr) return {};
    char buffer[80] = {};
    const std::size_t read = std::fread(buffer, 1, 64, pipe);
    ::pclose(pipe);
    return std::string(buffer, read);
}

}  // namespace nurv::testing
