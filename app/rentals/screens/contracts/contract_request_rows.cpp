/*
 * Turns contract intents into display rows, and makes the row texts, their order and the staleness
 * test. contractRequestRowOf reduces an intent to what the lines need, and the text functions then
 * work from the row alone. Signing is judged from the offer's state by one helper, so the row's
 * flag and the staleness test agree on it; cancellation is read from the intent's own state.
 */
#include "rentals/screens/contracts/contract_request_rows.h"

#include "core/text/money_format.h"
#include "rentals/operations/contracts/rental_contract_offer.h"

#include <algorithm>
#include <cstdio>

namespace nurv {

namespace {

constexpr auto kStaleContractIntentAge = std::chrono::hours(2);

bool offerSignedOrApplied(const RentalContractIntent& intent) {
    return intent.offer && (intent.offer->state == "signed" || intent.offer->state == "applied");
}

// The receipt is loose JSON, so each step is tested before the next relies on it: an object before
// find, a string before get, which throws on another type. Any gap gives no time.
std::optional<Instant> receiptAcceptedAt(const RentalContractIntent& intent) {
    if (!intent.offer || !intent.offer->receipt || !intent.offer->receipt->is_object()) return std::nullopt;
    const auto accepted = intent.offer->receipt->find("accepted_at");
    if (accepted == intent.offer->receipt->end() || !accepted->is_string()) return std::nullopt;
    return Instant::parseIso8601(accepted->get<std::string>());
}

}  // namespace

ContractRequestRow contractRequestRowOf(const RentalContractIntent& intent, std::string clientName) {
    ContractRequestRow row;
    row.intentId = intent.intent_id;
    row.clientName = std::move(clientName);
    row.kind = intent.kind;
    row.signedByClient = offerSignedOrApplied(intent);
    row.releasePending = intent.state == "cancelled_release_pending";
    row.time = receiptAcceptedAt(intent);
    // Without a readable acceptance time in the receipt the row shows the intent's own time.
    if (!row.time) row.time = intent.occurred_at;
    row.amount = contractIntentTotalAmount(intent);
    return row;
}

std::string contractRequestKindLabel(const std::string& kind) {
    if (kind == "booking_activate") return "Выдача брони";
    if (kind == "rental_close") return "Закрытие проката";
    if (kind == "rental_admin_correction" || kind == "rental_update") return "Изменение условий проката";
    // Any other kind, an empty or unknown one included, also reads as a new rental.
    return "Новый прокат";
}

// Either part may be missing, and the separator appears only between two: 5 March, 9:07 local
// time, gives "05.03 09:07" without an amount. The year is not shown.
std::string describeIntentTimeAndAmount(const std::optional<Money>& amount, const std::optional<Instant>& time) {
    std::string text;
    if (time) {
        const CalendarFields fields = time->toLocal().fields();
        char buffer[24];
        std::snprintf(buffer, sizeof buffer, "%02d.%02d %02d:%02d", fields.day, fields.month, fields.hour,
                      fields.minute);
        text = buffer;
    }
    if (amount) {
        if (!text.empty()) text += " · ";
        text += formatRublesExact(*amount);
    }
    return text;
}

std::string contractRequestFirstLine(const ContractRequestRow& row) {
    const std::string label = contractRequestKindLabel(row.kind);
    const std::string details = describeIntentTimeAndAmount(row.amount, row.time);
    return details.empty() ? label : label + " · " + details;
}

std::string contractRequestStateLine(const ContractRequestRow& row) {
    // Tested before the signature: a request that was signed and then cancelled has both flags set
    // and must read as cancelled.
    if (row.releasePending) return "Договор отменён · освобождение промокода ожидает повтора";
    if (row.signedByClient) return "Клиент подписал · операция ещё не оформлена";
    return "Ожидает подписания · операция ещё не оформлена";
}

std::vector<ContractRequestRow> signedContractRequestsFirst(std::vector<ContractRequestRow> rows) {
    // Stable, so the incoming order holds within both groups: A, B signed, C, D signed becomes B,
    // D, A, C.
    std::stable_partition(rows.begin(), rows.end(), [](const ContractRequestRow& row) { return row.signedByClient; });
    return rows;
}

std::string contractRequestCancelText(const ContractRequestRow& row) {
    // The signature alone picks the warning; a row whose release is pending gets no text of its
    // own here.
    if (row.signedByClient) {
        return "Клиент уже подписал договор. Отмена станет отдельным подтверждённым действием на сервере. Прокат по "
               "этой заявке не будет оформлен. Продолжить?";
    }
    return "Заявка будет отменена на сервере, в том числе если клиент уже успел подписать договор. Её QR и подпись "
           "больше нельзя использовать для оформления. Резерв промокода новой выдачи освободится только после "
           "подтверждения отмены.";
}

bool isStaleRentalContractIntent(const RentalContractIntent& intent, Instant now) {
    if (offerSignedOrApplied(intent)) return false;
    // Queued and cancelled intents do not go stale, whatever their age.
    if (intent.state == "queued" || intent.state == "cancelled" || intent.state == "cancelled_release_pending") {
        return false;
    }
    // The later of the two times counts, so an update starts the two hours anew: occurred at 10:00
    // and updated at 11:30, the intent is stale from 13:30. An update time earlier than the
    // occurrence is ignored.
    std::optional<Instant> latest = intent.occurred_at;
    if (intent.updated_at && (!latest || *intent.updated_at > *latest)) latest = intent.updated_at;
    // With neither time known there is no age to measure, and the intent is not called stale.
    if (!latest) return false;
    // Exactly two hours already counts as stale; a time ahead of now gives a negative age and does
    // not.
    return now - *latest >= kStaleContractIntentAge;
}

}  // namespace nurv
