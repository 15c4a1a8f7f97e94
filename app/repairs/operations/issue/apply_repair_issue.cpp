#include "repairs/operations/issue/apply_repair_issue.h"

#include "cache/records/part_stock_record.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/crypto/identifiers.h"
#include "core/errors/errors_operations.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"
#include "rentals/operations/store/build_income_cache_row.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/encode_json_text_canonical.h"
#include "rentals/operations/store/load_live_child_rows.h"
#include "rentals/operations/store/payload_member.h"
#include "rentals/operations/store/require_live_entity_cache_row.h"
#include "rentals/operations/store/require_server_uuid.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"
#include "repairs/operations/issue/repair_issue_intents.h"
#include "repairs/operations/issue/repair_issue_lines.h"
#include "repairs/operations/store/repair_errors.h"
#include "repairs/operations/store/repair_ledger.h"
#include "repairs/operations/store/repair_rows.h"
#include "repairs/operations/vocabulary/payment_words.h"
#include "repairs/operations/vocabulary/repair_amounts.h"

#include <algorithm>
#include <cmath>
#include <regex>
#include <vector>

namespace nurv {

namespace {

bool isServerUuidText(const std::string& text) {
    static const std::regex pattern("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
    return std::regex_match(text, pattern);
}

// The live line rows of a type whose payload repair_id is exactly the
// repair id. They are read on the parent index (which holds the trimmed
// repair id, so it finds a superset) and kept when the untrimmed id is
// equal; the lines of other repairs are neither read nor decoded, so a
// broken line of another repair does not stop this issue.
std::vector<Json> exactRepairLineRows(SqliteDatabase& tx, const std::string& entityType, const std::string& repairId) {
    std::vector<Json> rows;
    for (Json& row : loadLiveChildRows(tx, entityType, "repair_id", repairId)) {
        if (payloadMemberText(decodeEntityPayload(row), "repair_id") == repairId) rows.push_back(std::move(row));
    }
    return rows;
}

struct IssueLines {
    std::vector<Json> snapshot;
    std::int64_t savedKopecks = 0;  // the lines as the save rounded them
};

IssueLines issueLinesOf(const std::vector<Json>& rows, const char* idKey, const char* categoryCode,
                        const std::string& lineWord, const std::string& labelWord) {
    IssueLines lines;
    for (const Json& row : rows) {
        const Json payload = decodeEntityPayload(row);
        const std::string lineId = toLowerText(trimText(jsonTextForm(row.value("entity_id", Json()))));
        if (!isServerUuidText(lineId)) throw StateError("repair " + lineWord + " line must have a valid server UUID.");
        if (!isServerUuidText(toLowerText(trimText(payloadMemberText(payload, idKey))))) {
            throw StateError("repair " + lineWord + " must have a valid server UUID.");
        }
        const double quantity = requireFinitePositive(payloadMember(payload, "qty"), labelWord + " quantity " + lineId);
        const Money price =
            requireFiniteNonNegativeMoney(payloadMember(payload, "price"), labelWord + " price " + lineId);
        lines.savedKopecks = addKopecks(lines.savedKopecks, lineAmountKopecks(quantity, price));
        lines.snapshot.push_back(buildRepairSnapshotLine(row, idKey, categoryCode));
    }
    std::stable_sort(lines.snapshot.begin(), lines.snapshot.end(), [](const Json& a, const Json& b) {
        return compareUtf16(a.at("line_id").get<std::string>(), b.at("line_id").get<std::string>()) < 0;
    });
    return lines;
}

Json intentHead(const RepairIssueCommand& c) {
    Json value = Json::object();
    for (const char* key : {"operation_id", "repair_id", "expected_revision", "point_id", "shift_id", "employee_id",
                            "payment_method", "payment_status", "audit_reason", "occurred_at"}) {
        if (c.command.contains(key)) value[key] = c.command.at(key);
    }
    value["intent_fingerprint"] = c.fingerprint;
    return value;
}

std::string intentSummary(const RepairIssueCommand& c, Money total) {
    std::string summary;
    for (const std::string& part : {c.clientName, c.bikeName, formatRublesExact(total)}) {
        if (part.empty()) continue;
        if (!summary.empty()) summary += " — ";
        summary += part;
    }
    return summary;
}

std::string methodDisplay(const std::string& method) {
    if (method == "card") return "Карта";
    if (method == "transfer") return "Перевод";
    return "Наличные";
}

}  // namespace

void applyRepairIssue(BusinessOperationStore& store, SqliteDatabase& tx, const RepairIssueCommand& c) {
    EntityCacheStore& cache = store.entityCache();
    if (const std::optional<Json> replay = tx.queryOne(
            "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'business_operations' AND entity_id = ? "
            "AND operation <> 'delete' LIMIT 1",
            {c.operationId})) {
        if (isSameRepairIssueReplay(decodeEntityPayload(*replay), c)) return;
        throw RepairIssueOperationConflict();
    }
    if (!listRepairIssueIntents(tx, c.repairId).empty()) throw RepairIssuePendingAcknowledgement();

    const Json repairRow = requireLiveEntityCacheRow(tx, "repairs", c.repairId);
    const Json stored = decodeEntityPayload(repairRow);
    const bool reopened = toIntLenient(payloadMember(stored, "reopen_count")) > 0 ||
                          !trimText(payloadMemberText(stored, "reopened_at")).empty();
    if (reopened && !c.auditReason) throw StateError("Для повторной выдачи возобновлённого ремонта укажи причину.");
    const std::int64_t revision = maxRevision(repairRow, stored);
    const std::int64_t expected = c.command.at("expected_revision").get<std::int64_t>();
    if (revision != expected) throw RepairIssueRevisionConflict();
    if (!isIssuableRepairStatus(payloadMemberText(stored, "status"))) {
        throw StateError("Ремонт уже выдан либо находится в состоянии, из которого выдача запрещена.");
    }

    const Money total = requireFiniteNonNegativeMoney(payloadMember(stored, "total_amount"), "Сумма ремонта");
    const Money paid = requireFiniteNonNegativeMoney(payloadMember(stored, "paid_amount"), "Оплаченная сумма ремонта");
    if (paid > total) throw RepairIssueRejected("Оплаченная сумма ремонта превышает итоговую.");
    const std::string storedStatus = normalizePaymentStatus(payloadMemberText(stored, "payment_status")).value_or("");
    const bool consistent = (storedStatus == "unpaid" && paid.isZero()) ||
                            (storedStatus == "partial" && paid.isPositive() && paid < total) ||
                            (storedStatus == "paid" && paid == total);
    if (!consistent) {
        throw RepairIssueRejected("Сохранённый статус оплаты ремонта не соответствует оплаченной сумме.");
    }
    const bool collect = c.paymentStatus == "paid";
    if (!collect && !paid.isZero()) {
        throw RepairIssueRejected("Нельзя выдать частично или полностью оплаченный ремонт как неоплаченный.");
    }
    if (collect && paid.isPositive() && paid < total && sumHeldRepairPrepayment(tx, c.repairId) != paid) {
        throw RepairIssueRejected(
            "A legacy partial repair payment must be reconciled before repair_issue.v2 can collect the remainder.");
    }
    const Money remainder = collect ? total - paid : Money();
    if (!c.split.empty()) {
        Money sum;
        for (const auto& [method, amount] : c.split) sum += amount;
        if (sum != remainder) {
            throw RepairIssueRejected("Наличные, карта и перевод вместе должны дать остаток к оплате " +
                                      formatRublesExact(remainder) + ".");
        }
    }

    const std::vector<Json> serviceRows = exactRepairLineRows(tx, "repair_services", c.repairId);
    const std::vector<Json> partRows = exactRepairLineRows(tx, "repair_parts", c.repairId);
    const IssueLines services = issueLinesOf(serviceRows, "service_id", "repair.service", "service", "Repair service");
    const IssueLines parts = issueLinesOf(partRows, "part_id", "repair.part", "part", "Repair part");
    // The stored total was summed by the save from exact kopeck line amounts;
    // comparing with the snapshot's double rounding would refuse 0.5 × 2.01.
    const Money savedTotal = Money::fromKopecks(services.savedKopecks + parts.savedKopecks);
    if (savedTotal != total) {
        throw RepairIssueRejected(
            "Repair total no longer matches its immutable service and part lines. Synchronize before issuing it.");
    }
    const std::string lineHash = repairLineSnapshotDigest(services.snapshot, parts.snapshot);

    std::vector<const Json*> pendingRows;
    for (const Json& row : partRows) {
        const std::string state = normalizeCodeTextOf(payloadMember(decodeEntityPayload(row), "writeoff_status"));
        if (state == "pending") {
            pendingRows.push_back(&row);
        } else if (state != "written_off" && state != "writeoff" && state != "done" && state != "sold") {
            throw RepairInputRejected("Неизвестный статус списания у запчасти ремонта " +
                                      jsonTextForm(row.value("entity_id", Json())) +
                                      ". Обновите данные перед выдачей.");
        }
    }
    std::vector<std::pair<std::string, double>> required;
    for (const Json* row : pendingRows) {
        const Json payload = decodeEntityPayload(*row);
        const std::string partId = trimText(payloadMemberText(payload, "part_id"));
        if (partId.empty()) throw StateError("Не найден серверный идентификатор запчасти ремонта.");
        const double quantity =
            requireFinitePositive(payloadMember(payload, "qty"),
                                  "Количество запчасти ремонта " + jsonTextForm(row->value("entity_id", Json())));
        const auto same =
            std::find_if(required.begin(), required.end(), [&](const auto& e) { return e.first == partId; });
        if (same != required.end()) {
            same->second += quantity;
        } else {
            required.emplace_back(partId, quantity);
        }
    }

    const std::string intentKey = repairIssueIntentKey(c.operationId);
    Json intent = intentHead(c);
    const Json head = intent;
    intent["state"] = "Preparing";
    intent["fingerprint"] = sha256HexOfText(encodeJsonTextCanonical(head));
    intent["created_at"] = store.clock().now().toUtc().toIso8601();
    tx.execute("INSERT INTO app_meta (key, value) VALUES (?, ?)", {intentKey, intent.dump()});

    for (const auto& [partId, quantity] : required) {
        const Json row = requireLiveEntityCacheRow(tx, "parts", partId);
        Json payload = decodeEntityPayload(row);
        std::string name = trimText(payloadMemberText(payload, "name"));
        if (name.empty()) name = partId;
        const char* stockKey = partStockKey(payload);
        const double stock =
            requireNonNegativeRepairInput(payloadMember(payload, stockKey), "Остаток запчасти " + name);
        if (stock + 0.0001 < quantity) {
            throw RepairInputRejected("Недостаточно запчасти \"" + name + "\": остаток " + quantityNumberText(stock) +
                                      ", требуется " + quantityNumberText(quantity) + ".");
        }
        const std::int64_t partRevision = maxRevision(row, payload) + 1;
        std::string partPoint = payloadMemberText(payload, "point_id");
        if (partPoint.empty()) partPoint = c.pointId;
        payload["id"] = partId;
        payload[stockKey] = quantityJsonValue(stock - quantity);
        payload["updated_at"] = c.at;
        payload["revision"] = partRevision;
        upsertProjectedEntityRow(cache, tx, partId, "parts", c.at, payload, partPoint, partRevision);
    }
    for (const Json* row : pendingRows) {
        Json payload = decodeEntityPayload(*row);
        const std::string lineId = jsonTextForm(row->value("entity_id", Json()));
        const std::int64_t lineRevision = maxRevision(*row, payload) + 1;
        payload["id"] = lineId;
        payload["writeoff_status"] = "written_off";
        payload["updated_at"] = c.at;
        payload["revision"] = lineRevision;
        upsertProjectedEntityRow(cache, tx, lineId, "repair_parts", c.at, payload, c.pointId, lineRevision);
    }

    Json method;
    if (!c.warranty) {
        const std::string storedMethod = toLowerText(trimText(payloadMemberText(stored, "payment_method")));
        const std::string code = c.paymentCode.value_or("");
        if (!remainder.isZero() || storedMethod.empty()) {
            method =
                paid.isZero() || storedMethod.empty() ? code : (code == storedMethod ? code : std::string("mixed"));
        } else {
            method = storedMethod;
        }
    }
    Json repair = stored;
    repair["id"] = c.repairId;
    repair["status"] = "issued";
    repair["master_id"] = payloadMember(stored, "master_id");
    repair["paid_amount"] = moneyJsonReal(collect ? total : paid);
    repair["payment_method"] = method;
    repair["payment_status"] = collect ? std::string("paid") : storedStatus;
    repair["issued_at"] = c.at;
    repair["closed_at"] = c.at;
    repair["completed_at"] = c.at;
    repair["updated_at"] = c.at;
    repair["revision"] = revision + 1;
    upsertProjectedEntityRow(cache, tx, c.repairId, "repairs", c.at, repair, c.pointId, revision + 1);

    std::optional<std::pair<std::string, Json>> client;
    if (collect && remainder.isPositive() && c.paymentCode == "client_balance") {
        const std::string clientId = requireServerUuid(payloadMember(stored, "client_id"), "repair client");
        const Json clientRow = requireLiveEntityCacheRow(tx, "clients", clientId);
        Json clientPayload = decodeEntityPayload(clientRow);
        const Money balance = Money::fromRoubles(toDoubleLenient(payloadMember(clientPayload, "balance")));
        if (remainder > balance) {
            throw StateError("Insufficient client balance: available " + formatMoneyTwoDecimals(balance) +
                             ", required " + formatMoneyTwoDecimals(remainder) + ".");
        }
        clientPayload["balance"] = moneyJsonReal(balance - remainder);
        clientPayload["updated_at"] = c.at;
        clientPayload["revision"] = maxRevision(clientRow, clientPayload) + 1;
        client.emplace(payloadMemberText(stored, "client_id"), clientPayload);
    }

    Json cashEntries = Json::array();
    if (collect && remainder.isPositive() && c.paymentCode != "client_balance") {
        struct Entry {
            std::string name, method, display, comment;
            Money amount;
        };
        std::vector<Entry> entries;
        if (c.paymentCode == "mixed") {
            for (const auto& [splitMethod, amount] : c.split) {
                entries.push_back({"repair_issue_payment:cash_operation:" + splitMethod, splitMethod,
                                   methodDisplay(splitMethod), "Оплата ремонта", amount});
            }
        } else {
            entries.push_back({"repair_issue_payment:cash_operation", c.paymentCode.value_or(""), c.paymentLabel,
                               paid.isZero() ? "Оплата ремонта" : "Доплата за ремонт", remainder});
        }
        for (const Entry& entry : entries) {
            IncomeCacheRowFields fields;
            // Derived from the operation, so a second issue after a reopen
            // keeps the first issue's rows.
            fields.id = deriveNameBasedUuid(c.operationId, entry.name);
            fields.shiftId = c.shiftId ? Json(*c.shiftId) : Json();
            fields.pointId = c.pointId;
            fields.category = "Ремонт";
            fields.amount = entry.amount;
            fields.paymentMethod = entry.method;
            fields.paymentTypeDisplay = entry.display;
            fields.comment = entry.comment;
            fields.entityType = "repair_issue_payment";
            fields.entityId = c.repairId;
            fields.at = c.at;
            fields.date = formatDateYmd(c.atInstant.toLocal());
            fields.employeeId = c.employeeId;
            fields.employee = &c.master;
            fields.actor = c.login;
            const Json row = buildIncomeCacheRow(fields);
            upsertProjectedEntityRow(cache, tx, fields.id, "cash_operations", c.at, row, c.pointId, 1);
            cashEntries.push_back(row);
        }
    }
    if (client) {
        const std::int64_t clientRevision = client->second.at("revision").get<std::int64_t>();
        upsertProjectedEntityRow(cache, tx, client->first, "clients", c.at, client->second, "", clientRevision);
    }

    Json payload = Json::object();
    payload["id"] = c.operationId;
    payload["kind"] = "repair_issue";
    payload["contract_version"] = "repair_issue.v2";
    for (const char* key : {"repair_id", "expected_revision", "point_id", "shift_id", "employee_id", "payment_method",
                            "payment_status", "audit_reason", "occurred_at"}) {
        if (c.command.contains(key)) payload[key] = c.command.at(key);
    }
    payload["intent_fingerprint"] = c.fingerprint;
    payload["service_lines"] = Json(services.snapshot);
    payload["part_lines"] = Json(parts.snapshot);
    payload["line_snapshot_hash"] = lineHash;
    payload["cash_entries"] = cashEntries;
    store.stageBusinessOperation(tx, newBusinessOperationUuid(), c.at, c.operationId, payload, c.pointId);

    Json queued = head;
    queued["state"] = "QueuedUnacknowledged";
    queued["summary"] = intentSummary(c, total);
    queued["fingerprint"] = sha256HexOfText(encodeJsonTextCanonical(payload));
    queued["created_at"] = store.clock().now().toUtc().toIso8601();
    tx.execute("UPDATE app_meta SET value = ? WHERE key = ?", {queued.dump(), intentKey});
}

}  // namespace nurv
