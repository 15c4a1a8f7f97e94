// Clients at the stand-in: found by phone or created, blacklisted and
// cleared, their debts recorded and paid.

#include "core/base/text.h"

#include "core/records/money_value.h"
#include "standin_operation_support.h"

namespace nurv::standin {

namespace {

std::string digitsOf(const std::string& text) {
    std::string digits;
    for (const char c : text) {
        if (c >= '0' && c <= '9') digits.push_back(c);
    }
    return digits.size() > 10 ? digits.substr(digits.size() - 10) : digits;
}

// The client of that phone, when the server knows one.
std::optional<StoredEntity> clientByPhone(const StandinState& state, const std::string& phone) {
    const std::string wanted = digitsOf(phone);
    const Json* rows = findMember(state.document().at("entities"), "clients");
    if (rows == nullptr || wanted.empty()) return std::nullopt;
    for (const auto& [id, row] : rows->items()) {
        std::optional<StoredEntity> client = liveEntity(state, "clients", id);
        if (client && digitsOf(operationText(client->payload, "phone")) == wanted) return client;
    }
    return std::nullopt;
}

Json clientResolveOrCreate(OperationRun& run) {
    const std::string phone = operationText(run.payload, "normalized_phone");
    std::string clientId = operationText(run.payload, "requested_client_id");
    if (phone.empty() || clientId.empty()) {
        throw StandinRefusal("payload_validation_error", "В создании клиента нет телефона или клиента.");
    }
    Json patch = Json::object();
    if (const std::optional<StoredEntity> known = clientByPhone(run.state, phone); known && known->id != clientId) {
        // The phone belongs to a client the server has: that one is answered.
        clientId = known->id;
    } else if (!liveEntity(run.state, "clients", clientId)) {
        patch = operationFields(
            run.payload, {"full_name", "document_number", "comment", "referral_source", "registration_promo_code"});
        patch["phone"] = phone;
        patch["registration_point_id"] = operationMember(run.payload, "point_id");
        patch["point_id"] = operationMember(run.payload, "point_id");
        patch["created_at"] = operationMember(run.payload, "occurred_at");
        patch["club_card"] = false;
        // A new client starts with empty balances, as the server's record has them.
        patch["balance"] = 0;
        patch["bonus_balance"] = 0;
    }
    if (operationMember(run.payload, "club_card", false) == Json(true)) patch["club_card"] = true;
    patch["local_state"] = nullptr;
    const StoredEntity client = mergeEntity(run, "clients", clientId, patch);
    return Json{{"client_id", client.id},
                {"client_revision", client.revision},
                {"created", clientId == operationText(run.payload, "requested_client_id")}};
}

Json clientBlacklistChange(OperationRun& run) {
    requireRole(run, {"admin", "super_admin"}, "client_blacklist_admin_required",
                "Менять чёрный список может только администратор.");
    const StoredEntity client = requireLiveEntity(run.state, "clients", operationText(run.payload, "client_id"),
                                                  "operational_record_not_found", "Клиент не найден на сервере.");
    requireCurrentRevision(client, run.payload, "expected_revision", "operational_record_revision_conflict");
    const bool listed = operationMember(run.payload, "blacklisted", false) == Json(true);
    const StoredEntity written =
        mergeEntity(run, "clients", client.id,
                    Json{{"is_blacklisted", listed},
                         {"blacklist_reason", listed ? operationMember(run.payload, "reason") : Json(nullptr)},
                         {"blacklist_updated_at", operationMember(run.payload, "occurred_at")},
                         {"blacklist_updated_by_user_id", run.actor.userId},
                         {"local_state", nullptr}});
    return Json{{"client_id", written.id}, {"client_revision", written.revision}};
}

Json clientDebtCreate(OperationRun& run) {
    const StoredEntity client = requireLiveEntity(run.state, "clients", operationText(run.payload, "client_id"),
                                                  "operational_record_not_found", "Клиент не найден на сервере.");
    const Money amount = operationMoney(run.payload, "amount");
    if (!amount.isPositive()) throw StandinRefusal("payload_validation_error", "Сумма долга должна быть больше нуля.");
    // Under the id the desk derives for its own row of the debt: the pulled
    // row replaces that one instead of standing beside it as a second debt.
    const StoredEntity debt = mergeEntity(run, "client_debts", derivedCashRowId(run, "client-debt"),
                                          Json{{"client_id", client.id},
                                               {"point_id", operationMember(run.payload, "point_id")},
                                               {"employee_id", operationMember(run.payload, "employee_id")},
                                               {"inventory_id", operationMember(run.payload, "inventory_id")},
                                               {"source_type", "manual"},
                                               {"source_id", run.operationId},
                                               {"amount", moneyJsonReal(amount)},
                                               {"outstanding_amount", moneyJsonReal(amount)},
                                               {"reason", operationMember(run.payload, "reason")},
                                               {"status", "open"},
                                               {"occurred_at", operationMember(run.payload, "occurred_at")}});
    writeCashLines(run, operationMember(run.payload, "cash_entries"));
    return Json{{"debt_id", debt.id}, {"client_id", client.id}};
}

// A payment settles the client's open debts, oldest first.
Json clientDebtPayment(OperationRun& run) {
    const std::string clientId = operationText(run.payload, "client_id");
    requireLiveEntity(run.state, "clients", clientId, "operational_record_not_found", "Клиент не найден на сервере.");
    requireNamedShiftOpen(run);
    Money left = operationMoney(run.payload, "amount");
    std::vector<StoredEntity> debts = childrenOf(run.state, "client_debts", "client_id", clientId);
    std::sort(debts.begin(), debts.end(), [](const StoredEntity& a, const StoredEntity& b) {
        return operationText(a.payload, "occurred_at") < operationText(b.payload, "occurred_at");
    });
    for (const StoredEntity& debt : debts) {
        const Money owed = operationMoney(debt.payload, "outstanding_amount");
        if (!left.isPositive() || !owed.isPositive() || operationText(debt.payload, "status") != "open") continue;
        const Money paid = std::min(owed, left);
        left -= paid;
        const Money rest = owed - paid;
        mergeEntity(run, "client_debts", debt.id,
                    Json{{"outstanding_amount", moneyJsonReal(rest)}, {"status", rest.isPositive() ? "open" : "paid"}});
    }
    writeCashLines(run, operationMember(run.payload, "cash_entries"));
    return Json{{"client_id", clientId}};
}

}  // namespace

const std::vector<OperationKindEntry>& clientOperationKinds() {
    static const std::vector<OperationKindEntry> kinds = {
        {"client_resolve_or_create", clientResolveOrCreate},
        {"client_blacklist_change", clientBlacklistChange},
        {"client_debt_create", clientDebtCreate},
        {"client_debt_payment", clientDebtPayment},
    };
    return kinds;
}

}  // namespace nurv::standin
