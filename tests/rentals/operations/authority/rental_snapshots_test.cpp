/*
 * Feeds JSON documents to the parsers of the rental inventory and rental context snapshots and
 * checks which are read and which are refused. A case takes a valid document from a builder,
 * changes it and compares the result. The inventory parser has several refusal texts, so its cases
 * compare the text; the context parser is held to a single text, so its cases ask only whether the
 * document reads. Two further tests write a parsed snapshot back to JSON and read it again, which
 * fixes the key order and the written form of times.
 */
#include "core/base/errors.h"
#include "rentals/operations/authority/nurv_v3_rental_context.h"
#include "rentals/operations/authority/nurv_v3_rental_inventory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace nurv {
namespace {

constexpr const char* kSnapshotPoint = "3f2a9c41-7d6e-4b8a-a1c2-5e7f9d0b3a6c";
// Well formed like the first, so an item that carries it is refused for belonging to another point
// and not for the form of its id.
constexpr const char* kSnapshotOtherPoint = "7a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";

std::string snapshotUuid(int n) {
    // 36 characters and the closing zero. Padding n to twelve digits makes text order equal number
    // order: 2 ends in 000000000002 and sorts before 10, which ends in 000000000010. The parsers
    // require ascending ids, so the builders depend on this.
    char id[37];
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", n);
    return id;
}

// n code points outside the basic plane (each a surrogate pair in UTF-16).
std::string astralText(int n) {
    // One of these takes four bytes in UTF-8 and two units in UTF-16. A name of 180 is thus 720
    // bytes or 360 units, and the cases that accept it hold only if the parser counts code points.
    std::string text;
    for (int i = 0; i < n; ++i) text += "\xF0\x9F\x9A\xB2";  // a bicycle
    return text;
}

// n goes into the id, the name and the inventory number, so items built with rising n are already
// in the required order.
Json inventoryItemJson(int n, const std::string& point = kSnapshotPoint) {
    Json item = Json::object();
    item["id"] = snapshotUuid(n);
    item["point_id"] = point;
    item["revision"] = 3;
    item["name"] = "Велосипед " + std::to_string(n);
    item["category"] = "adult";
    item["status"] = "available";
    item["inventory_number"] = n;
    item["size"] = "M";
    item["has_child_seat"] = false;
    return item;
}

Json inventorySnapshotJson(int items = 2) {
    Json s = Json::object();
    s["format"] = "nurv.rental_inventory_snapshot.v1";
    s["snapshot_id"] = "a0b1c2d3-e4f5-4a6b-8c7d-9e0f1a2b3c4d";
    s["organization_id"] = "0b6c1f0e-5a7d-4c1e-9a3b-2d4e6f8a0c1e";
    s["point_id"] = kSnapshotPoint;
    s["user_id"] = "11111111-2222-4333-8444-555555555555";
    s["device_id"] = "66666666-7777-4888-9999-aaaaaaaaaaaa";
    s["user_authorization_epoch"] = 4;
    s["items"] = Json::array();
    for (int i = 1; i <= items; ++i) s["items"].push_back(inventoryItemJson(i));
    // Follows the number of items built, so the document is valid at any allowed size; a case that
    // replaces the items has to set the count itself to keep it so.
    s["total_count"] = items;
    s["complete"] = true;
    s["observed_at"] = "2026-05-01T08:00:00.000Z";
    s["selection_requires_revalidation"] = true;
    return s;
}

std::string inventoryOutcome(const Json& value) {
    try {
        // The result is dropped, as only the presence of a FormatError matters. Another exception
        // type would escape and fail the test.
        parseRentalInventorySnapshot(value);
        return "ok";
    } catch (const FormatError& error) {
        return error.what();
    }
}

TEST(RentalInventorySnapshotTest, EachRefusalHasItsText) {
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {"valid", [](Json&) {}, "ok"},
        {"extra key", [](Json& s) { s["source"] = 1; }, "Inventory response fields do not match"},
        {"complete false before any field",
         [](Json& s) {
             // Three faults at once: a bad point alone would give the identity text, so this
             // outcome shows that the complete flag is judged before the fields are read.
             s["complete"] = false;
             s["point_id"] = "x";
             s["items"] = 5;
         },
         "Incomplete inventory snapshot"},
        {"revalidation false", [](Json& s) { s["selection_requires_revalidation"] = false; },
         "Incomplete inventory snapshot"},
        {"other format", [](Json& s) { s["format"] = "nurv.rental_inventory_snapshot.v2"; },
         "Incomplete inventory snapshot"},
        {"upper-case point", [](Json& s) { s["point_id"] = "3F2A9C41-7D6E-4B8A-A1C2-5E7F9D0B3A6C"; },
         "Invalid inventory identity"},
        {"no items, count 0",
         [](Json& s) {
             // An empty list is valid as long as the count agrees, here 0 and 0.
             s["items"] = Json::array();
             s["total_count"] = 0;
         },
         "ok"},
        {"no items, count 1", [](Json& s) { s["items"] = Json::array(); }, "Inventory snapshot count mismatch"},
        {"count as text", [](Json& s) { s["total_count"] = "2"; }, "Invalid inventory integer"},
        {"5000 items", [](Json& s) { s = inventorySnapshotJson(5000); }, "ok"},
        {"5001 entries, unread",
         [](Json& s) {
             s["items"] = Json::array();
             // The entries are numbers and not items, and total_count still says 2. The outcome is
             // nevertheless the item count text, so the limit of 5000 is applied before an entry
             // is read or the count compared.
             for (int i = 0; i < 5001; ++i) s["items"].push_back(1);
         },
         "Invalid inventory item count"},
        {"item without size", [](Json& s) { s["items"][0].erase("size"); }, "Inventory response fields do not match"},
        {"size null", [](Json& s) { s["items"][0]["size"] = nullptr; }, "ok"},
        {"size of 81", [](Json& s) { s["items"][0]["size"] = std::string(81, 's'); }, "Invalid inventory text"},
        {"number as text", [](Json& s) { s["items"][0]["inventory_number"] = "1"; }, "Invalid inventory integer"},
        {"negative number", [](Json& s) { s["items"][0]["inventory_number"] = -5; }, "ok"},
        {"number null", [](Json& s) { s["items"][0]["inventory_number"] = nullptr; }, "ok"},
        {"revision -1", [](Json& s) { s["items"][0]["revision"] = -1; }, "Invalid inventory integer"},
        {"name of 180 astral code points", [](Json& s) { s["items"][0]["name"] = astralText(180); }, "ok"},
        {"name of 181 code points", [](Json& s) { s["items"][0]["name"] = astralText(181); }, "Invalid inventory text"},
        {"empty texts",
         [](Json& s) {
             // These three have an upper length but no lower one: a category of 41 is refused, an
             // empty one is read.
             s["items"][0]["name"] = "";
             s["items"][0]["category"] = "";
             s["items"][0]["status"] = "";
         },
         "ok"},
        {"category of 41", [](Json& s) { s["items"][0]["category"] = std::string(41, 'c'); }, "Invalid inventory text"},
        {"child seat as 1", [](Json& s) { s["items"][0]["has_child_seat"] = 1; }, "Invalid inventory boolean"},
        {"child seat as 0", [](Json& s) { s["items"][0]["has_child_seat"] = 0; }, "Invalid inventory boolean"},
        {"item of another point", [](Json& s) { s["items"][1]["point_id"] = kSnapshotOtherPoint; },
         "Inventory point or ordering mismatch"},
        {"same id twice", [](Json& s) { s["items"][1]["id"] = s["items"][0]["id"]; },
         "Inventory point or ordering mismatch"},
        {"ids out of order", [](Json& s) { std::swap(s["items"][0], s["items"][1]); },
         "Inventory point or ordering mismatch"},
        {"observed +00:00", [](Json& s) { s["observed_at"] = "2026-05-01T08:00:00+00:00"; }, "ok"},
        {"observed +03:00", [](Json& s) { s["observed_at"] = "2026-05-01T11:00:00+03:00"; },
         "Inventory observation must be UTC"},
        {"observed without offset", [](Json& s) { s["observed_at"] = "2026-05-01T08:00:00"; },
         "Inventory observation must be UTC"},
        {"observed 30 February", [](Json& s) { s["observed_at"] = "2026-02-30T08:00:00Z"; },
         "Inventory observation must be UTC"},
        {"blank device", [](Json& s) { s["device_id"] = ""; }, "Invalid inventory identity"},
        {"epoch 0", [](Json& s) { s["user_authorization_epoch"] = 0; }, "Invalid inventory integer"},
    };
    for (const Case& c : cases) {
        // Built anew for each case, since the change edits it in place. Its two items are what the
        // swap, the repeated id and the foreign point work on.
        Json document = inventorySnapshotJson();
        c.change(document);
        EXPECT_EQ(inventoryOutcome(document), c.outcome) << c.name;
    }
}

TEST(RentalInventorySnapshotTest, ItsJsonFormReadsBackEqual) {
    Json document = inventorySnapshotJson(3);
    // Size and inventory number may be null, and the nulls have to survive the round trip too, in
    // different items.
    document["items"][1]["size"] = nullptr;
    document["items"][2]["inventory_number"] = nullptr;
    // Has six fraction digits and a numeric offset: the microseconds must be kept, while +00:00 is
    // written as Z.
    document["observed_at"] = "2026-05-01T08:00:00.123456+00:00";
    const RentalInventorySnapshot snapshot = parseRentalInventorySnapshot(document);
    const Json written = rentalInventorySnapshotToJson(snapshot);
    EXPECT_EQ(written["observed_at"], "2026-05-01T08:00:00.123456Z");
    EXPECT_EQ(written["total_count"], 3);
    // Parsed snapshots are compared and not the JSON, because the written time differs in form
    // from the one read.
    EXPECT_EQ(parseRentalInventorySnapshot(written), snapshot);
    std::vector<std::string> keys;
    // Collects the keys in the order they are held. A JSON type that sorts its keys would put
    // category first and fail the comparison.
    for (const auto& [key, value] : written["items"][0].items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "point_id", "revision", "name", "category", "status",
                                              "inventory_number", "size", "has_child_seat"}));
}

Json contextSnapshotJson() {
    Json s = Json::object();
    s["format"] = "nurv.rental_context_snapshot.v1";
    s["snapshot_id"] = "a0b1c2d3-e4f5-4a6b-8c7d-9e0f1a2b3c4d";
    s["organization_id"] = "0b6c1f0e-5a7d-4c1e-9a3b-2d4e6f8a0c1e";
    s["point_id"] = kSnapshotPoint;
    s["user_id"] = "11111111-2222-4333-8444-555555555555";
    s["device_id"] = "66666666-7777-4888-9999-aaaaaaaaaaaa";
    s["user_authorization_epoch"] = 2;
    s["observed_at"] = "2026-05-01T08:00:00Z";
    // Ascending by id, as the parser demands; swapping the two or repeating an id refuses the
    // document. A revision of 0 is allowed, -1 is not.
    s["employees"] = Json::array({Json{{"id", snapshotUuid(1)}, {"name", "Анна"}, {"revision", 0}},
                                  Json{{"id", snapshotUuid(2)}, {"name", "Борис"}, {"revision", 5}}});
    // Opened an hour before observed_at. The limit is the observation itself: an equal time is
    // read, one microsecond later is refused.
    s["shift"] = Json{{"id", snapshotUuid(9)},
                      {"revision", 0},
                      {"opened_at", "2026-05-01T07:00:00Z"},
                      {"opened_by_user_id", "11111111-2222-4333-8444-555555555555"}};
    s["shift_required"] = true;
    s["complete"] = true;
    s["selection_requires_revalidation"] = true;
    return s;
}

bool contextReads(const Json& value) {
    try {
        parseRentalContextSnapshot(value);
        return true;
    } catch (const FormatError& error) {
        // Checked for every refusal, so a case that expects false also proves the text without
        // repeating it.
        EXPECT_STREQ(error.what(), "Invalid rental context snapshot");
        return false;
    }
}

TEST(RentalContextSnapshotTest, AnyBrokenRuleRefusesTheWholeDocument) {
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        bool reads;
    };
    // Ids run from 1 to n, distinct and ascending, so a list of 501 breaks no rule but the limit
    // of 500.
    const auto employees = [](int n) {
        Json list = Json::array();
        for (int i = 1; i <= n; ++i)
            list.push_back(Json{{"id", snapshotUuid(i)}, {"name", "Сотрудник"}, {"revision", 1}});
        return list;
    };
    // The shift has two kinds of absence: null means that no shift is open and is read, while a
    // document without the key is refused. An extra key is refused as well, both in the shift and
    // at the top level.
    const std::vector<Case> cases = {
        {"valid", [](Json&) {}, true},
        {"no employees", [](Json& s) { s["employees"] = Json::array(); }, true},
        {"500 employees", [&](Json& s) { s["employees"] = employees(500); }, true},
        {"501 employees", [&](Json& s) { s["employees"] = employees(501); }, false},
        {"same employee twice", [](Json& s) { s["employees"][1]["id"] = s["employees"][0]["id"]; }, false},
        {"employees out of order", [](Json& s) { std::swap(s["employees"][0], s["employees"][1]); }, false},
        {"name of 180 astral code points", [](Json& s) { s["employees"][0]["name"] = astralText(180); }, true},
        {"name of 181 code points", [](Json& s) { s["employees"][0]["name"] = astralText(181); }, false},
        {"observed +00:00", [](Json& s) { s["observed_at"] = "2026-05-01T08:00:00+00:00"; }, true},
        {"observed +03:00", [](Json& s) { s["observed_at"] = "2026-05-01T11:00:00+03:00"; }, false},
        {"observed without offset", [](Json& s) { s["observed_at"] = "2026-05-01T08:00:00"; }, false},
        {"shift opened at the observation", [](Json& s) { s["shift"]["opened_at"] = "2026-05-01T08:00:00Z"; }, true},
        {"shift opened a microsecond later", [](Json& s) { s["shift"]["opened_at"] = "2026-05-01T08:00:00.000001Z"; },
         false},
        {"no shift open", [](Json& s) { s["shift"] = nullptr; }, true},
        {"shift key missing", [](Json& s) { s.erase("shift"); }, false},
        {"shift with extra key", [](Json& s) { s["shift"]["point_id"] = kSnapshotPoint; }, false},
        {"epoch 0", [](Json& s) { s["user_authorization_epoch"] = 0; }, false},
        {"employee revision -1", [](Json& s) { s["employees"][0]["revision"] = -1; }, false},
        {"complete false", [](Json& s) { s["complete"] = false; }, false},
        {"revalidation false", [](Json& s) { s["selection_requires_revalidation"] = false; }, false},
        {"shift_required as text", [](Json& s) { s["shift_required"] = "true"; }, false},
        {"upper-case user", [](Json& s) { s["user_id"] = "AAAAAAAA-2222-4333-8444-555555555555"; }, false},
        {"extra key", [](Json& s) { s["source"] = 1; }, false},
    };
    for (const Case& c : cases) {
        Json document = contextSnapshotJson();
        c.change(document);
        EXPECT_EQ(contextReads(document), c.reads) << c.name;
    }
}

TEST(RentalContextSnapshotTest, ItsJsonFormReadsBackEqualInItsKeyOrder) {
    for (const bool withShift : {true, false}) {
        Json document = contextSnapshotJson();
        // Set to null and not erased, because the parser refuses a document without the key.
        if (!withShift) document["shift"] = nullptr;
        const RentalContextSnapshot snapshot = parseRentalContextSnapshot(document);
        const Json written = rentalContextSnapshotToJson(snapshot);
        EXPECT_EQ(parseRentalContextSnapshot(written), snapshot);
        // The document has no fraction here, yet three digits are written. Digits beyond the
        // millisecond appear only when needed, as the six in the inventory round trip.
        EXPECT_EQ(written["observed_at"], "2026-05-01T08:00:00.000Z");
        std::vector<std::string> keys;
        for (const auto& [key, value] : written.items()) keys.push_back(key);
        // This order is the writer's own: the builder puts employees and shift before
        // shift_required and complete, the written form puts them last.
        EXPECT_EQ(keys, (std::vector<std::string>{"format", "snapshot_id", "organization_id", "point_id", "user_id",
                                                  "device_id", "user_authorization_epoch", "observed_at", "complete",
                                                  "selection_requires_revalidation", "shift_required", "employees",
                                                  "shift"}));
        // The key list above includes shift in both rounds, so a missing shift shows only as a
        // null value.
        EXPECT_EQ(written["shift"].is_null(), !withShift);
    }
}

}  // namespace
}  // namespace nurv
