#include "navigation/publication/settings_control_head.h"

#include "core/base/errors.h"
#include "core/base/text.h"

#include <cctype>

namespace nurv {

namespace {

bool isLowerHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool isUuidText(const std::string& text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !isLowerHexDigit(text[i])) return false;
    }
    return true;
}

}  // namespace

bool isLowerSha256Hex(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text) {
        if (!isLowerHexDigit(c)) return false;
    }
    return true;
}

std::string requireSettingsSha256(const Json& value) {
    if (!value.is_string() || !isLowerSha256Hex(value.get<std::string>())) throw FormatError("Invalid NURV SHA-256");
    return value.get<std::string>();
}

std::optional<SettingsControlHead> parseSettingsControlHead(const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_object() || value.size() != 2 || !value.contains("revision") || !value.contains("envelope_sha256") ||
        !value["revision"].is_number_integer() || value["revision"].get<std::int64_t>() <= 0) {
        throw FormatError("Invalid NURV head");
    }
    return SettingsControlHead{value["revision"].get<std::int64_t>(), requireSettingsSha256(value["envelope_sha256"])};
}

Json settingsControlHeadToJson(const std::optional<SettingsControlHead>& head) {
    if (!head) return nullptr;
    return Json::object({{"envelope_sha256", head->envelope_sha256}, {"revision", head->revision}});
}

std::string settingsProfilePathSegment(const std::string& profile) {
    const std::string trimmed = trimText(profile);
    if (trimmed != "common" && trimmed != "android" && trimmed != "windows") {
        throw ArgumentError("profile: unsupported NURV profile");
    }
    return trimmed;
}

std::string requireUuidArgument(const std::string& value, const std::string& name) {
    const std::string text = toLowerAscii(trimText(value));
    if (!isUuidText(text)) throw ArgumentError(name + ": invalid UUID");
    return text;
}

std::string requireSha256Argument(const std::string& value, const std::string& name) {
    const std::string text = trimText(value);
    if (!isLowerSha256Hex(text)) throw ArgumentError(name + ": invalid SHA-256");
    return text;
}

}  // namespace nurv
