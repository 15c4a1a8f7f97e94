/*
 * Builds the JSON for swapping the inventory number and QR code of two bike cards. The preview
 * only reads the cards, while the execution checks the body in stages (ids and revisions, then the
 * token, then the typed fields) and changes both cards in place once the last stage has passed. A
 * refusal returns before the first write, so both cards stay as they were. The shared helpers give
 * previews and results the same reading of a stored number or code.
 */
#include "server_answers/bike_identity_transfer_answers.h"

#include "core/base/text.h"

#include <utility>

namespace nurv::serving {

namespace {

// The stored number as a number (a seed may keep it as digits text).
Json transferCardNumber(const TransferBikeCard& card) {
    const Json stored = card.payload.value("inventory_number", Json());
    if (!stored.is_string()) return stored;
    const std::string digits = trimText(stored.get<std::string>());
    // Text that is blank or holds a sign or a letter gives null. The limit of 12 digits keeps
    // std::stoll within 64 bits, so it cannot throw: "0042" becomes 42, a text of 13 digits null.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 12)
        return Json();
    return Json(std::stoll(digits));
}

// The code the card's printed label carries: the stored one, else the
// card's own "KR-BIKE:" code.
std::string transferCardCode(const TransferBikeCard& card) {
    const Json stored = card.payload.value("qr_code", Json());
    // A code of spaces only trims to nothing and so counts as not stored.
    const std::string code = stored.is_string() ? trimText(stored.get<std::string>()) : std::string();
    return code.empty() ? "KR-BIKE:" + card.id : code;
}

Json transferCardSummary(const TransferBikeCard& card) {
    return Json{{"id", card.id},
                {"name", card.payload.value("name", std::string())},
                {"revision", card.revision},
                {"inventory_number", transferCardNumber(card)}};
}

Json transferProblem(const std::string& code, const std::string& message) {
    return Json{{"detail", Json{{"code", code}, {"message", message}}}};
}

}  // namespace

Json bikeIdentityPreviewAnswer(const TransferBikeCard& source, const TransferBikeCard& target,
                               const std::string& previewToken, Json blockers, Json warnings) {
    return Json{
        {"status", "preview"},
        {"preview_token", previewToken},
        {"transfer", Json{{"inventory_number", transferCardNumber(source)}, {"qr_code", transferCardCode(source)}}},
        {"source_bike", transferCardSummary(source)},
        {"target_bike", transferCardSummary(target)},
        {"blockers", std::move(blockers)},
        {"warnings", std::move(warnings)},
        {"scanner_compatibility", Json{{"compatible", true}, {"minimum_android_version", "2.14"}}}};
}

BikeIdentityExecuteOutcome bikeIdentityExecuteOutcome(const Json& body, TransferBikeCard& source,
                                                      TransferBikeCard& target, const std::string& previewToken) {
    BikeIdentityExecuteOutcome outcome;
    const auto text = [&body](const char* key) {
        const auto found = body.find(key);
        return found != body.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    // An absent or non-integer revision reads as -1, which cannot match a card that counts up from
    // the default 1.
    const auto number = [&body](const char* key) {
        const auto found = body.find(key);
        return found != body.end() && found->is_number_integer() ? found->get<std::int64_t>() : std::int64_t{-1};
    };
    if (!body.is_object() || text("source_bike_id") != source.id || text("target_bike_id") != target.id ||
        number("source_expected_revision") != source.revision ||
        number("target_expected_revision") != target.revision) {
        outcome.status = 409;
        outcome.answer = transferProblem("bike_inventory_transfer_revision_conflict", "Cards changed");
        return outcome;
    }
    if (text("preview_token") != previewToken) {
        outcome.status = 409;
        outcome.answer = transferProblem("preview_token_mismatch", "Preview token does not match");
        return outcome;
    }
    // The reason is measured after trimming, so three spaces count as 0 and are refused.
    const std::size_t reasonLength = utf16Length(trimText(text("reason")));
    if (reasonLength < 3 || reasonLength > 1000 || text("confirmation") != "ПЕРЕНЕСТИ" ||
        trimText(text("operation_id")).empty()) {
        outcome.status = 422;
        outcome.answer = transferProblem("bike_inventory_transfer_invalid", "Reason or confirmation missing");
        return outcome;
    }
    // The stored values change places as they are, so digits kept as text stay text; a card
    // without a number passes on null.
    Json sourceNumber = source.payload.value("inventory_number", Json());
    source.payload["inventory_number"] = target.payload.value("inventory_number", Json());
    target.payload["inventory_number"] = std::move(sourceNumber);
    // The source's code must be read before the next line overwrites it, or the target would get
    // its own code back. With source "a" storing no code and target "b" storing "X", the source
    // ends with "X" and the target with "KR-BIKE:a".
    const std::string sourceCode = transferCardCode(source);
    source.payload["qr_code"] = transferCardCode(target);
    target.payload["qr_code"] = sourceCode;
    ++source.revision;
    ++target.revision;
    outcome.answer = Json{{"status", "transferred"},
                          {"source_bike", transferCardSummary(source)},
                          {"target_bike", transferCardSummary(target)}};
    outcome.swapped = true;
    return outcome;
}

}  // namespace nurv::serving
