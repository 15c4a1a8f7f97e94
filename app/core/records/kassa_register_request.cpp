#include "core/records/kassa_register_request.h"

#include "core/base/text.h"

#include <utility>

namespace nurv {
namespace {

template <typename Request>
Json commonKeys(const Request& request) {
    Json body = Json::object();
    body["operation_id"] = request.operationId;
    body["point_id"] = request.pointId;
    body["purpose"] = request.purpose;
    body["method"] = request.method;
    body["amount_kopecks"] = request.amountKopecks;
    body["occurred_at"] = request.occurredAt.toUtc().toIso8601();
    body["subject_kind"] = request.subjectKind;
    body["subject_id"] = request.subjectId;
    return body;
}

}  // namespace

KassaPaymentRequest KassaPaymentRequest::forAttempt(std::string attemptOperationId, bool attemptCardExternal) const {
    KassaPaymentRequest copy = *this;
    copy.operationId = std::move(attemptOperationId);
    copy.cardExternal = attemptCardExternal;
    return copy;
}

KassaRefundRequest KassaRefundRequest::forAttempt(std::string attemptOperationId, bool attemptCardExternal) const {
    KassaRefundRequest copy = *this;
    copy.operationId = std::move(attemptOperationId);
    copy.cardExternal = attemptCardExternal;
    return copy;
}

std::optional<std::string> normalizeCustomerPhone(const std::optional<std::string>& phone) {
    if (!phone) return std::nullopt;
    std::string trimmed = trimText(*phone);
    const std::size_t length = utf16Length(trimmed);
    if (length < 1 || length > 64) return std::nullopt;
    int digits = 0;
    for (char c : trimmed)
        if (c >= '0' && c <= '9') ++digits;
    if (digits < 10) return std::nullopt;
    return trimmed;
}

Json kassaPaymentJson(const KassaPaymentRequest& request) {
    Json body = commonKeys(request);
    if (request.lines.size() >= 2) {
        Json lines = Json::array();
        for (const KassaPaymentLine& line : request.lines)
            lines.push_back(Json{{"purpose", line.purpose}, {"amount_kopecks", line.amountKopecks}});
        body["lines"] = std::move(lines);
    }
    if (request.cardExternal) body["card_external"] = true;
    if (std::optional<std::string> phone = normalizeCustomerPhone(request.customerPhone))
        body["customer_phone"] = *phone;
    return body;
}

Json kassaRefundJson(const KassaRefundRequest& request) {
    Json body = commonKeys(request);
    if (request.refundOf) body["refund_of"] = *request.refundOf;
    if (request.cardExternal) body["card_external"] = true;
    return body;
}

}  // namespace nurv
