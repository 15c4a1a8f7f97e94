/*
 * Turns refused outbox events into Russian text and reports them after a push. A line joins a
 * label, an optional note about another author and the server's reason. The report scans recent
 * events, keeps those with a rejected status updated inside the time window, logs them, and shows
 * an error only when at least one line was found. The unseen refusals notice uses the same line
 * and heading builders, so a change of wording here alters both texts.
 */
#include "cache/store/rejected_operations_report.h"

#include "cache/store/operation_labels.h"
#include "cache/store/outbox_event_record.h"
#include "core/base/russian_count.h"
#include "core/base/text.h"
#include "core/errors/server_rejection.h"
#include "core/json/lenient_values.h"
#include "core/text/money.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace nurv {

namespace {

constexpr int kRecentEvents = 200;
constexpr int kMaxLines = 5;
constexpr auto kWindow = std::chrono::seconds(300);

// Written in the form normalizedKey produces, because isRejectedStatus normalizes the status
// before it compares.
constexpr std::array<std::string_view, 4> kRejectedStatuses = {"rejected", "deadletter", "rejectedpendingreconcile",
                                                               "receiptidentitymismatch"};

// An income, expense or encashment with its amount: «инкассация 7 850 ₽».
std::string cashRowLabel(const Json& payload) {
    const std::string type = normalizedKey(memberText(payload, "type").value_or(""));
    const std::string category = normalizedKey(memberText(payload, "category").value_or(""));
    // Any type other than income, a missing one included, is named as an expense; the encashment
    // category then overrides either name.
    std::string label = type == "income" ? "доход" : "расход";
    if (category == normalizedKey("Инкассация")) label = "инкассация";
    const Json* amount = findMember(payload, "amount");
    // An amount stored as text, or one that exactMoneyOf gives no value for, leaves the label
    // without a sum.
    if (amount != nullptr && amount->is_number()) {
        if (const std::optional<Money> money = exactMoneyOf(amount->get<double>())) {
            label += " " + formatRublesExact(*money);
        }
    }
    return label;
}

// How a refused change of an earlier sign-in on this computer is named.
constexpr std::string_view kEarlierChangeText = "изменение другой учётной записи, сделанное до вашего входа";

constexpr std::array<std::string_view, 3> kSourceTags = {"background", "manual", "business_auto_confirmation"};

bool isRejectedStatus(const std::string& status) {
    const std::string key = normalizedKey(status);
    return std::find(kRejectedStatuses.begin(), kRejectedStatuses.end(), key) != kRejectedStatuses.end();
}

}  // namespace

std::string rejectedOperationLabel(const OutboxEventRecord& event) {
    if (const Json* kind = findMember(event.payload, "kind")) {
        // A kind without a known label falls through to the entity type, and an unknown type to
        // the general phrase at the end, so the label is never missing.
        if (const std::optional<std::string> label = operationKindLabel(trimText(jsonTextForm(*kind)))) return *label;
    }
    const std::string type = normalizedKey(event.entity_type);
    if (type == "cash_operations") return cashRowLabel(event.payload);
    if (const std::optional<std::string> label = recordTypeLabel(type)) return *label;
    return "изменение данных";
}

std::string rejectedOperationLine(const OutboxEventRecord& event, std::string_view signedInUserId) {
    std::string line = "• " + rejectedOperationLabel(event);
    const std::string author = trimText(memberText(event.payload, "_offline_actor_user_id").value_or(""));
    const std::string signedIn = trimText(signedInUserId);
    // Both ids must be known: an event without a recorded author, or a report without a signed-in
    // user, gets no note.
    if (!author.empty() && !signedIn.empty() && author != signedIn)
        line += " (" + std::string(kEarlierChangeText) + ")";
    const std::string error = trimText(event.last_error.value_or(""));
    // The stored server response is consulted only when the event has an error text; otherwise the
    // line ends after the label and note.
    if (!error.empty()) {
        const std::string detail = describeServerRejection(Json(error), event.server_response);
        if (!detail.empty()) line += ": " + detail;
    }
    return line;
}

std::string rejectedOperationsHeading(std::int64_t count) {
    // The noun follows the number: 1 takes «операцию», 3 takes «операции», 5 takes «операций».
    return "Сервер отклонил " + russianCount(static_cast<long long>(count), "операцию", "операции", "операций") +
           ". Эти изменения НЕ сохранены на сервере.";
}

void reportRejectedQueuedOperations(MainDatabase& database, const Clock& clock,
                                    const RejectedOperationsReportServices& services,
                                    std::optional<std::int64_t> rejectedCount, std::string_view sourceTag) {
    // Checked before the count, so an unknown tag throws even when nothing was rejected.
    if (std::find(kSourceTags.begin(), kSourceTags.end(), sourceTag) == kSourceTags.end()) {
        throw ArgumentError("Unknown source of rejected operations report: " + std::string(sourceTag));
    }
    if (!rejectedCount || *rejectedCount <= 0) return;
    const std::int64_t rejected = *rejectedCount;
    const Instant threshold = clock.now().toUtc() - std::chrono::duration_cast<Duration>(kWindow);
    // A count of 2 allows 2 lines and a count of 12 allows 5. The count is above 0 here, so the
    // cast cannot wrap.
    const std::size_t maxLines = static_cast<std::size_t>(std::min<std::int64_t>(rejected, kMaxLines));

    std::vector<std::string> lines;
    for (const OutboxEventRecord& event : listRecentOutboxEvents(database, kRecentEvents)) {
        if (lines.size() >= maxLines) break;
        // An event updated exactly 300 seconds ago is still listed, since only earlier ones are
        // skipped. Skipped events do not use up the line limit.
        if (!isRejectedStatus(event.status) || event.updated_at < threshold) continue;
        lines.push_back(rejectedOperationLine(event, services.signedInUserId));
    }

    // Logged even when no event matched, so the push's count is kept with empty details.
    services.appendDebugLog("next:" + std::string(sourceTag) + " server_rejected=" + std::to_string(rejected) +
                            " details=" + joinTexts(lines, " | "));
    if (lines.empty()) return;
    const std::size_t n = lines.size();
    // The heading counts the lines listed below it, while the log line carries the push's own
    // count.
    const std::string message =
        rejectedOperationsHeading(static_cast<std::int64_t>(n)) + "\n\n" + joinTexts(lines, "\n");
    services.showOperationError("Сервер отклонил изменения", StateError(message));
}

}  // namespace nurv
