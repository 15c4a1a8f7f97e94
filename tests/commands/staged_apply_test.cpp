/*
 * Drives pulled changes through the two steps of the feed: stageChangePage stores a page, then
 * applyStagedChangeGroups moves the staged groups into the entity and directory caches and
 * advances the cursors. Outcomes are compared as text, either "ok" or an error code with its
 * message. A refused step must also leave fileState() exactly as it was, which shows that nothing
 * was half written. The table-driven tests call freshFile() for each case, so no case sees the
 * rows of another. The close tests add locally stored commands, receipts and overlays, which an
 * arriving feed group must match before the overlays are released.
 */
#include "commands/database/pilot_change_feed.h"
#include "commands/database/pilot_return_feed.h"

#include "commands/fields/pilot_canonical_json.h"
#include "core/crypto/digests.h"
#include "proofs/close_proof_fixture.h"
#include "staged_feed_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace nurv {
namespace {

using testing::FeedChange;
using testing::feedPulledChange;
using testing::kPilotDevice;
using testing::kPilotOrg;
using testing::runTask;

const std::string kEntity = testing::pilotTestUuid(4242);

class StagedApplyTest : public testing::StagedFeedTest {
protected:
    // The page gets the same value for both of its cursor arguments. Changes inside it may have
    // lower cursors, as in the directory test that stages cursors 2 and 4 with page cursor 4.
    std::string stage(std::int64_t cursor, std::vector<Json> changes, std::optional<std::int64_t> generation = {}) {
        return outcomeOf(stageChangePage(holder.get(), kPilotOrg, kPilotDevice, cursor, cursor, std::move(changes),
                                         generation, kStagedGroupLimitSchema1));
    }
    // A test passes maxGroups 1 to stop between two groups and look at the state there. The
    // default of 64 takes everything these tests stage in one call.
    std::string apply(int maxGroups = 64, std::optional<std::int64_t> generation = {}) {
        return outcomeOf(applyStagedChangeGroups(holder.get(), kPilotOrg, kPilotDevice, generation, maxGroups));
    }
    // revision|payload|digest length|tombstone|source cursor of an entity.
    std::string cached(const std::string& table, const std::string& entityId) {
        // In SQLite, joining NULL with || makes the whole result NULL, so the two columns that are
        // null for a tombstone go through COALESCE. A delete at revision 6 from cursor 2 reads
        // "6|null|null|1|2". A live row shows 64, the length of a SHA-256 digest in hex.
        const std::vector<std::string> lines = testing::feedTableLines(
            *db,
            "SELECT revision || '|' || COALESCE(payload_json, 'null') || '|' || COALESCE(length(payload_sha256), "
            "'null') || '|' || tombstone || '|' || source_cursor FROM " +
                table + " WHERE entity_id = '" + entityId + "'");
        // "none" tells a missing row apart from a tombstone, which is a stored row.
        return lines.empty() ? "none" : lines.front();
    }
};

Json entityChange(std::int64_t cursor, std::int64_t revision, Json payload, const std::string& entityId = kEntity,
                  const std::string& entityType = "rental") {
    FeedChange change;
    change.cursor = cursor;
    // The operation id follows from the cursor, so changes at different cursors belong to
    // different operations and form separate groups. Cursors 2 and 4 give the ids built from 7002
    // and 7004.
    change.operationId = testing::pilotTestUuid(int(7000 + cursor));
    change.entityType = entityType;
    change.entityId = entityId;
    change.revision = revision;
    change.payload = std::move(payload);
    return feedPulledChange(change);
}

struct RevisionCase {
    const char* name;
    std::int64_t revision;
    Json payload;
    const char* outcome;
    const char* cached;
    // Four cursors joined by slashes. Staging moves the first two and applying moves the third, so
    // "2/2/1/0" means that the change at cursor 2 is staged but not applied.
    const char* cursors;
};

// An equal revision is accepted only when it repeats the cached state. A lower one is refused even
// with the same payload, and a higher one replaces the row.
TEST_F(StagedApplyTest, RevisionsNeverIdentifyTwoEntityStates) {
    const Json kept = Json::object({{"status", "open"}});
    const Json other = Json::object({{"status", "closed"}});
    const char* collision = "entity_revision_collision: A revision cannot identify two authoritative entity states.";
    // Each case starts from revision 5, cached from cursor 1, and sends its own change at cursor
    // 2. Where revision and payload both repeat, the applied cursor moves to 2 but the cached row
    // keeps source cursor 1, so the row is not rewritten.
    const std::vector<RevisionCase> cases = {
        {"lower revision", 4, kept, collision, R"(5|{"status":"open"}|64|0|1)", "2/2/1/0"},
        {"same revision and payload", 5, kept, "ok", R"(5|{"status":"open"}|64|0|1)", "2/2/2/0"},
        {"same revision, other payload", 5, other, collision, R"(5|{"status":"open"}|64|0|1)", "2/2/1/0"},
        {"same revision as a delete", 5, nullptr, collision, R"(5|{"status":"open"}|64|0|1)", "2/2/1/0"},
        {"higher revision", 6, other, "ok", R"(6|{"status":"closed"}|64|0|2)", "2/2/2/0"},
        {"higher revision as a delete", 6, nullptr, "ok", "6|null|null|1|2", "2/2/2/0"},
    };
    for (const RevisionCase& c : cases) {
        SCOPED_TRACE(c.name);
        freshFile();
        ASSERT_EQ(stage(1, {entityChange(1, 5, kept)}), "ok");
        ASSERT_EQ(apply(), "ok");
        ASSERT_EQ(stage(2, {entityChange(2, c.revision, c.payload)}), "ok");
        // Taken after staging, so the comparison below also proves that the refused group stays
        // staged.
        const std::string before = fileState();
        EXPECT_EQ(apply(), c.outcome);
        EXPECT_EQ(cached("nurv_v3_entity_cache", kEntity), c.cached);
        EXPECT_EQ(cursors(), c.cursors);
        if (std::string(c.outcome) != "ok") {
            EXPECT_EQ(fileState(), before);
            // The feed stops at the refused group until the data is repaired.
            EXPECT_EQ(apply(), c.outcome);
        }
    }
}

// A delete needs no earlier row. The tombstone keeps revision 2 and source cursor 3, with payload
// and digest null.
TEST_F(StagedApplyTest, ADeleteOfAnEntityNeverSeenIsStoredAsATombstone) {
    ASSERT_EQ(stage(3, {entityChange(3, 2, nullptr)}), "ok");
    EXPECT_EQ(apply(), "ok");
    EXPECT_EQ(cached("nurv_v3_entity_cache", kEntity), "2|null|null|1|3");
}

// An adjudication reference change as a command of `operation` delivers it.
Json adjudicationChange(std::int64_t cursor, const std::string& operation, Json payload) {
    // The entity id, the operation id and the source command id must all name the same operation.
    // entityChange derives operation_id from the cursor, so it is overwritten here, and the point
    // and device replace the nulls of a legacy correction.
    Json change = entityChange(cursor, 1, std::move(payload), operation, kCashPayoutAdjudicationRefsEntityType);
    change["operation_id"] = operation;
    change["source_kind"] = "command";
    change["source_command_id"] = operation;
    change["point_id"] = testing::kPilotPoint;
    change["source_device_id"] = kPilotDevice;
    return change;
}

// Staging accepts every one of these changes. The contract of the entity type is checked when the
// group is applied, and a refusal there leaves the staged group in place.
TEST_F(StagedApplyTest, TypedEntitiesPassTheirContractsBeforeAnyWrite) {
    const std::string operation = testing::pilotTestUuid(8100);
    // The valid payload: its id equals the operation and its point equals the point of the change.
    // Each refused reference case breaks one of these links or the kind of source.
    const Json reference = Json::object({{"format", kCashPayoutAdjudicationRefFormat},
                                         {"id", operation},
                                         {"organization_id", kPilotOrg},
                                         {"point_id", testing::kPilotPoint},
                                         {"rental_id", testing::pilotTestUuid(8101)},
                                         {"request_hash", std::string(64, 'e')}});
    Json otherPoint = reference;
    otherPoint["point_id"] = testing::pilotTestUuid(8102);
    // The payload is valid, but the change stays a legacy correction with no source command and no
    // point, and that alone gets it refused.
    Json legacy = entityChange(1, 1, reference, operation, kCashPayoutAdjudicationRefsEntityType);
    const char* invalidRef = "format: cash_payout_adjudication_ref_invalid";
    const char* invalidEvidence = "profile_consent_evidence_invalid: Invalid authoritative profile consent evidence.";
    struct TypedCase {
        const char* name;
        Json change;
        const char* outcome;
    };
    // For "reference under another operation", the change is built for the id from 8103 while the
    // payload still carries the one from 8100. The evidence cases show that this type can be
    // neither deleted nor stored with only an id.
    const std::vector<TypedCase> cases = {
        {"reference from a legacy correction", legacy, invalidRef},
        {"reference of another point", adjudicationChange(1, operation, otherPoint), invalidRef},
        {"reference under another operation", adjudicationChange(1, testing::pilotTestUuid(8103), reference),
         invalidRef},
        {"reference", adjudicationChange(1, operation, reference), "ok"},
        {"evidence as a delete", entityChange(1, 1, nullptr, kEntity, "client_profile_consent_evidence_v1"),
         invalidEvidence},
        {"evidence of another shape",
         entityChange(1, 1, Json::object({{"id", kEntity}}), kEntity, "client_profile_consent_evidence_v1"),
         invalidEvidence},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.name);
        freshFile();
        ASSERT_EQ(stage(1, {c.change}), "ok");
        const std::string before = fileState();
        EXPECT_EQ(apply(), c.outcome);
        if (std::string(c.outcome) == "ok") {
            EXPECT_EQ(count("nurv_v3_entity_cache"), "1");
        } else {
            EXPECT_EQ(fileState(), before);
        }
    }
}

// The revision of the change and the one inside the record are set separately, so a test can make
// them disagree.
Json directoryChange(std::int64_t cursor, const std::string& clientId, std::int64_t revision, Json record) {
    return entityChange(cursor, revision, std::move(record), clientId, "client_directory_records_v1");
}

// The snapshot stands at cursor 3. The change at cursor 2 is already part of it, so it reaches
// only the entity cache. The change at cursor 4 is newer, so it also reaches the directory cache
// and removes the publication.
TEST_F(StagedApplyTest, ADirectoryChangeReachesTheDirectoryOnlyAboveTheSnapshot) {
    // The stored login generation is "1", and the stage and apply calls below pass the same
    // generation 1.
    testing::setFeedLoginGeneration(*db, "1");
    testing::insertFeedDirectoryScope(*db, 3);
    testing::insertFeedPublication(*db, 3);
    const std::string inSnapshot = testing::pilotTestUuid(9001);
    const std::string afterSnapshot = testing::pilotTestUuid(9002);
    ASSERT_EQ(stage(4,
                    {directoryChange(2, inSnapshot, 1, testing::pilotTestDirectoryRecord(inSnapshot, 1)),
                     directoryChange(4, afterSnapshot, 1, testing::pilotTestDirectoryRecord(afterSnapshot, 1))},
                    1),
              "ok");
    // One group per call: this applies cursor 2 alone, so the directory can be seen still
    // untouched and still published.
    ASSERT_EQ(apply(1, 1), "ok");
    // Two characters cover the revision and its separator, which works only for revisions of one
    // digit.
    EXPECT_EQ(cached("nurv_v3_entity_cache", inSnapshot).substr(0, 2), "1|");
    EXPECT_EQ(count("nurv_v3_directory_cache"), "0");
    EXPECT_EQ(count("nurv_v3_directory_publications"), "1");
    ASSERT_EQ(apply(1, 1), "ok");
    // The row written by the feed keeps the id of the snapshot it builds on, and its source_kind
    // is "feed". The stored time must equal nowText() at the moment of this check.
    EXPECT_EQ(testing::feedTableLines(*db,
                                      "SELECT entity_id || '|' || revision || '|' || source_cursor || '|' || "
                                      "source_kind || '|' || baseline_snapshot_id || '|' || stored_at FROM "
                                      "nurv_v3_directory_cache"),
              std::vector<std::string>{afterSnapshot + "|1|4|feed|snap-feed|" + nowText()});
    EXPECT_EQ(count("nurv_v3_directory_publications"), "0");
}

// The two removals happen at different steps: staging cursor 8 drops the mutation baseline, while
// the publication stays until the change is applied.
TEST_F(StagedApplyTest, ADirectoryChangeAboveTheSnapshotDropsPublicationAndBaselines) {
    // Scope snapshot at 5, every cursor, the publication and the baseline at 7.
    testing::insertPilotBaseline(*db);
    testing::setFeedLoginGeneration(*db, "1");
    ASSERT_EQ(count("nurv_v3_client_mutation_baselines"), "1");
    Json record = testing::pilotTestDirectoryRecord(testing::kPilotClient, 4);
    ASSERT_EQ(
        outcomeOf(stageChangePage(holder.get(), kPilotOrg, kPilotDevice, 8, 8,
                                  {directoryChange(8, testing::kPilotClient, 4, record)}, 1, kStagedGroupLimitSchema1)),
        "ok");
    // The cursors left the published one: the baseline goes with them.
    EXPECT_EQ(count("nurv_v3_client_mutation_baselines"), "0");
    EXPECT_EQ(count("nurv_v3_directory_publications"), "1");
    ASSERT_EQ(apply(64, 1), "ok");
    EXPECT_EQ(cached("nurv_v3_directory_cache", testing::kPilotClient).substr(0, 2), "4|");
    EXPECT_EQ(count("nurv_v3_directory_publications"), "0");
    // The fourth cursor stays at the 7 it was seeded with. Neither staging nor applying moves it.
    EXPECT_EQ(cursors(), "8/8/8/7");
}

// Every case sends a change for the same client at revision 2. The first three spoil the record
// itself. The last record is valid but collides with what the directory already holds.
TEST_F(StagedApplyTest, DirectoryRecordsMustAgreeWithTheirChange) {
    const std::string client = testing::pilotTestUuid(9100);
    Json otherOrganization = testing::pilotTestDirectoryRecord(client, 2);
    otherOrganization["organization_id"] = testing::pilotTestUuid(9101);
    // The record says revision 3 while its change says 2.
    Json otherRevision = testing::pilotTestDirectoryRecord(client, 3);
    Json notARecord = testing::pilotTestDirectoryRecord(client, 2);
    // A record that lacks one expected field is refused as invalid, with a different error from
    // that of a record whose identity does not match.
    notARecord.erase("phone_display");
    const char* mismatch =
        "directory_feed_identity_mismatch: Tenant directory feed payload differs from its change identity.";
    struct DirectoryCase {
        const char* name;
        Json record;
        const char* outcome;
    };
    const std::vector<DirectoryCase> cases = {
        {"another organization", otherOrganization, mismatch},
        {"another revision", otherRevision, mismatch},
        {"not a record", notARecord, "directory_feed_payload_invalid: Tenant directory feed payload is invalid."},
        {"below the cached directory revision", testing::pilotTestDirectoryRecord(client, 2),
         "directory_revision_collision: A tenant directory revision cannot identify two entity states."},
    };
    for (const DirectoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        freshFile();
        testing::setFeedLoginGeneration(*db, "1");
        // With the snapshot at cursor 0, the change at cursor 1 lies above it and is therefore
        // meant for the directory.
        testing::insertFeedDirectoryScope(*db, 0);
        // The snapshot holds the client at revision 5.
        const std::string snapshot = encodePilotCanonicalJson(testing::pilotTestDirectoryRecord(client, 5));
        // The case is picked by the start of its name, so renaming it would skip this row. With
        // the row in place the directory holds revision 5, and the incoming revision 2 is refused.
        if (std::string(c.name).rfind("below", 0) == 0)
            db->execute(
                "INSERT INTO nurv_v3_directory_cache VALUES (?, ?, ?, 5, ?, ?, 0, 0, 'snapshot', NULL, "
                "'snap-feed', ?, ?)",
                {kPilotOrg, kPilotDevice, client, snapshot, std::string(64, 'f'), testing::kFeedStagedAt,
                 testing::kFeedStagedAt});
        ASSERT_EQ(stage(1, {directoryChange(1, client, 2, c.record)}, 1), "ok");
        const std::string before = fileState();
        EXPECT_EQ(apply(64, 1), c.outcome);
        EXPECT_EQ(fileState(), before);
    }
}

// The close of the close proofs, stored on kCloseProofDevice.
class CloseFeedTest : public StagedApplyTest {
protected:
    // Organization and device differ from those used by stage(). They have to match the stored
    // close, or the group would not meet its overlays.
    std::string stageClose(std::int64_t cursor, std::vector<Json> changes) {
        return outcomeOf(stageChangePage(holder.get(), testing::kCloseProofOrganization, testing::kCloseProofDevice,
                                         cursor, cursor, std::move(changes), std::nullopt, kStagedGroupLimitSchema1));
    }
    std::string applyClose() {
        return outcomeOf(applyStagedChangeGroups(holder.get(), testing::kCloseProofOrganization,
                                                 testing::kCloseProofDevice, std::nullopt, 64));
    }
};

// Changing the status is not enough: a pending receipt has no result yet, so the revision, the
// applied time, the cursor and the entities are emptied too. The receipt is taken by value, so the
// caller's copy stays accepted.
Json pendingReceipt(Json receipt) {
    receipt["status"] = "pending_external";
    receipt["reason_code"] = "awaiting_settlement";
    receipt["message_key"] = "receipt.pending";
    receipt["retryable"] = true;
    receipt["server_revision"] = nullptr;
    receipt["applied_at"] = nullptr;
    receipt["change_cursor"] = nullptr;
    receipt["authoritative_entities"] = Json::array();
    return receipt;
}

// A second stored close whose receipt names the group's last cursor.
void insertSecondClose(testing::PilotSeed& seed, const testing::FeedClose& close) {
    // The copy needs its own operation id, client sequence and delivery order to stand beside the
    // first close. It keeps the payload and so the same rental, whose shadow the first close has
    // already stored, hence the false.
    const std::string operation = "7e8f9a0b-1c2d-4e3f-8a4b-5c6d7e8f9a0b";
    Json command = close.command;
    command["operation_id"] = operation;
    command["client_sequence"] = 18;
    testing::storeFeedClose(seed, command, 2, false);
    Json receipt = close.receipt;
    receipt["operation_id"] = operation;
    // The first receipt names cursor 901 and this one 906. The incoming group covers 901 to 906,
    // so both closes match it and the feed cannot tell which one it belongs to.
    receipt["change_cursor"] = testing::kCloseProofCursor + 5;
    seed.receipt(receipt);
}

// seedClose prepares the local rows and editGroup alters the pulled group before it is staged.
// overlaysAfter is compared only when staging succeeds. For refused cases the unchanged file state
// covers the overlays.
struct CloseCase {
    const char* name;
    std::function<void(testing::PilotSeed&, const testing::FeedClose&)> seedClose;
    std::function<void(std::vector<Json>&)> editGroup;
    const char* stageOutcome;
    const char* overlaysAfter;
};

// The group is checked against the local receipt while it is being staged, so a mismatch never
// reaches the apply step. Without any overlay there is nothing to verify and the group passes as
// ordinary feed.
TEST_F(CloseFeedTest, ACloseGroupReleasesItsOverlaysOnlyWhenVerified) {
    const testing::FeedClose close = testing::feedClose();
    const auto command = [](testing::PilotSeed& seed, const testing::FeedClose& c) {
        testing::storeFeedClose(seed, c.command);
    };
    const auto accepted = [](testing::PilotSeed& seed, const testing::FeedClose& c) {
        testing::storeFeedClose(seed, c.command);
        seed.receipt(c.receipt);
    };
    const auto noEdit = [](std::vector<Json>&) {};
    const std::vector<CloseCase> cases = {
        {"no overlay", [](testing::PilotSeed&, const testing::FeedClose&) {}, noEdit, "ok", "0"},
        {"verified", accepted, noEdit, "ok", "0"},
        {"no receipt yet", command, noEdit,
         "rental_close_feed_group_without_receipt: A return overlay feed group has no definitive local receipt.", "4"},
        {"pending_external receipt",
         [](testing::PilotSeed& seed, const testing::FeedClose& c) {
             testing::storeFeedClose(seed, c.command);
             seed.receipt(pendingReceipt(c.receipt));
         },
         noEdit,
         "rental_close_feed_group_before_acceptance: A return overlay feed group arrived before definitive "
         "acceptance.",
         "4"},
        {"two overlays",
         [](testing::PilotSeed& seed, const testing::FeedClose& c) {
             testing::storeFeedClose(seed, c.command);
             seed.receipt(c.receipt);
             // Has to follow the first close, whose shadow it relies on. Each close brings four
             // overlays, which makes eight.
             insertSecondClose(seed, c);
         },
         noEdit, "rental_close_feed_group_mismatch: Incoming feed cursor ambiguously matches multiple return overlays.",
         "8"},
        {"feed differs from the receipt", accepted,
         [](std::vector<Json>& group) { group[2]["payload"]["status"] = "open"; },
         "rental_close_feed_group_mismatch: Accepted return feed differs from its exact receipt and provenance.", "4"},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        freshFile();
        c.seedClose(*seed, close);
        // The group is built from the accepted receipt in every case, so only the seeded rows or
        // the edit can make the two differ.
        std::vector<Json> group = testing::closeProofFeedChanges(close.receipt);
        c.editGroup(group);
        const std::string before = fileState();
        EXPECT_EQ(stageClose(testing::kCloseProofCursor + 5, group), c.stageOutcome);
        if (std::string(c.stageOutcome) != "ok") {
            EXPECT_EQ(fileState(), before);
            continue;
        }
        EXPECT_EQ(applyClose(), "ok");
        EXPECT_EQ(count("nurv_v3_rental_close_return_overlays"), c.overlaysAfter);
        // One cached entity for each of the six changes in the group.
        EXPECT_EQ(count("nurv_v3_entity_cache"), "6");
        EXPECT_EQ(cursors(testing::kCloseProofOrganization, testing::kCloseProofDevice), "906/906/906/0");
    }
}

// One call applies both groups in a single transaction. The close group is valid, but the failure
// at cursor 907 also undoes its cached entities, its cursor step and the release of its overlays.
TEST_F(CloseFeedTest, ALaterFailureInTheSameApplicationKeepsTheOverlays) {
    const testing::FeedClose close = testing::feedClose();
    testing::storeFeedClose(*seed, close.command);
    seed->receipt(close.receipt);
    ASSERT_EQ(count("nurv_v3_rental_close_return_overlays"), "4");
    ASSERT_EQ(stageClose(906, testing::closeProofFeedChanges(close.receipt)), "ok");
    // The entity of the next group is cached at a higher revision already.
    const std::string later = testing::pilotTestUuid(9500);
    db->execute("INSERT INTO nurv_v3_entity_cache VALUES (?, 'rental', ?, 9, '{}', ?, 0, 1, ?, ?)",
                {testing::kCloseProofOrganization, later, std::string(64, 'a'), testing::pilotTestUuid(9501),
                 testing::kFeedStagedAt});
    // Built directly because entityChange has no parameter for the organization, which must be
    // that of the close. Revision 2 lies below the cached 9, so applying this group fails.
    FeedChange next;
    next.organizationId = testing::kCloseProofOrganization;
    next.cursor = 907;
    next.operationId = testing::pilotTestUuid(9502);
    next.entityId = later;
    next.revision = 2;
    ASSERT_EQ(stageClose(907, {feedPulledChange(next)}), "ok");
    const std::string before = fileState();
    EXPECT_EQ(applyClose(), "entity_revision_collision: A revision cannot identify two authoritative entity states.");
    EXPECT_EQ(fileState(), before);
    EXPECT_EQ(count("nurv_v3_rental_close_return_overlays"), "4");
    // Both pages are staged up to 907, yet the applied cursor is still 0 although the first group
    // had no fault of its own.
    EXPECT_EQ(cursors(testing::kCloseProofOrganization, testing::kCloseProofDevice), "907/907/0/0");
}

// Each edit spoils one aspect of an otherwise genuine stored row.
struct StoredRowCase {
    const char* name;
    std::function<void(Json&)> edit;
};

// The stored rows are trusted only as they were written: any change to the
// text, its digest or an identity column refuses them.
TEST_F(CloseFeedTest, StoredCloseRowsAreReverifiedBeforeTheyAreTrusted) {
    const testing::FeedClose close = testing::feedClose();
    testing::storeFeedClose(*seed, close.command);
    seed->receipt(close.receipt);
    const Json commandRow = db->query("SELECT * FROM nurv_v3_commands").front();
    const Json receiptRow = db->query("SELECT * FROM nurv_v3_receipt_events").front();
    // The command is read first because the receipt is verified against it. The untouched rows
    // must pass, otherwise the refusals below would prove nothing.
    const std::optional<CommandEnvelope> command = readStoredCloseCommand(commandRow);
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(readStoredCloseReceipt(receiptRow, *command).changeCursor, testing::kCloseProofCursor);

    // Stores a new text together with its matching digest, so the digest check passes and the
    // refusal has to come from a later check.
    const auto rehash = [](Json& row, const char* text, const char* digest, const std::string& value) {
        row[text] = value;
        row[digest] = sha256HexOfText(value);
    };
    const std::vector<StoredRowCase> commandCases = {
        {"digest of another text", [](Json& row) { row["envelope_sha256"] = std::string(64, '0'); }},
        {"text not canonical",
         [&](Json& row) {
             rehash(row, "envelope_json", "envelope_sha256",
                    Json::parse(row["envelope_json"].get<std::string>()).dump(1));
         }},
        {"another local sequence", [](Json& row) { row["local_sequence"] = 18; }},
        {"another device", [](Json& row) { row["device_id"] = testing::kCloseProofFeedDevice; }},
        {"no text", [](Json& row) { row["envelope_json"] = nullptr; }},
    };
    for (const StoredRowCase& c : commandCases) {
        // Edits go to a copy in memory. The database and the later cases keep the genuine row.
        Json row = commandRow;
        c.edit(row);
        EXPECT_EQ(outcomeOf(wrapped([&] { static_cast<void>(readStoredCloseCommand(row)); })),
                  "rental_close_prior_command_invalid: A prior local command failed immutable envelope verification.")
            << c.name;
    }
    // The column cases leave the receipt text alone, so the column disagrees with the text it was
    // taken from.
    const std::vector<StoredRowCase> receiptCases = {
        {"digest of another text", [](Json& row) { row["receipt_sha256"] = std::string(64, '0'); }},
        {"another status column", [](Json& row) { row["status"] = "duplicate"; }},
        {"another cursor column", [](Json& row) { row["server_change_cursor"] = 906; }},
        {"another sequence column", [](Json& row) { row["receipt_sequence"] = 13; }},
        {"receipt of another request",
         [&](Json& row) {
             Json receipt = Json::parse(row["receipt_json"].get<std::string>());
             // The receipt is encoded canonically and hashed again, so it is sound in itself. It
             // is refused because its request hash is not that of the command.
             receipt["request_hash"] = std::string(64, 'b');
             rehash(row, "receipt_json", "receipt_sha256", encodePilotCanonicalJson(receipt));
         }},
    };
    for (const StoredRowCase& c : receiptCases) {
        Json row = receiptRow;
        c.edit(row);
        EXPECT_EQ(outcomeOf(wrapped([&] { static_cast<void>(readStoredCloseReceipt(row, *command)); })),
                  "rental_close_prior_command_invalid: A prior close receipt failed immutable identity verification.")
            << c.name;
    }
}

}  // namespace
}  // namespace nurv
