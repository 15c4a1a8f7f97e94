#pragma once
// The published head of a settings profile as the settings control answers
// it, and the form checks of the ids and digests the control sends back.

#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

struct SettingsControlHead {
    std::int64_t revision = 0;
    std::string envelope_sha256;
};

// Null gives none; otherwise exactly {envelope_sha256, revision} with a
// revision above 0 (FormatError "Invalid NURV head") and a digest that
// passes requireSettingsSha256.
std::optional<SettingsControlHead> parseSettingsControlHead(const Json& value);
// {envelope_sha256, revision}; null for none.
Json settingsControlHeadToJson(const std::optional<SettingsControlHead>& head);

// 64 lower-case hex characters, else FormatError "Invalid NURV SHA-256".
std::string requireSettingsSha256(const Json& value);
bool isLowerSha256Hex(const std::string& text);

// Argument checks of the control requests (ArgumentError naming the argument):
// the profile path segment "common", "android" or "windows" after trimming
// ("unsupported NURV profile"); a UUID text, trimmed and lower-cased
// ("invalid UUID"); a lower-case SHA-256 text, trimmed ("invalid SHA-256").
std::string settingsProfilePathSegment(const std::string& profile);
std::string requireUuidArgument(const std::string& value, const std::string& name);
std::string requireSha256Argument(const std::string& value, const std::string& name);

}  // namespace nurv
