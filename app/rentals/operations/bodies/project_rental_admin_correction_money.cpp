/*
 * Carries the money side of a rental correction into the cached cash operations and the client's
 * balance. The payment split is restated first, then the surcharge or refund is booked with its
 * counter-entry, then the balance moves by the net difference, and the deposit comes last. Rows
 * are built and stored through one writer, which derives ids from the operation id where the
 * command gives none. The rental's existing cash rows are read at most once and shared by the
 * payment and deposit steps, and everything runs in the caller's transaction.
 */
#include "rentals/operations/bodies/project_rental_admin_correction_money.h"

#include "cache/store/cached_shift_status.h"
#include "cache/store/entity_row_projection.h"
#include "cache/store/mark_entity_cache_row_deleted.h"
#include "core/base/errors.h"
#include "core/crypto/identifiers.h"
#include "core/json/lenient_values.h"
#include "core/records/kept_shift_payments.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"
#include "rentals/operations/store/build_income_cache_row.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/encode_json_text_canonical.h"
#include "rentals/operations/store/rental_operation_lookup_indexes.h"
#include "rentals/operations/store/require_live_entity_cache_row.h"
#include "rentals/operations/store/require_non_negative_money.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"

#include <cmath>
#include <map>
#include <optional>
#include <set>

namespace nurv {

namespace {

using Composition = std::map<std::string, Money>;

Money balancePart(const Composition& composition) {
    const auto found = composition.find("client_balance");
    return found == composition.end() ? Money() : found->second;
}

// A method missing from the composition counts as zero, so callers can ask about methods the
// rental was never paid with.
Money currentAmount(const Composition& composition, const std::string& method) {
    const auto found = composition.find(method);
    return found == composition.end() ? Money() : found->second;
}

// The size check comes first so that one pass over the current methods is enough. A method listed
// with zero differs from a method not listed: cash 500 and card 0 against cash 500 alone is a
// change.
bool compositionChanged(const Composition& current, const Composition& next) {
    if (current.size() != next.size()) return true;
    for (const auto& entry : current) {
        const auto found = next.find(entry.first);
        if (found == next.end() || found->second != entry.second) return true;
    }
    return false;
}

// Picks the method that takes the counter-entry of the adjustment. The adjustment's own method
// wins if the new split has it; otherwise methods already paid with come first, then the larger
// new amount. With an adjustment in cash, a new split of card 300 and transfer 700, and a current
// payment of card 1000, card is chosen although transfer is larger. There is none without a split,
// a paid difference or an adjustment method.
std::optional<std::string> compensationMethod(const RentalAdminCorrectionCommand& command, const Composition& current,
                                              const Composition& next, Money delta) {
    if (next.empty() || delta.isZero() || !command.adjustmentMethod) return std::nullopt;
    if (next.contains(*command.adjustmentMethod)) return command.adjustmentMethod;
    std::optional<std::string> candidate;
    for (const auto& entry : next) {  // ascending method code
        if (!candidate) {
            candidate = entry.first;
            continue;
        }
        const bool laterPaid = currentAmount(current, entry.first).isPositive();
        const bool candidatePaid = currentAmount(current, *candidate).isPositive();
        // Having been paid with outranks the amount, so amounts are compared only when both
        // methods were paid with or neither was.
        if (laterPaid != candidatePaid) {
            if (laterPaid) candidate = entry.first;
            continue;
        }
        const Money candidateAmount = next.at(*candidate);
        const Money entryAmount = entry.second;
        // The map runs in ascending order, so equal amounts pass the choice to the later code:
        // card 500 and transfer 500, neither paid before, give transfer.
        if (entryAmount > candidateAmount || (entryAmount == candidateAmount && entry.first > *candidate)) {
            candidate = entry.first;
        }
    }
    return candidate;
}

// A payment of the rental: an income it took or a split of a correction (a
// split may give back part of a payment an earlier shift holds).
bool isPaymentRow(const Json& payload, const std::string& rentalId) {
    // The stored id is trimmed and lowered but rentalId is not, so the caller must pass it in
    // lower case and without spaces around it.
    if (lowerTrimmedText(payload.value("entity_id", Json())) != rentalId) return false;
    const std::string type = lowerTrimmedText(payload.value("entity_type", Json()));
    if (type != "rental" && type != "rental_payment" && type != "rental_financial_split") return false;
    const std::string direction = lowerTrimmedText(payload.value("type", Json()));
    // A row with no direction counts as income. An expense counts only as a split, which leaves
    // out the refund rows booked further down under their own type.
    return direction.empty() || direction == "income" || (direction == "expense" && type == "rental_financial_split");
}

// What a payment row adds to the rental's paid money.
Money signedPayment(const Json& payload) {
    // Cash rows carry a magnitude and a direction, and this turns them back into a signed sum: an
    // expense of 200 counts as -200. Deposit rows are read the same way.
    const Money amount = Money::fromRoubles(toDoubleLenient(payload.value("amount", Json())));
    return lowerTrimmedText(payload.value("type", Json())) == "expense" ? -amount : amount;
}

bool isDepositRow(const Json& payload, const std::string& rentalId) {
    // A matching rental_id is enough whatever the entity type says; rows without it must point at
    // the rental and have one of the deposit types.
    if (lowerTrimmedText(payload.value("rental_id", Json())) == rentalId) return true;
    if (lowerTrimmedText(payload.value("entity_id", Json())) != rentalId) return false;
    const std::string type = lowerTrimmedText(payload.value("entity_type", Json()));
    return type == "rental_deposit" || type == "rental_deposit_receive" || type == "rental_deposit_return" ||
           type == "rental_deposit_admin_correction";
}

// Builds and stores the cash rows of one correction. A row starts in base, gets its payment or
// deposit fields from money or deposit, and is stored by write; between those steps the caller may
// still turn it into an expense. The cache, transaction and command are held by reference, so they
// must outlive the writer.
class CashRowWriter {
public:
    CashRowWriter(EntityCacheStore& cache, SqliteDatabase& tx, const RentalAdminCorrectionCommand& command,
                  const Json& rental)
        : cache_(cache), tx_(tx), command_(command), clientId_(rental.value("client_id", Json())) {}

    EntityCacheStore& cache() const { return cache_; }

    // Callers pass the amount without its sign and set the type to expense afterwards where money
    // goes out.
    Json base(const std::string& id, const std::string& category, const std::string& entityType,
              const std::string& method, Money amount) const {
        IncomeCacheRowFields fields;
        fields.id = id;
        // A command that names no shift (an allocation) books its rows in
        // the point's open shift, as the server does.
        const std::optional<std::string> shiftId =
            command_.shiftId ? command_.shiftId : cachedOpenShiftOfPoint(tx_, command_.pointId);
        // Without a shift in the command and without an open one at the point, the row is booked
        // with a null shift.
        fields.shiftId = shiftId ? Json(*shiftId) : Json(nullptr);
        fields.pointId = command_.pointId;
        fields.category = category;
        fields.amount = amount;
        fields.paymentMethod = method;
        fields.paymentTypeDisplay = cashMethodDisplay(method);
        fields.comment = command_.reason;
        fields.entityType = entityType;
        fields.entityId = command_.rentalId;
        fields.at = command_.operationTimeText;
        fields.date = formatDateYmd(command_.operationTime.toLocal());
        fields.employeeId = command_.operatorId;
        fields.employee = &command_.operatorEmployee;
        fields.actor = command_.actor;
        return buildIncomeCacheRow(fields);
    }

    // The two amounts are the rental's paid money before and after the correction, not the amount
    // of this row, so each row of one correction repeats them.
    Json money(Json row, Money original, Money final) const {
        row["client_id"] = clientId_;
        row["original_amount"] = moneyJsonReal(original);
        row["final_amount"] = moneyJsonReal(final);
        return row;
    }

    Json deposit(Json row) const {
        // This is the field isDepositRow looks at first, so a later correction finds the row
        // again.
        row["rental_id"] = command_.rentalId;
        row["client_id"] = clientId_;
        return row;
    }

    void write(const Json& row) {
        const std::string id = row.at("id").get<std::string>();
        // Checked before the upsert, which could otherwise write over a cash operation that
        // already has this id.
        requireEntityAbsent(tx_, "cash_operations", id);
        upsertProjectedEntityRow(cache_, tx_, id, "cash_operations", command_.operationTimeText, row, command_.pointId,
                                 1);
    }

    // The same operation id and name give the same id each time, so two rows of one command need
    // different names.
    std::string derived(const std::string& name) const { return deriveNameBasedUuid(command_.operationId, name); }

private:
    EntityCacheStore& cache_;
    SqliteDatabase& tx_;
    const RentalAdminCorrectionCommand& command_;
    Json clientId_;
};

// The deposit as the rental stores it, in the command's deposit map form.
Json storedDeposit(const Json& rental) {
    // Despite its name this hands back the raw JSON value, null when the key is absent; the text
    // fields are normalised below.
    const auto textOr = [&](const char* key) { return rental.value(key, Json()); };
    Json receive = textOr("deposit_receive_payment_method");
    // The receiving method falls back to deposit_method when its own field is blank.
    if (lowerTrimmedText(receive).empty()) receive = textOr("deposit_method");
    Json map = Json::object();
    const std::string status = lowerTrimmedText(textOr("deposit_status"));
    map["status"] = status.empty() ? "none" : status;
    // To the kopeck; a stated number that is no amount (not finite, past the
    // bound) as it stands, so that it never equals a deposit of money.
    const double stated = toDoubleLenient(textOr("deposit_amount"));
    const std::optional<Money> amount = exactMoneyOf(stated);
    map["amount"] = amount ? moneyJsonReal(*amount) : Json(stated);
    map["receive_payment_method"] = lowerTrimmedText(receive);
    map["settlement_payment_method"] = lowerTrimmedText(textOr("deposit_settlement_payment_method"));
    map["received_at"] = textOr("deposit_received_at");
    map["resolved_at"] = textOr("deposit_resolved_at");
    return map;
}

// Absent, null and empty text all mean "no value" for a deposit field, and a
// time is compared as the instant it names, so a deposit passed back as it
// is stored compares equal.
Json comparableDeposit(Json map) {
    for (auto& entry : map.items()) {
        Json& value = entry.value();
        if (!value.is_string()) continue;
        const std::string text = value.get<std::string>();
        if (text.empty()) {
            value = nullptr;
        } else if (entry.key() == "received_at" || entry.key() == "resolved_at") {
            // A time that cannot be parsed keeps its text, so it matches only the same text.
            if (const std::optional<Instant> moment = Instant::parseIso8601(text)) value = moment->toUtc().toIso8601();
        }
    }
    return map;
}

// Needs command.deposit to be set, which the caller checks. A deposit equal to the stored one
// returns before any row is touched, so a correction that merely passes it back books nothing.
void projectDeposit(CashRowWriter& writer, SqliteDatabase& tx, const RentalAdminCorrectionCommand& command,
                    const Json& rental, const std::vector<Json>& cashRows) {
    const Json& deposit = *command.deposit;
    if (encodeJsonTextCanonical(comparableDeposit(storedDeposit(rental))) ==
        encodeJsonTextCanonical(comparableDeposit(deposit))) {
        return;
    }
    // The deposit's rows restated by the one rule: a row of a closed shift
    // stays as its till counted it, the correction's shift gets the
    // difference (under the target rows' ids, a reversal for a method the
    // new deposit no longer moves).
    std::vector<Json> depositRows;
    // Filled in step with depositRows: the replaced flags that come back are read by the same
    // index, so a row must enter both lists or neither.
    std::vector<HeldPaymentRow> held;
    for (const Json& row : cashRows) {
        const Json payload = decodeEntityPayload(row);
        if (!isDepositRow(payload, command.rentalId)) continue;
        depositRows.push_back(row);
        const std::string shiftId = lowerTrimmedText(payload.value("shift_id", Json()));
        held.push_back({shiftId, lowerTrimmedText(payload.value("payment_method", Json())), signedPayment(payload),
                        isCachedShiftOpen(tx, shiftId)});
    }
    const std::string status = deposit.at("status").get<std::string>();
    const Money amount = Money::fromRoubles(deposit.at("amount").get<double>());
    const std::string receiveId = writer.derived("deposit-target-receive-cash");
    const std::string returnId = writer.derived("deposit-target-return-cash");
    std::vector<RestatedSplitPart> target;
    // With status none or a zero amount the target stays empty and the restatement only has old
    // rows to undo. A returned deposit of 1000 gives two parts, 1000 in by the receiving method
    // and 1000 out by the settlement method, which may differ.
    if (status != "none" && amount.isPositive()) {
        target.push_back({jsonTextForm(deposit.at("receive_payment_method")), amount, receiveId});
        if (status == "returned")
            target.push_back({jsonTextForm(deposit.at("settlement_payment_method")), -amount, returnId});
    }
    const RestatedPayments restated = restatePaymentsKeepingOtherShifts(held, command.shiftId.value_or(""), target);
    for (std::size_t i = 0; i < depositRows.size(); ++i) {
        if (restated.replaced[i])
            markEntityCacheRowDeleted(writer.cache(), tx, command.operationTimeText, command.pointId, depositRows[i]);
    }
    for (const RestatedPaymentLine& line : restated.lines) {
        // The row id tells what a line stands for: one of the two target ids is a receipt or a
        // return, and anything else is booked as a correction of the deposit.
        const bool receive = line.cashRowId == receiveId;
        const bool back = line.cashRowId == returnId;
        // A reversal has its method in the derived name, so reversals of several methods in one
        // correction get separate ids.
        const std::string id = line.reversal ? writer.derived("deposit-kept-reversal:" + line.method) : line.cashRowId;
        Json row = writer.base(id,
                               receive ? "Получение залога по прокату"
                               : back  ? "Возврат залога по прокату"
                                       : "Исправление залога по прокату",
                               receive ? "rental_deposit_receive"
                               : back  ? "rental_deposit_return"
                                       : "rental_deposit_admin_correction",
                               line.method, line.amount.isNegative() ? -line.amount : line.amount);
        if (line.amount.isNegative()) row["type"] = "expense";
        writer.write(writer.deposit(std::move(row)));
    }
}

// A positive balanceDelta gives money back to the client and a negative one takes it.
void moveClientBalance(EntityCacheStore& cache, SqliteDatabase& tx, const RentalAdminCorrectionCommand& command,
                       const Json& rental, Money balanceDelta) {
    const std::string clientId = lowerTrimmedText(rental.value("client_id", Json()));
    if (clientId.empty()) throw StateError("Для оплаты с баланса у проката должен быть клиент.");
    const Json row = requireLiveEntityCacheRow(tx, "clients", clientId);
    Json client = decodeEntityPayload(row);
    const Money balance = requireNonNegativeMoneyAmount(client.value("balance", Json()), "client balance");
    const Money next = balance + balanceDelta;
    // Refused before the client row is written: a balance of 300 and a delta of -500 would leave
    // -200, and the message then states 300 available and 500 required.
    if (next.isNegative()) {
        throw StateError("На балансе клиента недостаточно средств: доступно " + formatMoneyTwoDecimals(balance) +
                         ", требуется " + formatMoneyTwoDecimals(-balanceDelta) + ".");
    }
    // One above the higher of the row's and the payload's revision, and then stored in both, so
    // the two agree after the write.
    const std::int64_t revision = maxRevision(row, client) + 1;
    client["balance"] = moneyJsonReal(next);
    client["updated_at"] = command.operationTimeText;
    client["revision"] = revision;
    // A client belongs to no point: the row gets no point of the correction.
    EntityCacheWriteOptions options;
    options.revision = revision;
    options.changedAt = command.operationTimeText;
    cache.writeEntityCacheRecord(tx, command.operationTimeText, clientId, "clients", "upsert", client, options);
}

}  // namespace

// The id is compared with lowered columns, so it must come in lower case. The result is a list of
// candidates, not of payments: isPaymentRow and isDepositRow make the final choice.
std::vector<Json> loadRentalCashRows(SqliteDatabase& tx, const std::string& rentalId) {
    // A row of the rental names its id somewhere in its payload, by its
    // parent column or its rental_id; a row whose derived columns predate
    // the current projection may lack its parent column, so it stays a
    // candidate; the callers read every payload. Three selects, each on its
    // own index (one OR over them read every cash row of the file); UNION
    // drops a row found twice.
    const std::string head =
        "SELECT entity_type, entity_id, payload_json, revision FROM next_entity_cache WHERE entity_type = "
        "'cash_operations' AND operation <> 'delete' AND instr(lower(payload_json), ?1) > 0 AND ";
    return tx.query(head + "lower(parent_id) = ?1 UNION " + head + kCashRowRentalIdExpression + " = ?1 UNION " + head +
                        "timeline_projection_version < ?2",
                    {rentalId, kTimelineProjectionVersion});
}

void projectRentalAdminCorrectionMoney(EntityCacheStore& cache, SqliteDatabase& tx,
                                       const RentalAdminCorrectionCommand& command, const Json& rental,
                                       const RentalAdminCorrectionMoney& money) {
    const Composition& current = command.currentComposition;
    Composition next;
    for (const Json& split : command.splits) {
        next[split.at("payment_method").get<std::string>()] = Money::fromRoubles(toDoubleLenient(split.at("amount")));
    }
    // Signed change of the paid money: positive when the correction adds to it, negative when it
    // gives some back.
    const Money delta = money.paidDelta;
    const bool moved = !delta.isZero();
    const std::optional<std::string> compensation = compensationMethod(command, current, next, delta);
    CashRowWriter writer(cache, tx, command, rental);
    const Money finalAmount = command.paidAmount;
    const Money original = money.storedPaidAmount;
    std::vector<Json> cashRows;
    bool cashRowsLoaded = false;
    // Loaded on first use, so a correction that touches neither existing payments nor the deposit
    // runs no query. Rows read for the payment step are reused for the deposit and do not show
    // what was written in between.
    const auto rentalCashRows = [&]() -> const std::vector<Json>& {
        if (!cashRowsLoaded) {
            cashRows = loadRentalCashRows(tx, command.rentalId);
            cashRowsLoaded = true;
        }
        return cashRows;
    };

    Money balanceDelta;
    // A paid difference enters this block even when the split itself is unchanged, because the
    // balance part still has to be worked out.
    if (compositionChanged(current, next) || moved) {
        // A payment row of another shift stays in it (that shift's till
        // counted it): the correction's shift gets only the difference.
        std::vector<Json> paymentRows;
        std::vector<HeldPaymentRow> held;
        // If either side has no composition, no existing row is held, and so none is replaced or
        // reversed.
        if (!next.empty() && !current.empty()) {
            for (const Json& row : rentalCashRows()) {
                const Json payload = decodeEntityPayload(row);
                if (!isPaymentRow(payload, command.rentalId)) continue;
                paymentRows.push_back(row);
                const std::string shiftId = lowerTrimmedText(payload.value("shift_id", Json()));
                held.push_back({shiftId, lowerTrimmedText(payload.value("payment_method", Json())),
                                signedPayment(payload), isCachedShiftOpen(tx, shiftId)});
            }
        }
        std::vector<RestatedSplitPart> split;
        for (const Json& part : command.splits) {
            // A part paid from the client's balance has no cash row (null).
            const Json* row = findMember(part, "cash_operation_id");
            split.push_back({part.at("payment_method").get<std::string>(),
                             Money::fromRoubles(part.at("amount").get<double>()),
                             row != nullptr && row->is_string() ? row->get<std::string>() : std::string()});
        }
        const RestatedPayments restated =
            restatePaymentsKeepingOtherShifts(held, command.shiftId.value_or(std::string()), split);
        // paymentRows and held were filled together, so the flag at i belongs to row i. Replaced
        // rows are marked deleted before the new lines are written.
        for (std::size_t i = 0; i < paymentRows.size(); ++i) {
            if (restated.replaced[i])
                markEntityCacheRowDeleted(cache, tx, command.operationTimeText, command.pointId, paymentRows[i]);
        }
        for (const RestatedPaymentLine& line : restated.lines) {
            const std::string id = line.reversal
                                       ? writer.derived("rental_admin_correction:kept_payment_reversal:" + line.method)
                                       : line.cashRowId;
            Json row = writer.base(id, "Распределение оплаты проката", "rental_financial_split", line.method,
                                   line.amount.isNegative() ? -line.amount : line.amount);
            // A negative line gives back part of a payment kept in another shift. Its split type
            // is what lets isPaymentRow count this expense in a later correction.
            if (line.amount.isNegative()) row["type"] = "expense";
            writer.write(writer.money(std::move(row), original, finalAmount));
        }
        // The new split already contains the paid difference, so the adjustment and its
        // compensation have to cancel out when both use the balance. From 500 to 700 on the
        // balance with a difference of 200: 700 + 200 - 200 = 700, and the client pays 200. With
        // the 200 taken in cash instead and compensated on the balance, 700 - 200 = 500 and the
        // balance stays as it is.
        Money newBalance = balancePart(next);
        if (moved) {
            if (command.adjustmentMethod == std::optional<std::string>("client_balance")) newBalance += delta;
            if (compensation == std::optional<std::string>("client_balance")) newBalance -= delta;
        }
        // Old part minus new part: a smaller share paid from the balance returns money to the
        // client.
        balanceDelta = balancePart(current) - newBalance;
    }

    // An adjustment through the client's balance gets no cash row, as it is settled by the balance
    // move. For other methods adjustmentCashOperationId must be set, since it is read without a
    // check.
    if (money.adjustmentAmount.isPositive() && command.adjustmentMethod &&
        *command.adjustmentMethod != "client_balance") {
        const bool surcharge = money.adjustment == RentalAdjustmentKind::Surcharge;
        Json row = writer.base(*command.adjustmentCashOperationId,
                               surcharge ? "Доплата при корректировке проката" : "Возврат при корректировке проката",
                               surcharge ? "rental_admin_correction" : "rental_refund", *command.adjustmentMethod,
                               money.adjustmentAmount);
        if (!surcharge) row["type"] = "expense";
        writer.write(writer.money(std::move(row), original, finalAmount));
        // The restated split and the adjustment row both bring in the difference, so the
        // counter-entry runs the other way. A surcharge of 200 in cash compensated on card books
        // 200 cash in and 200 card out, leaving the split's own 200 as the net change.
        if (compensation && *compensation != "client_balance") {
            Json back = writer.base(writer.derived("rental_admin_correction:adjustment_compensation_cash"),
                                    "Перенос при корректировке оплаты проката", "rental_financial_reclassification",
                                    *compensation, delta.isNegative() ? -delta : delta);
            back["type"] = surcharge ? "expense" : "income";
            writer.write(writer.money(std::move(back), original, finalAmount));
        }
    }

    // A missing client or too small a balance is found only here, after cash rows may have been
    // written, so the caller must let the exception undo the whole transaction.
    if (!balanceDelta.isZero()) moveClientBalance(cache, tx, command, rental, balanceDelta);
    if (command.deposit) projectDeposit(writer, tx, command, rental, rentalCashRows());
}

}  // namespace nurv
