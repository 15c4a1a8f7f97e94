/*
 * Finds the one event that blocks the send queue and puts it into words. readStuckFrontEvent takes
 * the undelivered event with the lowest local sequence, stuckFrontKindOf judges from its status
 * and failure fields whether it is stuck, and the events behind it are counted.
 * describeStuckFrontEvent then builds the notice, with stuckFrontWayOf choosing what the person
 * can press. The kind drives everything after the read, so a new kind needs a case in both
 * switches and a look at setAsideReasonOf.
 */
#include "sync/status/stuck_front_event.h"

#include "cache/store/rejected_operations_report.h"
#include "core/base/text.h"
#include "core/errors/server_rejection.h"
#include "core/sqlite/sqlite_database.h"
#include "sync/outbox/outbox_status.h"
#include "sync/outbox/outbox_submission.h"

namespace nurv {

namespace {

// The odometer gate holds such an event back as a retryable failure with no
// text and no attempt counted (outbox_push.cpp).
bool odometerHeldBack(const OutboxEventRecord& event) {
    // All three signs are needed: an odometer operation, the retryable failure class and a blank
    // error. Once the event carries an error text it is an ordinary failing send, and the person
    // is offered a retry instead of setting it aside.
    return isOdometerBusinessOperation(OutboxSubmission::fromEvent(event)) &&
           event.failure_class.value_or("") == outbox::kServerRetryable &&
           trimText(event.last_error.value_or("")).empty();
}

std::string serverReason(const OutboxEventRecord& event) {
    const std::string error = trimText(event.last_error.value_or(""));
    // A blank error gives an empty reason, which describeStuckFrontEvent takes as the sign that
    // the server said nothing and answers with its own sentence.
    if (error.empty()) return "";
    return describeServerRejection(Json(error), event.server_response);
}

std::string heldActionCount(std::int64_t n) {
    return std::to_string(n) + " " + russianPlural(n, "действие", "действия", "действий");
}

}  // namespace

// Returning none means the queue is not stuck at this event. The status is trimmed before it is
// compared, and the failure fields are read only for the statuses that wait for a send.
std::optional<StuckFrontKind> stuckFrontKindOf(const OutboxEventRecord& event) {
    const std::string status = trimText(event.status);
    if (status == outbox::kApplied || status == outbox::kRejected || status == outbox::kSuperseded ||
        status == outbox::kSending || status == outbox::kReceiptProbeInFlight) {
        return std::nullopt;
    }
    if (status == outbox::kDeadLetter) return StuckFrontKind::deliveryInDoubt;
    if (status == outbox::kRejectedPendingReconcile) return StuckFrontKind::awaitingReconciliation;
    if (status == outbox::kReceiptIdentityMismatch) return StuckFrontKind::identityMismatch;
    if (status == outbox::kPending || status == outbox::kReceiptVerifiedAbsent || status == "Failed") {
        // Asked before the general result because such an event does have a failure class: it
        // would otherwise come out as failingSend, and its way would be retry, not setAside.
        if (odometerHeldBack(event)) return StuckFrontKind::odometerRefused;
        // Never failed yet: it goes with the next push.
        if (!event.failure_class && !event.last_error) return std::nullopt;
        return StuckFrontKind::failingSend;
    }
    return StuckFrontKind::failingSend;
}

// Two kinds break out of the switch to the common setAside at the end, since sending again cannot
// help them: the server holds a different operation or does not confirm the readings.
StuckFrontWay stuckFrontWayOf(StuckFrontKind kind) {
    switch (kind) {
        case StuckFrontKind::failingSend:
        case StuckFrontKind::deliveryInDoubt:
            return StuckFrontWay::retry;
        case StuckFrontKind::awaitingReconciliation:
            return StuckFrontWay::reconcile;
        case StuckFrontKind::identityMismatch:
        case StuckFrontKind::odometerRefused:
            break;
    }
    return StuckFrontWay::setAside;
}

std::optional<StuckFrontEvent> readStuckFrontEvent(SqliteDatabase& db) {
    if (!db.tableExists("next_outbox_events")) return std::nullopt;
    // Only the front row is fetched. If it turns out to be moving, the answer is none even when a
    // later event has failed, because that later event is not what holds the queue.
    const std::vector<Json> rows = db.query(
        "SELECT * FROM next_outbox_events WHERE status NOT IN ('Applied', 'Rejected', 'Superseded') AND entity_type "
        "<> 'read_or_pull' ORDER BY local_sequence ASC LIMIT 1");
    if (rows.empty()) return std::nullopt;
    StuckFrontEvent stuck;
    stuck.event = outboxEventFromRow(rows.front());
    const std::optional<StuckFrontKind> kind = stuckFrontKindOf(stuck.event);
    if (!kind) return std::nullopt;
    stuck.kind = *kind;
    // Settled events are left out here too. With the front at sequence 12, an Applied event at 13
    // and Pending ones at 14 and 15, heldBehind is 2.
    const Json behind = db.queryValue(
        "SELECT COUNT(*) FROM next_outbox_events WHERE status NOT IN ('Applied', 'Rejected', 'Superseded') AND "
        "local_sequence > ?",
        {stuck.event.local_sequence});
    // A count that is not an integer becomes 0, and the notice then simply leaves out its line
    // about waiting operations.
    stuck.heldBehind = behind.is_number_integer() ? behind.get<std::int64_t>() : 0;
    return stuck;
}

// Meant for the two kinds whose way is setAside; every kind except odometerRefused gets the
// mismatch text.
std::string setAsideReasonOf(StuckFrontKind kind) {
    return kind == StuckFrontKind::odometerRefused ? kSetAsideOdometerText : kSetAsideMismatchText;
}

StuckFrontNotice describeStuckFrontEvent(const StuckFrontEvent& stuck) {
    StuckFrontNotice notice;
    notice.title = "Отправку задерживает: " + rejectedOperationLabel(stuck.event);
    if (stuck.heldBehind > 0) notice.held = "За ней ждут отправки " + heldActionCount(stuck.heldBehind) + ".";
    notice.way = stuckFrontWayOf(stuck.kind);
    // Worked out for every kind but used only by failingSend and awaitingReconciliation; the other
    // kinds have fixed reasons.
    const std::string server = serverReason(stuck.event);
    switch (stuck.kind) {
        case StuckFrontKind::failingSend:
            notice.reason = server.empty() ? "Сервер не ответил на отправку." : "Сервер не принял отправку: " + server;
            notice.advice =
                "Операция сохранена на компьютере, программа повторяет отправку сама. Проверьте связь и нажмите "
                "«Повторить отправку».";
            notice.action = "Повторить отправку";
            break;
        case StuckFrontKind::deliveryInDoubt:
            notice.reason = "Ответ сервера на отправку потерян: неизвестно, получил ли сервер эту операцию.";
            notice.advice =
                "Нажмите «Проверить на сервере»: программа спросит сервер и отправит операцию, только если он её не "
                "получил.";
            notice.action = "Проверить на сервере";
            break;
        case StuckFrontKind::awaitingReconciliation:
            notice.reason = server.empty() ? "Сервер отклонил операцию." : "Сервер отклонил операцию: " + server;
            notice.advice =
                "Нажмите «Сверить с сервером»: касса и списки возьмут данные сервера, отклонённая операция будет "
                "показана в отчёте, остальные уйдут на сервер.";
            notice.action = "Сверить с сервером";
            break;
        case StuckFrontKind::identityMismatch:
            notice.reason = "Сервер хранит эту операцию не так, как она записана на этом компьютере, и не примет её.";
            break;
        case StuckFrontKind::odometerRefused:
            notice.reason =
                "Сервер не подтверждает, что принимает показания пробега, и не примет эту операцию, пока его не "
                "обновят.";
            break;
    }
    // The cases for identityMismatch and odometerRefused set only the reason, so advice and action
    // are filled here. Keyed on the way and not on the kind, this keeps the button in step with
    // stuckFrontWayOf.
    if (notice.way == StuckFrontWay::setAside) {
        notice.advice =
            "Нажмите «Снять с отправки»: касса и списки возьмут данные сервера, операция попадёт в отчёт об "
            "отклонённых, остальные уйдут на сервер. Затем проведите её заново.";
        notice.action = "Снять с отправки";
    }
    return notice;
}

}  // namespace nurv
