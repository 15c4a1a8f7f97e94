/*
 * Turns the server's JSON answer to a transfer preview into typed values. The small readers are
 * lenient: odd or missing input becomes an empty text, a zero or a null instead of an error. The
 * parse functions built on them decide which gaps matter. A bad status, token, number, QR code or
 * bike card raises FormatError, while messages and the scanner note may be absent.
 */
#include "inventory/transfer/bike_identity_transfer_preview.h"

#include "core/base/errors.h"
#include "core/base/text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace nurv {

namespace {

// A value's text form, trimmed; a missing or null value is empty.
std::string previewText(const Json& value) {
    // Numbers and booleans are turned into text too, so an id sent as 12 reads the same as "12".
    // Objects and arrays give an empty text.
    if (value.is_null()) return {};
    if (value.is_string()) return trimText(value.get<std::string>());
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    if (value.is_number_integer() || value.is_number_unsigned() || value.is_number_float()) return value.dump();
    return {};
}

const Json& previewField(const Json& object, const char* key) {
    // One shared null stands for anything missing, which lets calls be chained without checks.
    // Otherwise the reference points into the given object and is valid only while that object
    // lives.
    static const Json missing;
    if (!object.is_object()) return missing;
    const auto found = object.find(key);
    return found == object.end() ? missing : *found;
}

bool isLowerHexToken(const std::string& token) {
    // Upper-case digits are refused, so the caller lowers the token before asking.
    if (token.size() != 64) return false;
    for (const char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace

// Zero stands for unreadable input as well as for a real zero, so callers that need a value test
// for a positive one.
std::int64_t lenientInteger(const Json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        return unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? 0
                   : static_cast<std::int64_t>(unsignedValue);
    }
    if (value.is_number_float()) {
        // The fraction is dropped, so 12.9 gives 12. The bound lies just under the 64-bit maximum
        // of about 9.22e18, which keeps the cast defined; infinities and NaN give 0.
        const double number = std::trunc(value.get<double>());
        if (!std::isfinite(number) || std::fabs(number) > 9.0e18) return 0;
        return static_cast<std::int64_t>(number);
    }
    if (!value.is_string()) return 0;
    const std::string text = trimText(value.get<std::string>());
    std::int64_t parsed = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // from_chars does not accept a leading plus, so it is skipped here. The whole text must then
    // be used up: "+42" gives 42, but "42a" and values out of range give 0.
    if (begin != end && *begin == '+') ++begin;
    const auto [ptr, error] = std::from_chars(begin, end, parsed);
    if (text.empty() || error != std::errc() || ptr != end) return 0;
    return parsed;
}

// Keeps the server's order and any duplicates. An object gives its message, or its code when the
// message is empty; entries without text are dropped, and anything but an array gives an empty
// list.
std::vector<std::string> parsePreviewMessages(const Json& value) {
    std::vector<std::string> messages;
    if (!value.is_array()) return messages;
    for (const Json& element : value) {
        std::string text;
        if (element.is_object()) {
            text = previewText(previewField(element, "message"));
            if (text.empty()) text = previewText(previewField(element, "code"));
        } else {
            text = previewText(element);
        }
        if (!text.empty()) messages.push_back(std::move(text));
    }
    return messages;
}

NumberTransferBikeCard parseBikeIdentitySummary(const Json& value) {
    if (!value.is_object()) throw FormatError(kBrokenTransferCardText);
    NumberTransferBikeCard summary;
    summary.id = previewText(previewField(value, "id"));
    summary.revision = lenientInteger(previewField(value, "revision"));
    // The id and a positive revision are required, as the transfer flow compares both with its own
    // cards. The name may be empty, and a number below 1 leaves the field unset.
    if (summary.id.empty() || summary.revision <= 0) throw FormatError(kBrokenTransferCardText);
    summary.name = previewText(previewField(value, "name"));
    const std::int64_t number = lenientInteger(previewField(value, "inventory_number"));
    if (number >= 1) summary.inventoryNumber = number;
    return summary;
}

std::optional<ScannerCompatibilityNote> parseScannerCompatibility(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    ScannerCompatibilityNote notice;
    const std::string version = previewText(previewField(value, "minimum_android_version"));
    if (!version.empty()) notice.minimumAndroidVersion = version;
    notice.message = previewText(previewField(value, "message"));
    // Only the presence of the flag counts; its value is not kept. An object holding just
    // "compatible": false still gives a note, with an empty message.
    const bool compatibleGiven = previewField(value, "compatible").is_boolean();
    if (!notice.minimumAndroidVersion && notice.message.empty() && !compatibleGiven) return std::nullopt;
    return notice;
}

NumberTransferPreview parseBikeIdentityTransferPreview(const Json& answer) {
    // An answer that is not an object has no fields, so it reads as an empty status and is refused
    // here.
    if (toLowerText(previewText(previewField(answer, "status"))) != "preview")
        throw FormatError(kBrokenTransferPreviewText);
    NumberTransferPreview preview;
    // The token is lowered before the check, so an upper-case one passes and is kept in lower
    // case.
    preview.previewToken = toLowerText(previewText(previewField(answer, "preview_token")));
    if (!isLowerHexToken(preview.previewToken)) throw FormatError(kBrokenTransferPreviewText);
    const Json& transfer = previewField(answer, "transfer");
    if (!transfer.is_object()) throw FormatError(kBrokenTransferPreviewText);
    preview.inventoryNumber = lenientInteger(previewField(transfer, "inventory_number"));
    // The code itself is not kept; a transfer without one is not trusted.
    if (preview.inventoryNumber <= 0 || previewText(previewField(transfer, "qr_code")).empty())
        throw FormatError(kBrokenTransferPreviewText);
    preview.blockers = parsePreviewMessages(previewField(answer, "blockers"));
    preview.warnings = parsePreviewMessages(previewField(answer, "warnings"));
    // Both cards are required: a broken or missing one raises and discards the whole preview.
    preview.source = parseBikeIdentitySummary(previewField(answer, "source_bike"));
    preview.target = parseBikeIdentitySummary(previewField(answer, "target_bike"));
    preview.scannerNotice = parseScannerCompatibility(previewField(answer, "scanner_compatibility"));
    return preview;
}

}  // namespace nurv
