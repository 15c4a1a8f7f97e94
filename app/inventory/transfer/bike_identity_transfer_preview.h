#pragma once
// The server's preview of a number and QR transfer: the two cards as the
// server saw them, the number that moves, the blockers and warnings, and
// what it says about the Android scanners. A malformed answer is a format
// error; nothing else is trusted from it.

#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kBrokenTransferPreviewText =
    "Сервер вернул повреждённое подтверждение переноса номера и QR";
inline constexpr const char* kBrokenTransferCardText = "Сервер вернул повреждённую карточку велосипеда";

struct NumberTransferBikeCard {
    std::string id;
    std::string name;
    std::int64_t revision = 0;
    std::optional<std::int64_t> inventoryNumber;
};

struct ScannerCompatibilityNote {
    std::optional<std::string> minimumAndroidVersion;
    std::string message;
};

struct NumberTransferPreview {
    std::string previewToken;  // 64 lower-case hex digits
    NumberTransferBikeCard source;
    NumberTransferBikeCard target;
    std::int64_t inventoryNumber = 0;
    std::vector<std::string> blockers;
    std::vector<std::string> warnings;
    std::optional<ScannerCompatibilityNote> scannerNotice;
};

// A number's integer part; any other value read as a trimmed decimal
// integer text, 0 when that fails.
std::int64_t lenientInteger(const Json& value);

// Texts in answer order: a text element when not empty (other scalars as
// text), an object's "message", else its "code"; no list, no messages.
std::vector<std::string> parsePreviewMessages(const Json& value);

// An object with a non-empty "id" and a revision above 0, else the card
// format error; a number below 1 counts as none.
NumberTransferBikeCard parseBikeIdentitySummary(const Json& value);

// A notice when the object gives a version, a message or a boolean
// "compatible"; none otherwise.
std::optional<ScannerCompatibilityNote> parseScannerCompatibility(const Json& value);

NumberTransferPreview parseBikeIdentityTransferPreview(const Json& answer);

}  // namespace nurv
