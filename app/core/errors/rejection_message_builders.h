#pragma once
// The rejection messages that carry the amounts and names of the refusal's
// payload (see rejection_payload.h); each falls back to a message without
// them when the payload or a value is missing.

#include "core/base/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace nurv {

// Each builder takes the error (its text, or a JSON value) and the optional
// detail text (the stored server answer).

// A rental close whose cash deposit refund the drawer cannot pay.
std::string describeDepositCashShortage(const Json& error, const std::optional<std::string>& detail);
// An automatic cash refund of a correction that the drawer cannot pay;
// `label` names the correction ("Корректировка ремонта").
std::string describeCashRefundShortage(const Json& error, const std::optional<std::string>& detail,
                                       std::string_view label);
// A repair correction that would cut a salary already paid out.
std::string describePayrollOverpaid(const Json& error, const std::optional<std::string>& detail);
// A bike that another active rental holds.
std::string describeBikeConflict(const Json& error, const std::optional<std::string>& detail);
// A repair surcharge that the client's balance cannot cover.
std::string describeClientBalanceShortage(const Json& error, const std::optional<std::string>& detail);
// A repair correction that needs more of a part than is in stock.
std::string describePartStockShortage(const Json& error, const std::optional<std::string>& detail);

}  // namespace nurv
