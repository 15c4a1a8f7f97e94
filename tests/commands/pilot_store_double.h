/*
 * Stands in for PilotCommandStore without a database: each override appends one Call to a shared
 * list and completes with a fixed or echoed answer. A test runs the code under test against it and
 * then reads the list, whose order is the order in which the store was called.
 */
#pragma once
// A pipeline store double for the command tests: it records every call with
// its arguments and answers with fixed values.

#include "commands/store/pilot_command_store.h"

#include <string>
#include <vector>

namespace nurv::testing {

class RecordingPilotStore : public PilotCommandStore {
public:
    // The journal, probe and attention entries are filled by position, so the first five fields
    // must keep their order: name, errorCode, receipt, at, retainLease. The other overrides set
    // their fields by name, and whatever a call does not set keeps its default.
    struct Call {
        std::string name;
        std::string errorCode;
        Json receipt;
        std::optional<Instant> at;
        bool retainLease = false;
        std::string organizationId;
        std::string deviceId;
        std::vector<Json> changes;
        std::int64_t cursor = 0;
        std::int64_t headCursor = 0;
        int limit = 0;
    };

    // Echoes the given receipt back as the stored one. The delivery claim is unnamed here and in
    // the two moves below, so it is not recorded.
    QCoro::Task<StoredReceipt> journalCommandReceipt(CommandDeliveryClaim, Json receipt,
                                                     std::optional<Instant> nextProbeAt, bool retainLease) override {
        calls.push_back({"journal", {}, receipt, nextProbeAt, retainLease});
        StoredReceipt stored;
        stored.receipt = receipt;
        co_return stored;
    }
    QCoro::Task<void> moveClaimedCommandToProbe(CommandDeliveryClaim, std::string errorCode,
                                                Instant nextProbeAt) override {
        calls.push_back({"probe", errorCode, {}, nextProbeAt});
        co_return;
    }
    QCoro::Task<void> moveClaimedCommandToAttention(CommandDeliveryClaim, std::string errorCode) override {
        calls.push_back({"attention", errorCode});
        co_return;
    }
    QCoro::Task<void> drainStoredCommands(std::string organizationId, std::string deviceId) override {
        Call call{"drain"};
        call.organizationId = organizationId;
        call.deviceId = deviceId;
        calls.push_back(call);
        co_return;
    }
    QCoro::Task<void> withOfflineGrantSecret(std::string grantId,
                                             std::function<QCoro::Task<void>(std::string)> action) override {
        // Call has no field for a grant, so the grant id is kept in organizationId. The entry is
        // added before the action runs, which puts any store calls made by the action after it.
        // Grant "g1" hands the action "secret-of-g1".
        Call call{"grant"};
        call.organizationId = grantId;
        calls.push_back(call);
        co_await action("secret-of-" + grantId);
    }
    QCoro::Task<ChangeCursorState> loadChangeCursorState(std::string organizationId, std::string deviceId) override {
        Call call{"cursor"};
        call.organizationId = organizationId;
        call.deviceId = deviceId;
        calls.push_back(call);
        ChangeCursorState state;
        // The one non-default value of the answer, so a test can recognise this cursor in what the
        // caller does next.
        state.deliveredCursor = 9;
        co_return state;
    }
    // The unnamed optional argument is not recorded, and the returned state is a default one
    // whatever the page held.
    QCoro::Task<ChangeCursorState> stageChangePage(std::string organizationId, std::string deviceId,
                                                   std::int64_t serverHeadCursor, std::int64_t cursor,
                                                   std::vector<Json> changes, std::optional<std::int64_t>,
                                                   int maxChangeCount) override {
        Call call{"stage"};
        call.organizationId = organizationId;
        call.deviceId = deviceId;
        call.changes = changes;
        call.cursor = cursor;
        call.headCursor = serverHeadCursor;
        call.limit = maxChangeCount;
        calls.push_back(call);
        co_return ChangeCursorState{};
    }
    QCoro::Task<StagedApplyResult> applyStagedChangeGroups(std::string organizationId, std::string deviceId,
                                                           std::optional<std::int64_t>, int maxGroups) override {
        Call call{"apply"};
        call.organizationId = organizationId;
        call.deviceId = deviceId;
        call.limit = maxGroups;
        calls.push_back(call);
        co_return StagedApplyResult{};
    }

    // Grows for the life of the double and is not cleared by any override.
    std::vector<Call> calls;
};

}  // namespace nurv::testing
