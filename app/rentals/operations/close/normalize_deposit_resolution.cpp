/*
 * Handles the deposit part of a close in two independent steps. normalizeDepositResolution looks
 * at the request alone and gives a Json form, and requireDepositResolutionMatch later compares
 * that form with the stored rental. The first needs no database, so a malformed request is refused
 * before the transaction opens.
 */
#include "rentals/operations/close/normalize_deposit_resolution.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "rentals/operations/inputs/normalise_sale_payment_method.h"
#include "rentals/operations/store/require_non_negative_money.h"
#include "rentals/operations/update/append_comment_line.h"

namespace nurv {

std::optional<Json> normalizeDepositResolution(const std::optional<RentalCloseDepositResolution>& resolution) {
    if (!resolution) return std::nullopt;
    const std::string action = toLowerText(trimText(resolution->action));
    if (action != "return" && action != "forfeit") {
        throw StateError("Rental deposit action must be return or forfeit.");
    }
    const std::optional<std::string> reason = trimmedOrNull(resolution->reason);
    if (action == "forfeit" && !reason) throw StateError("Укажите причину удержания залога.");
    const std::string method = trimText(resolution->payment_method.value_or(std::string()));
    // A forfeited deposit is not paid out, so a payout method contradicts the action; a blank
    // method counts as none.
    if (action == "forfeit" && !method.empty()) {
        throw StateError("У удержанного залога не бывает способа выплаты.");
    }
    Json normalized = Json::object({{"action", action}});
    if (reason) normalized["reason"] = *reason;
    if (!method.empty()) normalized["payment_method"] = requireRentalPaymentMethodCode(method);
    return normalized;
}

void requireDepositResolutionMatch(const Json& storedRental, const std::optional<Json>& resolution) {
    const Json amount = storedRental.value("deposit_amount", Json());
    // A missing amount counts as zero, so old rentals without the field pass as having no deposit.
    const Money deposit = amount.is_null() ? Money() : requireNonNegativeMoneyAmount(amount, "stored rental deposit");
    // Both parts are required: status "held" with amount 0 is not a held deposit, so a resolution
    // for it is refused.
    const bool held = lowerTrimmedText(storedRental.value("deposit_status", Json())) == "held" && deposit.isPositive();
    if (held && !resolution) {
        throw StateError("По прокату внесён денежный залог: верните или удержите его перед закрытием.");
    }
    if (!held && resolution) throw StateError("По этому прокату нет внесённого денежного залога.");
}

}  // namespace nurv
