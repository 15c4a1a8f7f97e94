/*
 * Carries a number and QR transfer from the choice of the old card to the final status line.
 * startBikeIdentityTransfer checks the new card, lets the user choose the old one and passes
 * executeBikeNumberTransfer to the shell's busy action. Refusals before that point are shown
 * directly, while failures inside the action are thrown for the busy action to report. The card
 * revisions read at the start go into both the preview and the execute request, which ties the
 * whole run to one state of the two cards. The shell pointer is used after every wait, so the
 * shell must outlive the flow.
 */
#include "inventory/transfer/bike_identity_transfer_flow.h"

#include "core/base/errors.h"
#include "core/base/exception_text.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/net/api_error_mapping.h"
#include "core/text/diagnostic_redaction.h"
#include "core/text/inventory_number.h"
#include "inventory/transfer/bike_identity_transfer_rules.h"

#include <chrono>
#include <utility>

namespace nurv {

namespace {

constexpr auto kIdentityPreviewTimeout = std::chrono::seconds(15);
constexpr auto kIdentityExecuteTimeout = std::chrono::seconds(30);

// The server id is the trimmed local_ref; a missing or blank one raises before any request is
// sent.
std::string identityServerId(const InventoryItemRecord& bike) {
    const std::string id = trimText(bike.local_ref.value_or(std::string()));
    if (id.empty()) throw StateError(kIdentityTransferNoServerIdText);
    return id;
}

std::string identityTargetName(const InventoryItemRecord& target, const NumberTransferPreview& preview) {
    const std::string name = trimText(preview.target.name);
    return name.empty() ? trimText(target.name) : name;
}

// The coded refusal, shown with its Russian text only.
CodedProblem identityTransferProblem(const char* code, const char* text) { return CodedProblem(code, text, text); }

// The server refused the preview as the cards changed since they were read.
bool cardsChanged(const std::exception_ptr& failure) {
    // An exception_ptr can only be examined by throwing it again. Only an HTTP 409 counts; every
    // other status or exception type gives false.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiHttpError& error) {
        return error.status() == 409;
    } catch (...) {
    }
    return false;
}

// After the pull: the new card holds the number the old one had, so the
// server carried the transfer out. A failed pull or read is not known.
QCoro::Task<bool> numberAlreadyMoved(BikeIdentityTransferShell* shell, InventoryItemRecord source,
                                     InventoryItemRecord target) {
    // Without this check, two cards lacking a number would compare as equal below and pass for a
    // finished transfer.
    if (!source.inventory_number) co_return false;
    try {
        // The pull comes first because the cache may still show the cards as they were before the
        // transfer. The source is a copy and keeps its old number: if it had 12 and the new card
        // now has 12, the number has moved.
        co_await shell->pullChangesAndReload();
        for (const InventoryItemRecord& bike : shell->cachedBikes()) {
            if (trimText(bike.local_ref.value_or("")) == trimText(target.local_ref.value_or("")))
                co_return bike.inventory_number == source.inventory_number;
        }
    } catch (...) {
        // The failure is only logged, so false means "not shown to have moved" and is no proof
        // that the transfer did not happen.
        shell->debugLog("bike_inventory_transfer:check_failed error=" +
                        redactDiagnosticError(exceptionText(std::current_exception())));
    }
    co_return false;
}

QCoro::Task<void> reportIdentityTransferFailure(BikeIdentityTransferShell* shell, std::exception_ptr error) {
    co_await shell->showOperationError(kIdentityTransferFailedTitle, std::move(error));
}

}  // namespace

QCoro::Task<NumberTransferPreview> requestBikeIdentityTransferPreview(BikeIdentityTransferShell* shell,
                                                                      std::string sourceId, std::string targetId,
                                                                      std::int64_t sourceRevision,
                                                                      std::int64_t targetRevision) {
    Json body{{"source_bike_id", sourceId},
              {"target_bike_id", targetId},
              {"source_expected_revision", sourceRevision},
              {"target_expected_revision", targetRevision}};
    const Json answer =
        co_await shell->postTransferRequest(kIdentityTransferPreviewPath, std::move(body), kIdentityPreviewTimeout);
    co_return parseBikeIdentityTransferPreview(answer);
}

Json bikeIdentityTransferExecuteBody(const BikeIdentityTransferExecution& execution) {
    return Json{{"source_bike_id", execution.sourceId},
                {"target_bike_id", execution.targetId},
                {"source_expected_revision", execution.sourceRevision},
                {"target_expected_revision", execution.targetRevision},
                {"operation_id", execution.operationId},
                {"preview_token", execution.previewToken},
                {"reason", trimText(execution.reason)},
                {"confirmation", kIdentityTransferWord}};
}

QCoro::Task<void> executeBikeIdentityTransfer(BikeIdentityTransferShell* shell,
                                              BikeIdentityTransferExecution execution) {
    const Json answer = co_await shell->postTransferRequest(
        kIdentityTransferExecutePath, bikeIdentityTransferExecuteBody(execution), kIdentityExecuteTimeout);
    // An answer that is not an object, or has no text status, leaves the word empty and is refused
    // below as unconfirmed. Case and outer spaces do not matter, so " Transferred " is accepted.
    const auto status = answer.is_object() ? answer.find("status") : answer.end();
    const std::string word =
        answer.is_object() && status != answer.end() && status->is_string() ? status->get<std::string>() : "";
    if (toLowerText(trimText(word)) != "transferred") throw FormatError(kIdentityTransferNotConfirmedText);
}

QCoro::Task<void> executeBikeNumberTransfer(BikeIdentityTransferShell* shell, InventoryItemRecord source,
                                            InventoryItemRecord target) {
    const std::string sourceId = identityServerId(source);
    const std::string targetId = identityServerId(target);
    NumberTransferPreview preview;
    // The failure is kept and handled after the block, because C++ does not allow co_await inside
    // a catch handler. The same pattern is used for the later requests.
    std::exception_ptr previewFailure;
    try {
        preview =
            co_await requestBikeIdentityTransferPreview(shell, sourceId, targetId, source.revision, target.revision);
    } catch (...) {
        previewFailure = std::current_exception();
    }
    if (previewFailure) {
        // A repeat of a transfer the server carried out: told as done.
        bool moved = false;
        // Only a 409 is worth a check: an earlier run may have succeeded, leaving this one with
        // outdated revisions. Other failures are thrown on at once, as is the original 409 when
        // the number has not moved.
        if (cardsChanged(previewFailure)) moved = co_await numberAlreadyMoved(shell, source, target);
        if (moved) {
            shell->postStatus("Номер " + formatInventoryNumber(source.inventory_number.value_or(0)) +
                              " и QR уже перенесены на «" + trimText(target.name) + "».");
            co_return;
        }
        std::rethrow_exception(previewFailure);
    }
    // The user must confirm exactly the cards that the execute request will name. If the source
    // was read at revision 7 and the preview reports 8, the run stops here, before the dialog
    // opens.
    if (preview.source.id != sourceId || preview.target.id != targetId || preview.source.revision != source.revision ||
        preview.target.revision != target.revision) {
        throw identityTransferProblem(kIdentityTransferPreviewStaleCode, kIdentityTransferPreviewStaleText);
    }
    const std::optional<NumberTransferConfirmation> confirmation = co_await shell->confirmNumberTransfer(preview);
    if (!confirmation) co_return;
    BikeIdentityTransferExecution execution;
    execution.sourceId = sourceId;
    execution.targetId = targetId;
    execution.sourceRevision = source.revision;
    execution.targetRevision = target.revision;
    // The id is made after the confirmation, so each confirmed run has its own. The function posts
    // the execute request once; after a lost answer it repeats the preview and not the execution.
    execution.operationId = generateUuidV4();
    execution.previewToken = preview.previewToken;
    execution.reason = trimText(confirmation->reason);
    std::exception_ptr sent;
    try {
        co_await executeBikeIdentityTransfer(shell, std::move(execution));
    } catch (...) {
        sent = std::current_exception();
    }
    if (sent) {
        // A failure that is not a lost answer is final and goes to the busy action. Only a lost
        // one leaves the outcome open and needs the checks below.
        if (!isLostAnswer(sent)) std::rethrow_exception(sent);
        // The answer was lost: the same preview asks whether the cards are
        // as they were before anything is told or offered again.
        shell->debugLog("bike_inventory_transfer:answer_lost target=" + targetId);
        std::optional<NumberTransferPreview> again;
        std::exception_ptr asked;
        try {
            again = co_await requestBikeIdentityTransferPreview(shell, sourceId, targetId, source.revision,
                                                                target.revision);
        } catch (...) {
            asked = std::current_exception();
        }
        // Unchanged revisions mean the swap was not applied. With 7 and 3 sent, a new preview
        // showing 7 and 3 ends in this error, while any other pair leads on to the number check.
        if (again && again->source.revision == source.revision && again->target.revision == target.revision)
            throw StateError(kIdentityTransferNotReceivedText);
        bool moved = false;
        // If this preview's answer was lost too, the pull is skipped and the outcome stays
        // unknown. A refusal, or a preview with other revisions, is an answer, so the number on
        // the new card can decide.
        if (!asked || !isLostAnswer(asked)) moved = co_await numberAlreadyMoved(shell, source, target);
        if (!moved) {
            // Shown here and followed by a normal return, since a throw would be reported under
            // the title saying that nothing was transferred.
            co_await shell->showOperationError(kIdentityTransferUnconfirmedTitle,
                                               std::make_exception_ptr(StateError(kIdentityTransferUnconfirmedText)));
            co_return;
        }
    }

    const std::string number = formatInventoryNumber(preview.inventoryNumber);
    try {
        // The swap is already done on the server at this point. A failed refresh must not escape,
        // or the busy action would report a completed transfer as failed; the user gets a status
        // line instead.
        co_await shell->pullChangesAndReload();
    } catch (...) {
        shell->debugLog("bike_inventory_transfer:post_commit_refresh target=" + targetId +
                        " error=" + redactDiagnosticError(exceptionText(std::current_exception())));
        shell->postStatus("Номер " + number + " и QR уже перенесены сервером. Экран обновится после синхронизации.");
        co_return;
    }
    shell->postStatus("Номер " + number + " и QR перенесены на «" + identityTargetName(target, preview) + "».");
}

QCoro::Task<void> startBikeIdentityTransfer(BikeIdentityTransferShell* shell, InventoryItemRecord target) {
    if (!shell->isNextBackendAdministrator()) {
        co_await reportIdentityTransferFailure(
            shell, std::make_exception_ptr(identityTransferProblem(kIdentityTransferAdminRequiredCode,
                                                                   kIdentityTransferAdminRequiredText)));
        co_return;
    }
    // A card counts as known to the server only with a server id and a positive revision; both are
    // needed for the preview request.
    if (trimText(target.local_ref.value_or(std::string())).empty() || target.revision <= 0) {
        co_await reportIdentityTransferFailure(
            shell, std::make_exception_ptr(StateError(kIdentityTransferTargetUnconfirmedText)));
        co_return;
    }
    if (!isIdentityTransferTarget(target)) {
        co_await reportIdentityTransferFailure(shell,
                                               std::make_exception_ptr(StateError(kIdentityTransferTargetRefusedText)));
        co_return;
    }
    std::vector<InventoryItemRecord> candidates;
    std::exception_ptr readFailure;
    try {
        // Reading the cache may raise, and this runs outside the busy action, so the failure has
        // to be caught and shown here.
        candidates = identityTransferCandidates(shell->cachedBikes(), target);
    } catch (...) {
        readFailure = std::current_exception();
    }
    if (readFailure) {
        co_await reportIdentityTransferFailure(shell, readFailure);
        co_return;
    }
    if (candidates.empty()) {
        co_await reportIdentityTransferFailure(shell,
                                               std::make_exception_ptr(StateError(kIdentityTransferNoSourcesText)));
        co_return;
    }
    const std::optional<InventoryItemRecord> source = co_await shell->chooseSourceCard(target, candidates);
    // Closing the choice without a card ends the flow silently, before anything is sent.
    if (!source) co_return;
    // The lambda is not a coroutine itself. It passes its captured cards by value to one, so the
    // returned task does not depend on the lambda staying alive.
    std::function<QCoro::Task<void>()> action = [shell, chosen = *source, target]() {
        return executeBikeNumberTransfer(shell, chosen, target);
    };
    co_await shell->runExclusiveBusyAction(std::move(action), kIdentityTransferFailedTitle);
}

}  // namespace nurv
