/*
 * Checks how loosely typed payload values become whole numbers, flags and reference numbers, and
 * how a row is then judged deleted, live or cancelled. Two tests hold a shortcut against the plain
 * way: cached reference numbers against the hash computed directly, and fields gathered in one
 * walk through a key table against a search per key. The row tests build their input with one
 * helper, varying payload and operation.
 */
#include "cache/records/values/payload_values.h"

#include "core/json/lenient_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv {
namespace {

// The default operation is not a delete, so a test that passes only a payload gets a verdict
// resting on that payload.
CachedEntityRecord rowWith(Json payload, std::string operation = "upsert") {
    CachedEntityRecord row;
    row.entity_type = "rental_items";
    row.entity_id = "ri-1";
    row.payload = std::move(payload);
    row.operation = std::move(operation);
    return row;
}

// Texts round half away from zero and may use a decimal comma, so "2,5" gives 3 and "-2.5" gives
// -3, while real numbers are cut toward zero, so 4.9 gives 4. Null, blanks, words and booleans
// take the fallback.
TEST(PayloadValuesTest, RoundedWholeNumberTakesTheFallbackForBlankAndUnreadable) {
    struct Case {
        Json value;
        std::int64_t fallback;
        std::int64_t expected;
    };
    const Case cases[] = {
        {"2,5", 0, 3}, {"-2.5", 0, -3}, {"  ", 1, 1},    {4.9, 0, 4}, {-4.9, 0, -4}, {nullptr, 1, 1},
        {"abc", 7, 7}, {"12", 0, 12},   {" 12 ", 0, 12}, {7, 1, 7},   {true, 5, 5},  {"2.4", 0, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readRoundedWholeNumber(c.value, c.fallback), c.expected) << c.value.dump();
    }
}

// Rounding comes before the test against one: "0,6" becomes 1 and is present, while "0" and -3 are
// absent rather than clamped.
TEST(PayloadValuesTest, PositiveWholeNumberIsAbsentBelowOne) {
    EXPECT_EQ(readPositiveWholeNumber("0"), std::nullopt);
    EXPECT_EQ(readPositiveWholeNumber("12"), 12);
    EXPECT_EQ(readPositiveWholeNumber("0,6"), 1);
    EXPECT_EQ(readPositiveWholeNumber(-3), std::nullopt);
    EXPECT_EQ(readPositiveWholeNumber(nullptr), std::nullopt);
    EXPECT_EQ(readPositiveWholeNumber("x"), std::nullopt);
}

// The integer 1 is set but 1.0 is not, and neither is 2. The word "да" is not accepted here,
// although coerceRowBool takes it.
TEST(PayloadValuesTest, FlagGoesByTheTextFormOfNumbers) {
    struct Case {
        Json value;
        bool expected;
    };
    const Case cases[] = {
        {" Yes ", true}, {1, true},      {1.0, false},   {2, false},   {"да", false}, {nullptr, false},
        {true, true},    {false, false}, {"TRUE", true}, {"0", false}, {"1", true},   {Json::array({1}), false},
    };
    for (const Case& c : cases) EXPECT_EQ(readPayloadFlag(c.value), c.expected) << c.value.dump();
}

// Null and blank ids give no number instead of the hash of an empty text. The number 42 hashes
// like the text "42".
TEST(PayloadValuesTest, ReferenceNumberIsTheEntityNumberOfTheTrimmedId) {
    EXPECT_EQ(optionalReferenceNumber("   "), std::nullopt);
    EXPECT_EQ(optionalReferenceNumber(nullptr), std::nullopt);
    EXPECT_EQ(optionalReferenceNumber(" client-7 "), optionalReferenceNumber("client-7"));
    EXPECT_EQ(optionalReferenceNumber("client-7"), stablePositiveHash31("client-7"));
    EXPECT_EQ(entityNumber("client-7"), stablePositiveHash31("client-7"));
    EXPECT_EQ(optionalReferenceNumber(42), stablePositiveHash31("42"));
}

TEST(PayloadValuesTest, CachedReferenceNumbersMatchTheDigestThroughCollisionsAndRepeats) {
    // More ids than the cache has places, each asked three times in a
    // different order, so places are reused by other ids in between; a long
    // id and the empty id take the same way.
    std::vector<std::string> ids = {"", std::string(80, 'x'), "a\0b"};
    for (int i = 0; i < 5000; ++i) ids.push_back("cl-" + std::to_string(i));
    for (int round = 0; round < 3; ++round) {
        for (std::size_t k = 0; k < ids.size(); ++k) {
            // There are 5003 ids, a prime count, so each round visits every id exactly once, with
            // a different stride. For k = 1 the rounds pick indexes 2916, 829 and 3745.
            const std::string& id = ids[(k * (round + 1) * 7919) % ids.size()];
            ASSERT_EQ(referencedEntityNumber(id), stablePositiveHash31(id)) << id;
        }
    }
}

// One walk over the payload finds what a search per key finds, for every
// listed key: present, null, absent, of any type, and in rows whose payload
// is no object.
TEST(PayloadValuesTest, FieldsOfOneWalkAreThoseOfASearchPerKey) {
    std::vector<std::string> names;
    for (int i = 0; i < 30; ++i) names.push_back("key_" + std::to_string(i * 7));
    names.insert(names.end(), {"", "id"});
    const PayloadKeyTable table{names[0],  names[1],  names[2],  names[3],  names[4],  names[5],  names[6],  names[7],
                                names[8],  names[9],  names[10], names[11], names[12], names[13], names[14], names[15],
                                names[16], names[17], names[18], names[19], names[20], names[21], names[22], names[23],
                                names[24], names[25], names[26], names[27], names[28], names[29], names[30], names[31]};
    ASSERT_EQ(table.size(), names.size());
    EXPECT_EQ(table.indexOf("key_1"), table.size());
    EXPECT_EQ(table.indexOf("key_14"), 2u);

    Json many = Json::object();
    // Even indexes are present, holding their own name or the number i: key_0 holds "key_0",
    // key_14 holds 2. Odd ones stay absent, except key_7, which is set to null below.
    for (std::size_t i = 0; i < names.size(); i += 2) many[names[i]] = i % 4 == 0 ? Json(names[i]) : Json(i);
    many["key_7"] = nullptr;
    many["other"] = "x";
    const std::vector<Json> payloads = {
        many,         Json::object(), Json::array({1, 2}),
        Json("text"), Json(),         Json{{"id", " R-1 "}, {"", {{"a", 1}}}, {"key_0", 2.5}}};
    for (const Json& payload : payloads) {
        SCOPED_TRACE(payload.dump());
        CachedEntityRecord row;
        row.payload = payload;
        const PayloadFields fields(row, table);
        for (std::size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names[i]);
            EXPECT_EQ(fields[i], payloadValue(row, names[i]));
            // Equal values cannot tell a null member from an absent one, so addresses are
            // compared. For a present key both reads must return the same object, even for the
            // null key_7; for an absent key they must return different ones.
            EXPECT_EQ(&fields[i] == &payloadValue(row, names[i]), findMember(row.payload, names[i]) != nullptr);
            EXPECT_EQ(fields.text(i), payloadText(row, names[i]));
            EXPECT_EQ(fields.optionalText(i), payloadOptionalText(row, names[i]));
        }
    }
}

TEST(PayloadValuesTest, KeyListedTwiceKeepsItsFirstIndex) {
    // The repeated "a" takes no index of its own, so "c" gets 2 although it stands fourth. With a
    // repeat in the list, positions in it no longer match indexes.
    const PayloadKeyTable table{"a", "b", "a", "c"};
    EXPECT_EQ(table.size(), 3u);
    EXPECT_EQ(table.indexOf("a"), 0u);
    EXPECT_EQ(table.indexOf("c"), 2u);
}

TEST(PayloadValuesTest, DeletedRowTests) {
    struct Case {
        const char* name;
        Json payload;
        const char* operation;
        bool deleted;
    };
    // One mark is enough to delete a row. A deleted_at counts unless blank, so even the number 0
    // deletes. The local_state is searched for a part of the text, and only a null or absent one
    // lets sync_state speak; an empty one silences it.
    const Case cases[] = {
        {"plain row", {{"status", "active"}}, "upsert", false},
        {"delete operation", Json::object(), "delete", true},
        {"deleted_at", {{"deleted_at", "2024-05-01T10:00:00Z"}}, "upsert", true},
        {"blank deleted_at", {{"deleted_at", "  "}}, "upsert", false},
        {"is_deleted 1", {{"is_deleted", 1}}, "upsert", true},
        {"is_deleted 1.0", {{"is_deleted", 1.0}}, "upsert", false},
        {"deleted yes", {{"deleted", "yes"}}, "upsert", true},
        {"status removed", {{"status", " Removed "}}, "upsert", true},
        {"plain status deleted", {{"status", "deleted"}}, "upsert", true},
        {"status in tabs and line ends", {{"status", "\tdeleted\n"}}, "upsert", true},
        {"status as a number", {{"status", 5}}, "upsert", false},
        {"deleted_at as a number", {{"deleted_at", 0}}, "upsert", true},
        {"status with удал in capitals", {{"status", "УДАЛЁН"}}, "upsert", true},
        {"local_state contains delete", {{"local_state", "pendingDELETEsoon"}}, "upsert", true},
        {"sync_state when local_state absent", {{"sync_state", "pending_delete"}}, "upsert", true},
        {"empty local_state hides sync_state", {{"local_state", ""}, {"sync_state", "deleted"}}, "upsert", false},
        {"null local_state falls to sync_state", {{"local_state", nullptr}, {"sync_state", "deleted"}}, "upsert", true},
        {"operation is exact", Json::object(), "Delete", false},
    };
    for (const Case& c : cases) {
        const CachedEntityRecord row = rowWith(c.payload, c.operation);
        EXPECT_EQ(isDeletedRow(row), c.deleted) << c.name;
        EXPECT_EQ(isLiveRow(row), !c.deleted) << c.name;
    }
}

TEST(PayloadValuesTest, LiveActiveRowDropsCancelledAndVoided) {
    struct Case {
        Json payload;
        bool live;
    };
    // Cancelling words must match the whole status after trimming and ignoring case, so
    // "cancelled_by_client" and "voiding" stay live. The last row fails through its deleted flag
    // alone.
    const Case cases[] = {
        {{{"status", "Voided "}}, false},
        {{{"status", "cancelled_by_client"}}, true},
        {{{"status", "CANCELED"}}, false},
        {{{"status", "void"}}, false},
        {{{"status", "\u00a0cancelled"}}, false},  // a no-break space is trimmed too
        {{{"status", "voiding"}}, true},
        {Json::object(), true},
        {{{"status", "active"}, {"deleted", true}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isLiveActiveRow(rowWith(c.payload)), c.live) << c.payload.dump();
    }
    // This check ignores deletion marks: the same payload is refused by isLiveActiveRow above.
    EXPECT_TRUE(isNotCancelledRow(rowWith({{"status", "active"}, {"deleted", true}})));
}

}  // namespace
}  // namespace nurv
