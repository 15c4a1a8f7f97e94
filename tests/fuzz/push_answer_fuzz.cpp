// Push answers applied to claimed outbox events in a temporary main
// database: the input is the answer of a legacy push (applied, duplicates,
// conflict_details, errors) and of a command batch (results). Four legacy
// events and two business operations are queued and claimed per input. The
// legacy answer is applied whole; the command answer is read strictly (a
// ContractFormatError refuses it) and then applied. Afterwards no claimed
// event is still Sending, the counts add up to the claimed events, and
// PRAGMA integrity_check stays "ok".

#include "core/base/errors.h"
#include "sync/transport/legacy_sync_push.h"
#include "sync/transport/operations_v1_submit.h"

#include "fuzz_outbox_database.h"
#include "fuzz_support.h"

namespace nurv {
namespace {

struct PushFixture : fuzz::OutboxDatabase {
    void reset() {
        fuzz::emptyTables(db(), {"next_entity_cache", "next_outbox_events", "next_reconciliation_tasks"}, {});
    }

    void enqueue(const std::string& type, const std::string& id, const std::string& eventId, const Json& payload,
                 OutboxEnqueueOptions options = {}) {
        db().transaction([&] { outbox.enqueueOutboxEvent(db(), id, type, eventId, payload, 3, options); });
    }

    std::vector<OutboxEventRecord> claim(const std::string& transport) {
        return outbox.claimOutboxBatch(true, 50, transport);
    }

    void requireSettled(const std::vector<OutboxEventRecord>& claimed, const BatchOutcome& outcome) {
        for (const OutboxEventRecord& event : claimed) {
            const Json status =
                db().queryValue("SELECT status FROM next_outbox_events WHERE event_id = ?", {event.event_id});
            fuzz::require(status != "Sending", "a claimed event is still Sending: " + event.event_id);
        }
        fuzz::require(outcome.applied >= 0 && outcome.failed >= 0 && outcome.rebased >= 0, "a negative count");
        fuzz::require(static_cast<std::size_t>(outcome.applied + outcome.failed + outcome.rebased) <= claimed.size(),
                      "more outcomes than claimed events");
        fuzz::require(outcome.unresolved == (outcome.failed > 0), "unresolved disagrees with the failures");
        fuzz::requireIntegrity(db());
    }

    void applyLegacyAnswer(const Json& answer) {
        reset();
        enqueue("clients", "c1", "e1", {{"name", "Клиент"}});
        enqueue("bikes", "b1", "e2", {{"n", "x"}});
        enqueue("clients", "c3", "e3", {{"a", 1}});
        enqueue("cash_shifts", "s1", "e4",
                {{"id", "s1"},
                 {"schedule_source", "work_schedule"},
                 {"point_id", "p1"},
                 {"employee_id", "m1"},
                 {"updated_at", "2026-01-01T10:00:00Z"}},
                {false, "upsert"});
        const std::vector<OutboxEventRecord> claimed = claim("legacy_sync");
        fuzz::require(claimed.size() == 4, "the legacy events were not claimed");
        requireSettled(claimed, parseLegacyPushResponse(cache, outbox, claimed, answer));
    }

    // The results name the claimed operations where they leave the
    // identity out, as a server echoes it, so that inputs reach the
    // outcomes rather than stop at the identity check.
    static Json withEchoedIdentity(const Json& answer, const std::vector<OutboxEventRecord>& claimed) {
        Json filled = answer;
        const Json* results = findMember(answer, "results");
        if (results == nullptr || !results->is_array()) return filled;
        for (std::size_t i = 0; i < results->size() && i < claimed.size(); ++i) {
            Json& entry = filled["results"][i];
            if (!entry.is_object()) continue;
            const std::pair<const char*, std::string> identity[] = {{"event_id", claimed[i].event_id},
                                                                    {"operation_id", claimed[i].entity_id},
                                                                    {"kind", "rental.create"},
                                                                    {"payload_hash", claimed[i].payload_hash}};
            for (const auto& [key, value] : identity) {
                if (!entry.contains(key)) entry[key] = value;
            }
        }
        return filled;
    }

    void applyCommandAnswer(const Json& answer) {
        reset();
        for (const char* id : {"op-1", "op-2"}) {
            enqueue("business_operations", id, std::string("E-") + id, {{"id", id}, {"kind", "rental.create"}},
                    {false, "upsert"});
        }
        const std::vector<OutboxEventRecord> claimed = claim("operations_v1");
        fuzz::require(claimed.size() == 2, "the operations were not claimed");
        std::vector<OutboxSubmission> submissions;
        for (const OutboxEventRecord& event : claimed) submissions.push_back(OutboxSubmission::fromEvent(event));
        std::vector<OperationCommandResult> results;
        try {
            results = readOperationCommandResults(withEchoedIdentity(answer, claimed), submissions);
        } catch (const ContractFormatError&) {
            // A refused batch goes back whole, as the push phase does.
            for (const OutboxEventRecord& event : claimed) {
                outbox.releaseOutboxClaimAfterFailure(event, "invalid answer", "contract");
            }
            requireSettled(claimed, BatchOutcome{0, static_cast<int>(claimed.size()), 0, true});
            return;
        }
        requireSettled(claimed, classifyOperationOutcome(outbox, claimed, results));
    }
};

}  // namespace
}  // namespace nurv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nurv;
    static PushFixture fixture;
    const std::optional<Json> answer = fuzz::inputJson(data, size);
    if (!answer) return 0;
    fixture.applyLegacyAnswer(*answer);
    fixture.applyCommandAnswer(*answer);
    return 0;
}
