#pragma once
// The validated update manifest that the server publishes under its base
// address, how it is read from its JSON object, where it lives, and the
// questions the update checks ask of it.

#include "core/base/json.h"

#include <QUrl>

#include <string>
#include <string_view>

namespace nurv {

struct UpdateManifest {
    std::string version;     // trimmed, never empty
    std::string packageUrl;  // absolute, trusted against the base address
    std::string sha256;      // 64 lower-case hexadecimal digits
    bool force = false;
    std::string minVersion;  // may be empty
    std::string rolloutId;   // may be empty; only logged
    std::string notes;       // may be empty
};

// The base address with `relative` resolved under its path: the base path
// ends in exactly one "/", the relative path starts with none.
QUrl resolveUnderBase(const QUrl& base, std::string_view relative);

// "desktop/update.json" under the base address.
QUrl updateManifestUrl(const std::string& baseUrl);

// https, or http to a loopback host: the only addresses updates come from.
bool isTrustedUpdateAddress(const QUrl& url);

// Reads the manifest object; FormatError with the English texts
// "desktop update manifest is incomplete", "desktop update manifest has
// invalid sha256", "desktop update url is not trusted" and "desktop update
// package must be a Windows EXE installer".
UpdateManifest readUpdateManifest(const Json& object, const QUrl& base);

// The package address checked against the base address (same origin, no
// user information or fragment, at or below the base path, no dot segments,
// https or loopback http).
bool isTrustedPackageUrl(const QUrl& package, const QUrl& base);

// The manifest's flag rule: booleans as they are, numbers true when not zero,
// texts "true", "1", "yes", "required", "mandatory" (trimmed, any case).
bool manifestFlag(const Json& value);

bool isBelowMinimumVersion(const UpdateManifest& manifest);
bool isUpdateAvailable(const UpdateManifest& manifest);
bool isUpdateMandatory(const UpdateManifest& manifest);

// The update channel, trimmed and lower-cased, is "stable" or "canary".
bool isUpdateChannelConfigured(std::string_view channel);

}  // namespace nurv
