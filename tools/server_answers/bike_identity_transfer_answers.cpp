#include "server_answers/bike_identity_transfer_answers.h"

#include "core/base/text.h"

#include <utility>

namespace nurv::serving {

namespace {

Json transferCardSummary(const TransferBikeCard& card) {
    return Json{{"id", card.id},
                {"name", card.payload.value("name", std::string())},
                {"revision", card.revision},
                {"inventory_number", card.payload.value("inventory_number", Json())}};
}

Json transferProblem(const std::string& code, const std::string& message) {
    return Json{{"detail", Json{{"code", code}, {"message", message}}}};
}

}  // namespace

Json bikeIdentityPreviewAnswer(const TransferBikeCard& source, const TransferBikeCard& target,
                               const std::string& previewToken, Json blockers, Json warnings) {
    return Json{{"status", "preview"},
                {"preview_token", previewToken},
                {"transfer", Json{{"inventory_number", source.payload.value("inventory_number", Json())},
                                  {"qr_code", source.payload.value("qr_code", std::string())}}},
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
    const std::size_t reasonLength = utf16Length(trimText(text("reason")));
    if (reasonLength < 3 || reasonLength > 1000 || text("confirmation") != "ПЕРЕНЕСТИ" ||
        trimText(text("operation_id")).empty()) {
        outcome.status = 422;
        outcome.answer = transferProblem("bike_inventory_transfer_invalid", "Reason or confirmation missing");
        return outcome;
    }
    for (const char* key : {"inventory_number", "qr_code"}) {
        Json sourceValue = source.payload.value(key, Json());
        source.payload[key] = target.payload.value(key, Json());
        target.payload[key] = std::move(sourceValue);
    }
    ++source.revision;
    ++target.revision;
    outcome.answer = Json{{"status", "transferred"},
                          {"source_bike", transferCardSummary(source)},
                          {"target_bike", transferCardSummary(target)}};
    outcome.swapped = true;
    return outcome;
}

}  // namespace nurv::serving
