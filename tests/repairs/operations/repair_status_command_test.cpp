/*
 * Drives the repair status command through a reopen, a plain status update, refusals and a reused
 * operation id against a seeded database. seedRepair decides what is stored, at revision 3, while
 * change builds what the caller believes about the repair and what it asks for. Tests set the two
 * against each other and read back the repair row or the outbox event. Refusals go through
 * refusalOf, which also demands that the database stays as it was.
 */
#include "repairs/operations/status/repair_status_command.h"
#include "core/errors/errors_operation_reuse.h"
#include "core/errors/errors_revision.h"
#include "repair_fixture.h"

#include <gtest/gtest.h>

namespace nurv::testing {
namespace {

// Shared by the inputs that change builds; the reuse test depends on two different commands
// carrying it.
constexpr const char* kStatusOperation = "6a000000-0000-4000-8000-0000000000b1";

class RepairStatusCommandTest : public RepairDatabaseTest {
protected:
    // Both stamps are filled by default so that a reopen has something to clear. Tests of an open
    // repair pass nulls over them.
    void seedRepair(const char* status, const Json& extra = Json::object()) {
        Json payload = Json::object({{"id", kRepairId},
                                     {"status", status},
                                     {"point_id", kRepairPoint},
                                     {"issued_at", "2026-01-02T10:00:00.000Z"},
                                     {"closed_at", "2026-01-02T10:00:00.000Z"}});
        for (const auto& [key, value] : extra.items()) payload[key] = value;
        seedRow("repairs", kRepairId, payload, 3);
    }
    // recordStatus is the caller's copy of the status and is independent of the stored one. A
    // reason is given only for a reopen, where a blank one is refused.
    RepairStatusInputs change(const char* recordStatus, const char* target, bool reopen) const {
        RepairStatusInputs inputs;
        inputs.operationId = kStatusOperation;
        inputs.employee = master;
        inputs.point = point;
        inputs.reopen = reopen;
        inputs.repair.local_repair_id = kRepairId;
        inputs.repair.revision = 3;
        inputs.repair.status = recordStatus;
        inputs.status = target;
        if (reopen) inputs.reason = "Снова скрипит";
        return inputs;
    }
    std::string refusalOf(const RepairStatusInputs& inputs) {
        const std::string before = dump();
        std::string error = "<no error>";
        try {
            buildRepairStatusCommand(*store, inputs);
        } catch (const std::exception& e) {
            error = e.what();
        }
        // If the command were accepted, this comparison would fail as well as the caller's, and
        // the streamed text would read "<no error>".
        EXPECT_EQ(dump(), before) << error;
        return error;
    }
};

TEST_F(RepairStatusCommandTest, AReopenClearsTheIssueAndCountsIt) {
    // The count is stored as text on purpose: "2" must be read as a number and come back as the
    // number 3.
    seedRepair("issued", {{"reopen_count", "2"}});
    EXPECT_EQ(buildRepairStatusCommand(*store, change("issued", "in_progress", true)), kStatusOperation);
    const Json repair = payloadOf("repairs", kRepairId);
    EXPECT_EQ(repair.at("status"), "in_progress");
    EXPECT_TRUE(repair.at("issued_at").is_null());
    EXPECT_TRUE(repair.at("closed_at").is_null());
    EXPECT_EQ(repair.at("reopen_count"), 3);
    // Holds only while the fixture's clock gives the command and this line the same time.
    EXPECT_EQ(repair.at("reopened_at"), clock.now().toUtc().toIso8601());
    EXPECT_EQ(repair.at("revision"), 4);
    // json_type gives NULL for a missing path and the shell prints NULL as nothing, so the bare
    // bar at the end means that a reopen event has no status key.
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT json_extract(payload_json, '$.kind'), json_extract(payload_json, "
                            "'$.reason'), json_type(payload_json, '$.status') FROM next_outbox_events"),
              "repair_reopen|Снова скрипит|");
}

TEST_F(RepairStatusCommandTest, AStatusUpdateOfAnOpenRepairKeepsItsAuditReason) {
    seedRepair("in_progress", {{"issued_at", nullptr}, {"closed_at", nullptr}});
    // Mixed case in the target and spaces around the reason check the clean-up: the event must
    // hold "ready" and the trimmed text.
    RepairStatusInputs ready = change("in_progress", "Ready", false);
    ready.auditReason = "  Повторно проверили  ";
    buildRepairStatusCommand(*store, ready);
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT json_extract(payload_json, '$.kind'), json_extract(payload_json, "
                            "'$.status'), json_extract(payload_json, '$.audit_reason') FROM "
                            "next_outbox_events"),
              "repair_status_update|ready|Повторно проверили");
    // value falls back to a null Json when the key is absent, so this passes if the update started
    // no reopen count.
    EXPECT_EQ(payloadOf("repairs", kRepairId).value("reopen_count", Json()), Json());
}

TEST_F(RepairStatusCommandTest, Refusals) {
    struct Case {
        const char* stored;
        RepairStatusInputs inputs;
        std::string message;
    };
    RepairStatusInputs longReason = change("issued", "in_progress", true);
    longReason.reason = std::string(501, 'a');
    RepairStatusInputs noReason = change("issued", "in_progress", true);
    // Spaces alone count as no reason.
    noReason.reason = "  ";
    RepairStatusInputs stale = change("in_progress", "ready", false);
    stale.repair.revision = 2;
    // The stored and the recorded status agree in each row, so the refusal comes from the
    // requested move, the reason or the revision. Moving "issued" to "ready" is refused with and
    // without reopen, but with different texts.
    const Case cases[] = {
        {"cancelled", change("cancelled", "in_progress", true), "Only an issued or completed repair can be reopened."},
        {"issued", change("issued", "ready", false), "A terminal repair cannot be returned to work."},
        {"issued", change("issued", "ready", true), "A terminal repair can only be reopened into in_progress."},
        {"in_progress", change("in_progress", "issued", false),
         "Repair status must be pending, in_progress, or ready."},
        {"issued", longReason, "Причина возврата ремонта в работу должна быть не длиннее 500 символов."},
        {"issued", noReason, "Укажите причину возврата ремонта в работу."},
        {"in_progress", stale, RepairRevisionConflict(2, 3).what()},
    };
    for (const Case& c : cases) {
        // Seeding anew gives each case its own status at revision 3. The operation id can be
        // shared, because a refused command does not use it up.
        seedRepair(c.stored);
        EXPECT_EQ(refusalOf(c.inputs), c.message) << c.stored << " → " << c.inputs.status;
    }
    // 500 characters is the longest accepted reason, against the 501 refused above.
    RepairStatusInputs exact = change("issued", "in_progress", true);
    exact.reason = std::string(500, 'a');
    seedRepair("issued");
    EXPECT_NO_THROW(buildRepairStatusCommand(*store, exact));
    EXPECT_EQ(payloadOf("repairs", kRepairId).at("status"), "in_progress");
}

TEST_F(RepairStatusCommandTest, AReusedOperationIdWithAnotherCommandIsRefused) {
    seedRepair("in_progress", {{"issued_at", nullptr}, {"closed_at", nullptr}});
    buildRepairStatusCommand(*store, change("in_progress", "ready", false));
    // The first command left the row at revision 4. Seeding it as "ready" at 3 makes the next
    // inputs current again, so the reused id is the only ground for refusal.
    seedRepair("ready", {{"issued_at", nullptr}, {"closed_at", nullptr}});
    EXPECT_EQ(refusalOf(change("ready", "pending", false)), RepairDetailsOperationReused().what());
    // The line above compares with the exception's own text, so the wording is pinned here.
    EXPECT_STREQ(RepairDetailsOperationReused().what(),
                 "Repair details operation id is already used by another payload.");
}

}  // namespace
}  // namespace nurv::testing
