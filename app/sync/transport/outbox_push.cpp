#include "sync/transport/outbox_push.h"

#include "core/base/errors.h"
#include "core/net/api_error_mapping.h"
#include "sync/outbox/outbox_hold_rules.h"
#include "sync/outbox/outbox_repository.h"
#include "sync/outbox/outbox_status.h"
#include "sync/outbox/outbox_submission.h"
#include "sync/pull/authoritative_snapshot.h"
#include "sync/pull/cash_drawer_state_refresher.h"
#include "sync/pull/cash_table_group.h"
#include "sync/pull/change_pull.h"
#include "sync/pull/device_recovery.h"
#include "sync/pull/request_timeout_within_budget.h"
#include "sync/pull/sync_transport_service.h"
#include "sync/transport/legacy_sync_push.h"
#include "sync/transport/odometer_gate.h"
#include "sync/transport/odometer_support_error.h"
#include "sync/transport/operation_capabilities.h"
#include "sync/transport/operations_v1_submit.h"
#include "sync/transport/receipt_probes.h"

#include <algorithm>

namespace nurv {

namespace {

bool isRetryableStatus(int status) { return status == 408 || status == 425 || status == 429 || status >= 500; }

std::string transportOf(const OutboxEventRecord& event) {
    return event.submit_transport.value_or(std::string(outbox::kLegacySync));
}

std::vector<OutboxSubmission> submissionsOf(const std::vector<OutboxEventRecord>& events) {
    std::vector<OutboxSubmission> submissions;
    submissions.reserve(events.size());
    for (const OutboxEventRecord& event : events) submissions.push_back(OutboxSubmission::fromEvent(event));
    return submissions;
}

void addSendCounts(PushResult& total, const PushResult& pass) {
    total.sent += pass.sent;
    total.applied += pass.applied;
    total.failed += pass.failed;
    total.rebased += pass.rebased;
    total.heldBack += pass.heldBack;
}

// A refused odometer gate holds back only the odometer operations and what
// the hold rules keep behind them; the rest of the batch is sent. `held`
// gathers the held events of the whole claim, so that an event related to
// one held in an earlier run of another transport is held with it.
QCoro::Task<std::vector<OutboxEventRecord>> holdBackUnsupportedOdometerEvents(SyncTransportService* service,
                                                                              const DeviceSession& device,
                                                                              std::vector<OutboxEventRecord> batch,
                                                                              std::vector<OutboxEventRecord>* held) {
    const std::vector<OutboxSubmission> submissions = submissionsOf(batch);
    bool refused = false;
    if (std::any_of(submissions.begin(), submissions.end(), isOdometerBusinessOperation)) {
        try {
            co_await requireOdometerSupport(service->api(), submissions, device.deviceId, device.deviceKey);
        } catch (const OdometerSupportError&) {
            refused = true;
        }
    }
    std::vector<OutboxEventRecord> sent;
    OutboxReleaseOptions options;
    options.countsAsAttempt = false;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        if ((refused && isOdometerBusinessOperation(submissions[i])) || isHeldByEarlierCandidate(*held, batch[i])) {
            held->push_back(batch[i]);
            service->outbox().releaseOutboxClaimAfterFailure(batch[i], "", std::string(outbox::kServerRetryable),
                                                             options);
        } else {
            sent.push_back(batch[i]);
        }
    }
    co_return sent;
}

// Sends one run of one transport and applies the answer to its events.
QCoro::Task<BatchOutcome> sendTransportBatch(SyncTransportService* service, DeviceSession device,
                                             std::vector<OutboxEventRecord> batch, std::string transport, int attempts,
                                             Duration timeout) {
    const std::vector<OutboxSubmission> submissions = submissionsOf(batch);
    if (transport == outbox::kOperationsV1) {
        const std::vector<OperationCommandResult> results = co_await submitOperationsV1Commands(
            service->api(), device.deviceId, device.deviceKey, submissions, attempts, timeout);
        co_return classifyOperationOutcome(service->outbox(), batch, results);
    }
    const Json answer =
        co_await postLegacySyncPush(service->api(), device.deviceId, device.deviceKey, submissions, attempts, timeout);
    co_return parseLegacyPushResponse(service->cache(), service->outbox(), batch, answer);
}

}  // namespace

BatchFailureRelease classifyBatchFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ClientUpdateRequiredError&) {
        return {std::string(outbox::kClientUpdateRequired), "", false};
    } catch (const OdometerSupportError&) {
        return {std::string(outbox::kServerRetryable), "", false};
    } catch (const FormatError& error) {
        // what-for-code: the outbox row's last error, redacted; the sync status speaks for it
        return {std::string(outbox::kIncompleteResponse), error.what(), true};
    } catch (const ApiHttpError& error) {
        // what-for-code: as above
        if (isRetryableStatus(error.status())) return {std::string(outbox::kServerRetryable), error.what(), true};
        // what-for-code: as above
        return {std::string(outbox::kTransportFailure), error.what(), true};
    } catch (const std::exception& error) {
        // what-for-code: as above
        return {std::string(outbox::kTransportFailure), error.what(), true};
    } catch (...) {
        return {std::string(outbox::kTransportFailure), "unknown transport failure", true};
    }
}

void releaseBlockedOutboxEvents(SyncTransportService& service, const std::vector<OutboxEventRecord>& claimed,
                                const std::string& text) {
    OutboxReleaseOptions options;
    options.countsAsAttempt = false;
    service.outbox().releaseOutboxBatchAfterFailure(claimed, text, std::string(outbox::kIncompleteResponse), options);
}

QCoro::Task<PushResult> sendOutboxBatch(SyncTransportService* service, OperationCapabilityCache* capabilities,
                                        int eventsPerClaim, bool force, NetworkBudget budget) {
    const DeviceSession device = service->requireDeviceSession();
    const Clock& clock = service->clock();
    PushResult result;
    if (!requestTimeoutWithinBudget(budget, clock)) co_return result;

    std::string newTransport(outbox::kLegacySync);
    if (service->outbox().needsBusinessSubmitTransport()) {
        const std::optional<Duration> timeout = requestTimeoutWithinBudget(budget, clock);
        if (!timeout) co_return result;
        std::exception_ptr failure;
        try {
            const OperationCapabilities found =
                co_await capabilities->fetchOperationCapabilities(device.deviceId, device.deviceKey, *timeout);
            newTransport = found.preferredTransport;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            bool fallBack = isTransientNetworkError(failure);
            try {
                std::rethrow_exception(failure);
            } catch (const ApiHttpError& error) {
                fallBack = fallBack || isRetryableStatus(error.status());
            } catch (...) {
            }
            if (!fallBack) std::rethrow_exception(failure);
            newTransport = std::string(outbox::kLegacySync);
        }
    }

    const std::vector<OutboxEventRecord> claimed =
        service->outbox().claimOutboxBatch(force, eventsPerClaim, newTransport);
    std::vector<OutboxEventRecord> heldForOdometer;
    std::size_t next = 0;
    while (next < claimed.size()) {
        const std::string transport = transportOf(claimed[next]);
        std::size_t end = next;
        while (end < claimed.size() && transportOf(claimed[end]) == transport) ++end;
        std::vector<OutboxEventRecord> batch(claimed.begin() + static_cast<std::ptrdiff_t>(next),
                                             claimed.begin() + static_cast<std::ptrdiff_t>(end));
        const std::vector<OutboxEventRecord> later(claimed.begin() + static_cast<std::ptrdiff_t>(end), claimed.end());

        if (transport != outbox::kLegacySync && transport != outbox::kOperationsV1) {
            const Json answer{{"error", "unsupported durable submit transport"}, {"submit_transport", transport}};
            service->outbox().markSendingReceiptIdentityMismatch(
                batch.front(), "unsupported durable submit transport: " + transport, answer.dump());
            std::vector<OutboxEventRecord> rest(claimed.begin() + static_cast<std::ptrdiff_t>(next) + 1, claimed.end());
            releaseBlockedOutboxEvents(*service, rest, "blocked by an invalid earlier submit transport");
            result.failed += 1;
            break;
        }
        const std::optional<Duration> timeout = requestTimeoutWithinBudget(budget, clock);
        if (!timeout) {
            std::vector<OutboxEventRecord> rest(claimed.begin() + static_cast<std::ptrdiff_t>(next), claimed.end());
            releaseBlockedOutboxEvents(*service, rest, kSnapshotDeadlineReachedText);
            break;
        }

        std::optional<BatchOutcome> outcome;
        std::exception_ptr failure;
        std::size_t heldBack = 0;
        try {
            const std::vector<OutboxEventRecord> sendable =
                co_await holdBackUnsupportedOdometerEvents(service, device, batch, &heldForOdometer);
            heldBack = batch.size() - sendable.size();
            batch = sendable;
            if (batch.empty()) {
                outcome = BatchOutcome{};
            } else {
                outcome = co_await sendTransportBatch(service, device, batch, transport, budget.attempts, *timeout);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            const BatchFailureRelease release = classifyBatchFailure(failure);
            OutboxReleaseOptions options;
            options.countsAsAttempt = release.countsAsAttempt;
            service->outbox().releaseOutboxBatchAfterFailure(batch, release.lastError, release.failureClass, options);
            releaseBlockedOutboxEvents(*service, later, "blocked by an ambiguous earlier batch result");
            std::rethrow_exception(failure);
        }
        // Held-back events were not sent and their attempt was given back;
        // the push stops on them rather than spin (runPush).
        result.heldBack += static_cast<int>(heldBack);
        result.sent += static_cast<int>(batch.size());
        result.applied += outcome->applied;
        result.failed += outcome->failed;
        result.rebased += outcome->rebased;
        if (outcome->unresolved && !later.empty()) {
            releaseBlockedOutboxEvents(*service, later, "blocked by an unresolved earlier batch result");
            break;
        }
        next = end;
    }
    co_return result;
}

OutboxPusher::OutboxPusher(SyncTransportService& service, OperationCapabilityCache& capabilities,
                           CashDrawerStateRefresher* drawer, bool* cashDrawerDirty)
    : service_(&service), capabilities_(&capabilities), drawer_(drawer), cashDrawerDirty_(cashDrawerDirty) {}

QCoro::Task<PushResult> OutboxPusher::pushOutboxEvents(OutboxPushParameters parameters) {
    auto start = [this, parameters]() { return runPush(parameters); };
    co_return co_await pushes_.run(parameters.force, start);
}

QCoro::Task<PushResult> OutboxPusher::runPush(OutboxPushParameters parameters) {
    PushResult total;
    std::exception_ptr failure;
    try {
        for (int cycle = 0; cycle < parameters.cycles; ++cycle) {
            const PushResult result = co_await runOutboxPushCycle(parameters);
            total.sent += result.sent;
            total.applied += result.applied;
            total.failed += result.failed;
            total.probeApplied += result.probeApplied;
            total.probeFailed += result.probeFailed;
            total.heldBack += result.heldBack;
            total.changedScopes.insert(result.changedScopes.begin(), result.changedScopes.end());
            total.reconciled = total.reconciled || result.reconciled;
            if (result.sent == 0 || result.failed > 0 || result.heldBack > 0 || result.probeFailed > 0 ||
                result.applied < result.sent) {
                break;
            }
            if (service_->outbox().countPendingOutboxEvents() == 0) break;
        }
        const bool touchesDrawer =
            total.reconciled || std::any_of(total.changedScopes.begin(), total.changedScopes.end(),
                                            [](const std::string& scope) { return isCashTableGroupMember(scope); });
        if (touchesDrawer && cashDrawerDirty_ != nullptr) *cashDrawerDirty_ = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (parameters.refreshDrawer && drawer_ != nullptr) co_await drawer_->refreshCashDrawerState();
    if (failure) std::rethrow_exception(failure);
    co_return total;
}

QCoro::Task<PushResult> OutboxPusher::runOutboxPushCycle(OutboxPushParameters parameters) {
    SyncTransportService* service = service_;
    OutboxPusher* self = this;
    auto start = [service, self, parameters]() {
        auto serial = [service, self, parameters]() -> QCoro::Task<PushResult> {
            service->outbox().recoverWorkScheduleRevisionConflicts();
            service->outbox().requeueRejectedBookingEvents();
            std::function<QCoro::Task<PushResult>()> body = [self, parameters]() {
                return self->runOutboxPushCycleBody(parameters);
            };
            return runWithDeviceRecovery<PushResult>(service->reRegisterSyncDevice, body);
        };
        return service->runSyncTransportSerially<PushResult>(serial);
    };
    co_return co_await cycles_.run(parameters.force, start);
}

QCoro::Task<PushResult> OutboxPusher::runOutboxPushCycleBody(OutboxPushParameters parameters) {
    SyncTransportService* service = service_;
    const int probeLimit = std::max(0, std::min(parameters.eventsPerClaim, parameters.probesPerCycle));
    const ProbeRunResult probes = co_await probeDeadLetterReceipts(service, probeLimit, parameters.budget);

    PushResult result;
    if (probes.applied > 0) {
        std::exception_ptr pullFailure;
        try {
            const PullResult pulled = co_await pullChangePages(service, 200, parameters.budget);
            result.changedScopes.insert(pulled.changedTypes.begin(), pulled.changedTypes.end());
        } catch (...) {
            pullFailure = std::current_exception();
        }
        if (isDeviceRejection(pullFailure)) std::rethrow_exception(pullFailure);
    }

    const PushResult first = co_await sendOutboxBatch(service, capabilities_, parameters.eventsPerClaim,
                                                      parameters.force, parameters.budget);
    addSendCounts(result, first);
    if (first.rebased > 0) {
        const PushResult second =
            co_await sendOutboxBatch(service, capabilities_, parameters.eventsPerClaim, true, parameters.budget);
        addSendCounts(result, second);
    }

    std::exception_ptr reconcileFailure;
    try {
        const std::optional<SnapshotPhaseResult> reconciled =
            co_await runReconciliationSnapshot(service, parameters.budget);
        if (reconciled && (reconciled->rowsWritten > 0 || reconciled->rowsDeleted > 0)) result.reconciled = true;
    } catch (...) {
        reconcileFailure = std::current_exception();
    }
    if (isDeviceRejection(reconcileFailure)) std::rethrow_exception(reconcileFailure);

    result.probeApplied = probes.applied;
    result.probeFailed = probes.failed;
    co_return result;
}

}  // namespace nurv
