#include "fiscal/api/kassa_operation.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/person_error_text.h"

namespace nurv {

namespace {

std::optional<std::string> kassaNonEmptyString(const Json& object, const char* key) {
    const Json* value = findMember(object, key);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    std::string text = value->get<std::string>();
    if (text.empty()) return std::nullopt;
    return text;
}

bool kassaLiteralTrue(const Json& object, const char* key) {
    const Json* value = findMember(object, key);
    return value != nullptr && value->is_boolean() && value->get<bool>();
}

}  // namespace

KassaOperation parseKassaOperation(const Json& answer) {
    const Json* operation = findMember(answer, "operation");
    if (operation == nullptr || !operation->is_object()) throw FormatError("Сервер вернул неполный ответ кассы.");
    KassaOperation parsed;
    parsed.operationId = memberString(*operation, "operation_id").value_or("");
    parsed.kind = memberString(*operation, "kind").value_or("") == "refund" ? "refund" : "sale";
    parsed.state = memberString(*operation, "state").value_or("");
    // Only a JSON integer is an amount; a fraction reads as 0.
    const Json* amount = findMember(*operation, "amount_kopecks");
    if (amount != nullptr && amount->is_number_integer()) parsed.amountKopecks = amount->get<std::int64_t>();
    if (const std::optional<std::string> problem = memberString(*operation, "problem")) {
        const std::string trimmed = trimText(*problem);
        if (!trimmed.empty()) parsed.problem = trimmed;
    }
    const Json* receipt = findMember(*operation, "receipt");
    if (receipt != nullptr && receipt->is_object()) {
        const Json* fd = findMember(*receipt, "fd");
        if (fd != nullptr && fd->is_number_integer()) parsed.fiscalDocumentNumber = fd->get<std::int64_t>();
    }
    parsed.cardStatus = kassaNonEmptyString(*operation, "card_status");
    parsed.receiptStatus = kassaNonEmptyString(*operation, "receipt_status");
    parsed.cardExternal = kassaLiteralTrue(*operation, "card_external");
    parsed.cloud = kassaLiteralTrue(*operation, "cloud");
    return parsed;
}

std::optional<KassaApiRefusal> mapServerError(const std::exception_ptr& failure) {
    if (!failure) return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiHttpError& error) {
        if (error.status() < 400 || error.status() > 499) return std::nullopt;
        const std::optional<Json> body = tryParseJson(error.body());
        if (body) {
            const Json* detail = findMember(*body, "detail");
            if (detail != nullptr && detail->is_object()) {
                if (const std::optional<std::string> message = memberString(*detail, "message")) {
                    std::string code;
                    if (const Json* codeValue = findMember(*detail, "code")) {
                        code = codeValue->is_string() ? codeValue->get<std::string>()
                               : codeValue->is_null() ? std::string()
                                                      : codeValue->dump();
                    }
                    return KassaApiRefusal(code, *message);
                }
            }
        }
        const std::string status = std::to_string(error.status());
        return KassaApiRefusal("http_" + status, "Сервер отказал (" + status + ").");
    } catch (...) {
        return std::nullopt;
    }
}

std::string kassaRefusalCode(const std::exception_ptr& failure) {
    if (!failure) return {};
    try {
        std::rethrow_exception(failure);
    } catch (const KassaApiRefusal& refusal) {
        return refusal.code();
    } catch (...) {
        return {};
    }
}

std::string kassaFailureText(const std::exception_ptr& failure) {
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const KassaServerError& refusal) {
            return personErrorText(refusal);
        } catch (...) {
        }
    }
    return "Нет связи с сервером NURV.";
}

}  // namespace nurv
