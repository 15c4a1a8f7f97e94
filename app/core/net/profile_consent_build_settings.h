#pragma once
// The profile consent signing keys fixed by the build, kept beside the
// backend's build settings: a JSON object of key id → base64 of a 32-byte
// Ed25519 public key. Empty unless the build defines
// NURV_PROFILE_CONSENT_KEYS; the keys are never taken from the server.

#include <string>

namespace nurv {

struct ProfileConsentBuildSettings {
    std::string keyListJson;

    static ProfileConsentBuildSettings current();
};

}  // namespace nurv
