#include "server_answers/partner_answers.h"

namespace nurv::serving {

Json partnerPayoutReceiptAnswer(const Json& body, const std::string& partnerId, const std::string& payoutId,
                                const std::string& cashOperationId) {
    return Json{{"id", payoutId},
                {"operation_id", body.value("operation_id", Json())},
                {"state", "applied"},
                {"partner_id", partnerId},
                {"point_id", body.value("point_id", Json())},
                {"amount", body.value("amount", Json())},
                {"payment_method", body.value("payment_method", Json())},
                {"occurred_at", body.value("occurred_at", Json())},
                {"comment", body.value("comment", Json())},
                {"withdrawal_request_id", body.value("withdrawal_request_id", Json())},
                {"cash_operation_id", cashOperationId}};
}

Json partnerWithdrawalRequestAnswer(const Json& body, const std::string& partnerId, const std::string& state) {
    return Json{{"id", body.value("operation_id", Json())},
                {"partner_id", partnerId},
                {"amount", body.value("amount", Json())},
                {"state", state},
                {"occurred_at", body.value("occurred_at", Json())}};
}

Json partnerDashboardAnswer(const std::string& partnerId, const std::string& paidOut, int bikes) {
    return Json{{"totals", {{"rentals", 0}, {"revenue", "0.00"}, {"partner_accrued", "0.00"}}},
                {"balance", {{"paid_out", paidOut}, {"outstanding", "0.00"}}},
                {"fleet", {{"bikes", bikes}}},
                {"partner", {{"id", partnerId}}},
                {"complete", true},
                {"months", Json::array()},
                {"bikes", Json::array()},
                {"recent_payouts", Json::array()}};
}

Json partnerRefusalAnswer(const std::string& code, const std::string& message) {
    return Json{{"detail", {{"code", code}, {"message", message}}}};
}

}  // namespace nurv::serving
