#pragma once
// The register operation as the server reports it, and the refusals of the
// register API with the server's own words.

#include "cash/shifts/register/kassa_shift_answer.h"
#include "core/base/json.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace nurv {

struct KassaOperation {
    std::string operationId;
    std::string kind = "sale";  // "sale" or "refund"
    std::string state;
    std::int64_t amountKopecks = 0;
    std::optional<std::string> problem;
    std::optional<std::int64_t> fiscalDocumentNumber;
    std::optional<std::string> cardStatus;
    std::optional<std::string> receiptStatus;
    bool cardExternal = false;
    bool cloud = false;
};

// A refusal of a register request, with the server's code ("http_409" when
// the server named none) and its Russian message, shown unchanged.
class KassaApiRefusal final : public KassaServerError {
public:
    KassaApiRefusal(std::string code, const std::string& message) : KassaServerError(message), code_(std::move(code)) {}
    const std::string& code() const { return code_; }

private:
    std::string code_;
};

// The "operation" object of the answer; FormatError "Сервер вернул неполный
// ответ кассы." without one.
KassaOperation parseKassaOperation(const Json& answer);

// A 4xx ApiHttpError as the refusal it carries: the detail's code and
// message, else "http_" + status and "Сервер отказал (" + status + ").".
// Any other failure gives none.
std::optional<KassaApiRefusal> mapServerError(const std::exception_ptr& failure);

// The code of a KassaApiRefusal, else the empty text.
std::string kassaRefusalCode(const std::exception_ptr& failure);
// The message of a KassaServerError, else "Нет связи с сервером NURV.".
std::string kassaFailureText(const std::exception_ptr& failure);

}  // namespace nurv
