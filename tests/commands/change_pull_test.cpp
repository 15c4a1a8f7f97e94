/*
 * Checks the wire side of the change feed: decoding pull answers and acknowledgement receipts,
 * splitting a page into operation groups, and building the two requests. The builders at the top
 * produce valid JSON, and each refusal case alters a copy so that one rule breaks. Outcomes are
 * compared as exact texts, so a reworded message fails here too.
 */
#include "commands/wire/change_pull.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace nurv {
namespace {

// Turns a call into text: "accepted", the bare message of a format error, or an argument error
// prefixed with "argument: " so that the two kinds cannot be confused. Other exceptions pass
// through and fail the test.
std::string pullTestRefusal(const std::function<void()>& check) {
    try {
        check();
    } catch (const ContractFormatError& error) {
        return error.what();
    } catch (const ArgumentError& error) {
        return std::string("argument: ") + error.what();
    }
    return "accepted";
}

std::string pullTestUuid(int n) {
    char text[40];
    // Padding to 12 digits fills the last UUID block, so 7 ends in 000000000007. The text is 36
    // characters long and fits the buffer with its terminator.
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return text;
}

// One operation number supplies both the operation and the source command id, and the entity id is
// derived from the cursor, so cursor 7 gets entity 507. Rows with different cursors thus never
// share an entity by accident.
Json pullTestChange(std::int64_t cursor, int operation, int index, int count) {
    return Json::object({{"cursor", cursor},
                         {"organization_id", pullTestUuid(1)},
                         {"point_id", pullTestUuid(2)},
                         {"operation_id", pullTestUuid(operation)},
                         {"source_kind", "command"},
                         {"source_command_id", pullTestUuid(operation)},
                         {"change_index", index},
                         {"change_count", count},
                         {"entity_type", "rental"},
                         {"entity_id", pullTestUuid(500 + static_cast<int>(cursor))},
                         {"operation", "upsert"},
                         {"revision", 3},
                         {"payload", {{"status", "closed"}}},
                         {"tombstone", false},
                         {"occurred_at", "2025-03-01T10:00:00Z"},
                         {"changed_at", "2025-03-01T10:00:01.5Z"},
                         {"source_device_id", pullTestUuid(3)}});
}

// The lower bound is 0, so it cannot cause a refusal unless a case overwrites it.
Json pullTestAnswer(const Json& changes, std::int64_t cursor, std::int64_t head, bool more) {
    return Json::object({{"schema_version", 1},
                         {"cursor", cursor},
                         {"head_cursor", head},
                         {"min_cursor", 0},
                         {"has_more", more},
                         {"changes", changes},
                         {"server_time", "2025-03-01T10:00:02Z"}});
}

TEST(ChangePullTest, DecodingAnswersAndGroups) {
    // Cursors 7, 9 and 10 form a group of two and a group of one. The gap at 8 is deliberate:
    // cursors must increase but need not be consecutive.
    const Json two =
        Json::array({pullTestChange(7, 10, 1, 2), pullTestChange(9, 10, 2, 2), pullTestChange(10, 11, 1, 1)});
    // Cursor and head agree at 5, leaving the lower bound of 6 as the only fault.
    Json minAbove = pullTestAnswer(Json::array(), 5, 5, false);
    minAbove["min_cursor"] = 6;
    // Only the indices trade places; the cursors still increase, so the order check on cursors is
    // not what refuses it.
    Json swapped = two;
    swapped[0]["change_index"] = 2;
    swapped[1]["change_index"] = 1;
    Json incomplete = Json::array({pullTestChange(7, 10, 1, 3), pullTestChange(9, 10, 2, 3)});
    // Operation 11 at cursor 8 sits between the two halves of operation 10.
    Json interleaved =
        Json::array({pullTestChange(7, 10, 1, 2), pullTestChange(8, 11, 1, 1), pullTestChange(9, 10, 2, 2)});
    Json sameCursor = Json::array({pullTestChange(7, 10, 1, 2), pullTestChange(7, 10, 2, 2)});
    // One row of a supposed 65 is also incomplete, but the range of the count is reported first.
    Json count65 = Json::array({pullTestChange(7, 10, 1, 65)});
    // The payload from the builder stays in place, which a delete must not carry.
    Json deleteWithPayload = Json::array({pullTestChange(7, 11, 1, 1)});
    deleteWithPayload[0]["operation"] = "delete";
    deleteWithPayload[0]["tombstone"] = true;
    // Command and device are cleared while the point id remains.
    Json legacyWithPoint = Json::array({pullTestChange(7, 11, 1, 1)});
    legacyWithPoint[0]["source_kind"] = "legacy_correction";
    legacyWithPoint[0]["source_command_id"] = nullptr;
    legacyWithPoint[0]["source_device_id"] = nullptr;
    Json v2 = pullTestAnswer(two, 10, 12, true);
    v2["schema_version"] = 2;
    struct Row {
        const char* name;
        Json answer;
        // Selects wire version 2 in the decoder; the same schema 2 answer is refused without it
        // and accepted with it.
        bool wire2;
        const char* result;
    };
    // An answer with has_more false must reach the head, so cursor 4 of 5 is refused. With
    // has_more true, cursor 10 of 12 is accepted.
    const Row rows[] = {
        {"empty terminal", pullTestAnswer(Json::array(), 5, 5, false), false, "accepted"},
        {"empty below head", pullTestAnswer(Json::array(), 4, 5, false), false,
         "terminal pull cursor must equal head_cursor"},
        {"two groups", pullTestAnswer(two, 10, 12, true), false, "accepted"},
        {"cursor past last change", pullTestAnswer(two, 11, 12, true), false,
         "pull cursor must equal last change cursor"},
        {"min above cursor", minAbove, false, "pull cursor bounds are invalid"},
        {"same cursor", pullTestAnswer(sameCursor, 7, 7, false), false, "changes must have increasing cursors"},
        {"indices swapped", pullTestAnswer(swapped, 10, 10, false), false,
         "change group indices must be exactly 1..change_count"},
        {"incomplete", pullTestAnswer(incomplete, 9, 9, false), false, "change group is incomplete"},
        {"interleaved", pullTestAnswer(interleaved, 9, 9, false), false, "change groups must be contiguous"},
        {"count 65 in schema 1", pullTestAnswer(count65, 7, 7, false), false, "change_count must be in 1..64"},
        {"delete with payload", pullTestAnswer(deleteWithPayload, 7, 7, false), false,
         "delete change requires tombstone=true and payload=null"},
        {"legacy with point", pullTestAnswer(legacyWithPoint, 7, 7, false), false,
         "legacy correction provenance is invalid"},
        {"schema 2 on wire 1", v2, false, "schema_version must be 1"},
        {"schema 2 on wire 2", v2, true, "accepted"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(pullTestRefusal([&] { static_cast<void>(decodeChangePullResponse(row.answer, row.wire2)); }),
                  row.result)
            << row.name;
    }
    const V3ChangePullResponse page = decodeChangePullResponse(pullTestAnswer(two, 10, 12, true), false);
    const std::vector<PulledChangeGroup> groups = splitPulledChangeGroups(page.changes);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].size(), 2u);
    // Encoding normalises times: "Z" becomes "+00:00", and a fraction is written with six digits
    // but left out when zero. All other fields must come back unchanged, since the whole object is
    // compared.
    Json written = two[0];
    written["changed_at"] = "2025-03-01T10:00:01.500000+00:00";
    written["occurred_at"] = "2025-03-01T10:00:00+00:00";
    EXPECT_EQ(pulledChangeToJson(page.changes[0]), written);
}

TEST(ChangePullTest, RequestsCarryCursorLimitWireVersionInOrderAndTheBearer) {
    ChangePullModes modes;
    modes.wire2 = true;
    modes.finalPreserveNoDeposit = true;
    const ChangeFeedRequest pull = buildChangePullRequest("token-1", modes, 42, "device-1", "key-1");
    // The query is a list of pairs, so its order is part of the check; the headers are a map and
    // have none. The limit of 100 is the default.
    EXPECT_EQ(pull.query, (std::vector<std::pair<std::string, std::string>>{
                              {"cursor", "42"}, {"limit", "100"}, {"wire_version", "2"}}));
    EXPECT_EQ(pull.headers,
              (std::map<std::string, std::string>{{"Authorization", "Bearer token-1"},
                                                  {"X-Device-Id", "device-1"},
                                                  {"X-Device-Key", "key-1"},
                                                  {"X-NURV-Rental-Close", "final-preserve-no-deposit-v1"}}));
    const ChangeFeedRequest ack = buildChangeAckRequest("token-1", 42, "device-1", "key-1");
    // Comparing the dumped text also fixes the key order of the body.
    EXPECT_EQ(ack.body.dump(), R"({"schema_version":1,"cursor":42})");
    EXPECT_EQ(ack.headers.count("X-NURV-Rental-Close"), 0u);
    // The mode is set while wire2 keeps its default, which the builder refuses.
    ChangePullModes closeWithoutWire2;
    closeWithoutWire2.partialPreserve = true;
    // 501 is one past the largest limit.
    EXPECT_EQ(pullTestRefusal([] { buildChangePullRequest("t", {}, 0, "d", "k", 501); }),
              "argument: limit must be in 1..500");
    EXPECT_EQ(pullTestRefusal([] { buildChangePullRequest("t", {}, -1, "d", "k"); }),
              "argument: cursor must be in 0..9223372036854775807");
    EXPECT_EQ(pullTestRefusal([&] { buildChangePullRequest("t", closeWithoutWire2, 0, "d", "k"); }),
              "argument: Rental v3 pull requires wire version 2");
    // A token consisting of a blank counts as empty.
    EXPECT_EQ(pullTestRefusal([] { buildChangePullRequest(" ", {}, 0, "d", "k"); }),
              "argument: accessToken must not be empty");
    EXPECT_EQ(pullTestRefusal([] { buildChangeAckRequest("t", -1, "d", "k"); }),
              "argument: cursor must be in 0..9223372036854775807");
}

TEST(ChangePullTest, AcknowledgementDecoding) {
    const Json ack = Json::object({{"schema_version", 1},
                                   {"organization_id", pullTestUuid(1)},
                                   {"device_id", pullTestUuid(3)},
                                   {"cursor", 42},
                                   {"head_cursor", 42},
                                   {"acknowledged_at", "2025-03-01T10:00:02Z"},
                                   {"server_time", "2025-03-01T10:00:02Z"}});
    // Cursor and head are both 42, so equality is allowed; lowering the head to 41 below is the
    // smallest violation.
    EXPECT_EQ(decodeChangeAckReceipt(ack).cursor, 42);
    Json below = ack;
    below["head_cursor"] = 41;
    EXPECT_EQ(pullTestRefusal([&] { decodeChangeAckReceipt(below); }), "ack cursor cannot exceed head_cursor");
    // The receipt decoder takes no wire flag, so schema 2 is refused here although pull answers
    // can use it.
    Json schema2 = ack;
    schema2["schema_version"] = 2;
    EXPECT_EQ(pullTestRefusal([&] { decodeChangeAckReceipt(schema2); }), "schema_version must be 1");
}

}  // namespace
}  // namespace nurv
