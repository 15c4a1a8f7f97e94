#pragma once
// The register shift request's answer and the texts that tell the cashier
// what happened on the point's fiscal register, with the difference between
// the cash the register counts and the cash the drawer should hold.

#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/text/money.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace nurv {

struct KassaShiftAnswer {
    std::string state = "unknown";
    bool own = false;
    bool notTaken = false;
    std::optional<std::int64_t> number;
    bool changed = false;
    std::optional<std::string> problem;
    std::optional<Money> cashInBox;
};

// A refusal of the register request by the server, with its message.
class KassaServerError : public AppError {
public:
    using AppError::AppError;
};

// The "shift" object of the answer ("Сервер вернул неполный ответ о смене
// кассы." without it).
KassaShiftAnswer parseKassaShiftAnswer(const Json& answer);

// Trimmed, with "." appended unless it ends with one.
std::string withFinalPeriod(const std::string& text);

std::string kassaShiftResultMessage(const std::exception_ptr& failure, bool opening,
                                    const std::optional<KassaShiftAnswer>& answer);
std::optional<std::string> terminalCashDifferenceMessage(bool opening, const std::optional<KassaShiftAnswer>& answer,
                                                         Money expected);

}  // namespace nurv
