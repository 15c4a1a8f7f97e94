#pragma once
// What a close does with a held money deposit: the resolution's normal form,
// and the check that a resolution is given exactly when a deposit is held.

#include "core/base/json.h"

#include <optional>
#include <string>

namespace nurv {

struct RentalCloseDepositResolution {
    std::string action;  // "return" or "forfeit"
    std::optional<std::string> reason;
    std::optional<std::string> payment_method;
};

// {action[, reason][, payment_method]}, or none without a resolution; the
// refusal's StateError for a bad one.
std::optional<Json> normalizeDepositResolution(const std::optional<RentalCloseDepositResolution>& resolution);
// StateError "По прокату внесён денежный залог: верните или удержите его
// перед закрытием." or "По этому прокату нет внесённого денежного залога.".
void requireDepositResolutionMatch(const Json& storedRental, const std::optional<Json>& resolution);

}  // namespace nurv
