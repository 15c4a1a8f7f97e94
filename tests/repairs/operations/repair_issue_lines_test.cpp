/*
 * Checks how the stored service and part lines of a repair become one canonical text and its
 * SHA-256 hash. Rows are seeded into the cache table, loaded by their parent repair, turned into
 * snapshot lines of fixed-decimal strings, and hashed as one document. The tests pin the exact
 * bytes against Python, the rounding, the inputs that give no hash, and which rows count. Most
 * tests seed the same line id again, so they clear the service rows between cases.
 */
#include "repairs/operations/issue/repair_issue_lines.h"
#include "core/crypto/digests.h"
#include "rentals/operations/store/rental_operation_lookup_indexes.h"
#include "repair_fixture.h"

#include <gtest/gtest.h>

namespace nurv::testing {
namespace {

constexpr const char* kOtherLine = "3d000000-0000-4000-8000-00000000000d";
constexpr const char* kOtherRepairId = "0d000000-0000-4000-8000-0000000000ff";

class RepairIssueLinesTest : public RepairDatabaseTest {
protected:
    // The repair id, quantity and price are taken as Json so that a test can store what a damaged
    // or foreign row might hold: text, null, a negative number or an id in another case. The
    // operation "delete" stores a row that is marked as deleted.
    void seedService(const char* lineId, const Json& repairId, const Json& qty, const Json& price,
                     const std::string& operation = "upsert") {
        seedRow(
            "repair_services", lineId,
            Json::object(
                {{"id", lineId}, {"repair_id", repairId}, {"service_id", kServiceA}, {"qty", qty}, {"price", price}}),
            1, operation);
    }
    void seedPart(const char* lineId, const Json& qty, const Json& price) {
        seedRow("repair_parts", lineId,
                Json::object({{"id", lineId},
                              {"repair_id", kRepairId},
                              {"part_id", kPartA},
                              {"qty", qty},
                              {"price", price},
                              {"writeoff_status", "pending"}}));
    }
    // An empty result means that some line of the repair could not be put into the snapshot; a
    // repair without lines still has a hash.
    std::optional<std::string> hash() { return repairLineSnapshotHash(db(), kRepairId); }
    // Expects a service line of the repair to be there: at(0) throws on an empty result, which
    // fails the test instead of comparing nothing.
    Json onlyServiceLine() {
        return buildRepairSnapshotLine(loadRepairLineRows(db(), "repair_services", kRepairId).at(0), "service_id",
                                       "repair.service");
    }
};

// The example of one service (2 × 300) and one part (1 × 150): the text is
// what Python's json writes with sorted keys, and both hash alike.
TEST_F(RepairIssueLinesTest, TheExampleHashesAsPythonDoes) {
    seedService(kLineA, kRepairId, 2, 300);
    seedPart(kLineP, 1, 150);
    // The text is built here from the same rows that hash() reads, so a mismatch can be seen in
    // the text itself and not only as two different digests.
    const std::string text = repairLineSnapshotText(
        {buildRepairSnapshotLine(loadRepairLineRows(db(), "repair_services", kRepairId).at(0), "service_id",
                                 "repair.service")},
        {buildRepairSnapshotLine(loadRepairLineRows(db(), "repair_parts", kRepairId).at(0), "part_id", "repair.part")});
    // The first line is a version prefix that is hashed along with the JSON. Keys are sorted at
    // each level, numbers are strings with three decimals for quantities and two for money, and
    // the total is 2 × 300 + 1 × 150 = 750.00.
    EXPECT_EQ(text, std::string("karisto-repair-line-snapshot.v1\n") +
                        "{\"part_lines\":[{\"category_code\":\"repair.part\",\"line_id\":\"" + kLineP +
                        "\",\"line_total\":\"150.00\",\"part_id\":\"" + kPartA +
                        "\",\"quantity\":\"1.000\",\"unit_sale_price\":\"150.00\"}],\"rounding\":\"ROUND_HALF_UP:0.01-"
                        "per-line\",\"schema_version\":\"repair-line-snapshot.v1\",\"service_lines\":[{\"category_"
                        "code\":\"repair.service\",\"line_id\":\"" +
                        kLineA + "\",\"line_total\":\"600.00\",\"quantity\":\"2.000\",\"service_id\":\"" + kServiceA +
                        "\",\"unit_sale_price\":\"300.00\"}],\"total\":\"750.00\"}");
    // The dictionary is written in another key order on purpose of the check: sort_keys puts it
    // right, and the separators drop the blanks Python would add. The doubled backslash reaches
    // Python as its own newline escape.
    const std::string script =
        std::string("import hashlib, json\n") +
        "doc = {'schema_version': 'repair-line-snapshot.v1', 'rounding': "
        "'ROUND_HALF_UP:0.01-per-line', 'service_lines': [{'line_id': '" +
        kLineA + "', 'service_id': '" + kServiceA +
        "', 'quantity': '%.3f' % 2, 'unit_sale_price': '%.2f' % 300, 'line_total': '%.2f' % (2 * 300), "
        "'category_code': 'repair.service'}], 'part_lines': [{'line_id': '" +
        kLineP + "', 'part_id': '" + kPartA +
        "', 'quantity': '%.3f' % 1, 'unit_sale_price': '%.2f' % 150, 'line_total': '%.2f' % 150, 'category_code': "
        "'repair.part'}], 'total': '%.2f' % 750}\n"
        "text = 'karisto-repair-line-snapshot.v1\\n' + json.dumps(doc, sort_keys=True, separators=(',', ':'))\n"
        "print(hashlib.sha256(text.encode('utf-8')).hexdigest())\n";
    // An empty optional never equals a string, so this also fails when no hash was made.
    EXPECT_EQ(hash(), python(script));
}

TEST_F(RepairIssueLinesTest, NumbersOfOneLine) {
    // Quantity and price are what the row stores; the other three are the exact strings expected
    // in the snapshot line.
    struct Case {
        Json qty, price;
        const char *quantity, *unit, *total;
    };
    const Case cases[] = {
        {1.5, 333.33, "1.500", "333.33", "500.00"},  // 499.995 rounds up
        {1, 1.005, "1.000", "1.00", "1.00"},         // 1.005 × 100 is 100.4999… as a double
        {"12,5", "2", "12.500", "2.00", "25.00"},    // decimal comma
        {" 3 ", 10, "3.000", "10.00", "30.00"},
    };
    for (const Case& c : cases) {
        // onlyServiceLine takes the first row, so the previous case must be gone before the next
        // one is seeded.
        db().execute("DELETE FROM next_entity_cache WHERE entity_type = 'repair_services'");
        seedService(kLineA, kRepairId, c.qty, c.price);
        const Json line = onlyServiceLine();
        EXPECT_EQ(line.at("quantity"), c.quantity) << c.qty.dump();
        EXPECT_EQ(line.at("unit_sale_price"), c.unit) << c.price.dump();
        EXPECT_EQ(line.at("line_total"), c.total) << c.qty.dump();
    }
}

TEST_F(RepairIssueLinesTest, AnInvalidLineMakesTheHashNone) {
    // Pairs of quantity and price, each with one bad half: a zero or negative quantity, a negative
    // price, text that is no number, and a null price. A negative quantity is refused as text too.
    const std::pair<Json, Json> invalid[] = {{0, 10}, {1, -1}, {"abc", 10}, {1, "x"}, {1, nullptr}, {"-2", 5}};
    for (const auto& [qty, price] : invalid) {
        db().execute("DELETE FROM next_entity_cache WHERE entity_type = 'repair_services'");
        seedService(kLineA, kRepairId, qty, price);
        EXPECT_EQ(hash(), std::nullopt) << qty.dump() << " " << price.dump();
    }
    db().execute("DELETE FROM next_entity_cache WHERE entity_type = 'repair_services'");
    // Quantity and price are valid here, so the missing hash comes from the line's identity: the
    // row id is no UUID and the payload carries no id.
    seedRow("repair_services", "not-a-uuid",
            Json::object({{"repair_id", kRepairId}, {"service_id", kServiceA}, {"qty", 1}, {"price", 1}}));
    EXPECT_EQ(hash(), std::nullopt);
}

TEST_F(RepairIssueLinesTest, WhichRowsBelongToTheRepairAndTheirOrder) {
    // A repair without lines gives the hash of a document with empty lists and a zero total, which
    // keeps "no lines" apart from "lines that cannot be read".
    const std::optional<std::string> empty = hash();
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, sha256HexOfText(repairLineSnapshotText({}, {})));
    EXPECT_NE(repairLineSnapshotText({}, {}).find("\"part_lines\":[],"), std::string::npos);
    EXPECT_NE(repairLineSnapshotText({}, {}).find("\"total\":\"0.00\""), std::string::npos);

    seedService(kLineB, kRepairId, 1, 100);
    // The parent id is stored in upper case with spaces around it and must still match the repair.
    seedService(kLineA, " 0D000000-0000-4000-8000-000000000004 ", 1, 200);
    // Marked as deleted, this line must not count: three rows are stored and two are loaded. Were
    // it included, its 999 would change the hash.
    seedService(kOtherLine, kRepairId, 1, 999, "delete");
    const std::optional<std::string> stored = hash();
    EXPECT_EQ(loadRepairLineRows(db(), "repair_services", kRepairId).size(), 2u);

    // The same two lines written in the other order give the same hash.
    db().execute("DELETE FROM next_entity_cache WHERE entity_type = 'repair_services'");
    // The first round stored line B before line A and gave A's parent id in another spelling.
    // Equal hashes show that neither the order of writing nor that spelling reaches the text.
    seedService(kLineA, kRepairId, 1, 200);
    seedService(kLineB, kRepairId, 1, 100);
    EXPECT_EQ(hash(), stored);
    EXPECT_NE(hash(), empty);
}

// Another repair's line, however broken, is not part of this repair's hash,
// and rows whose derived columns predate the projection are still found.
TEST_F(RepairIssueLinesTest, OnlyTheRepairsOwnLinesCountDerivedOrNot) {
    seedService(kLineA, kRepairId, 2, 300);
    const std::optional<std::string> own = hash();
    ASSERT_TRUE(own);
    // This quantity and price would leave the repair without a hash if the line were taken for its
    // own.
    seedService(kOtherLine, kOtherRepairId, "abc", -1);
    EXPECT_EQ(hash(), own);
    // The hash is taken again after the derived columns are cleared, so the lookup has to find the
    // line without their help and give the same result.
    forgetDerivedColumns({"repair_services"});
    EXPECT_EQ(loadRepairLineRows(db(), "repair_services", kRepairId).size(), 1u);
    EXPECT_EQ(hash(), own);
}

// The lines of a repair (and of a booking), found by the parent in any case,
// come from their type's own index, not a scan of every line of the file.
TEST_F(RepairIssueLinesTest, AnyCaseParentReadsReachTheirIndex) {
    for (const char* type : kAnyCaseParentTypes) {
        // EXPLAIN QUERY PLAN reports how SQLite would run the query without running it, and its
        // detail column names the index it would use.
        const std::vector<Json> plan =
            db().query("EXPLAIN QUERY PLAN SELECT * FROM next_entity_cache WHERE entity_type = '" + std::string(type) +
                           "' AND operation <> 'delete' AND lower(parent_id) = ?",
                       {kRepairId});
        std::string details;
        for (const Json& step : plan) details += step.value("detail", std::string()) + ";";
        // The plan may have several steps, so their details are joined and searched for the index
        // named after this type; the joined text is printed on failure.
        EXPECT_NE(details.find(std::string("idx_next_parent_any_case_") + type), std::string::npos) << details;
    }
}

}  // namespace
}  // namespace nurv::testing
