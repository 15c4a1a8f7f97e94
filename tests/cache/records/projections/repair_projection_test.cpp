/*
 * Checks how a cached repair and its service and part lines become one repair record with names,
 * id lists and a split of the money into labour and parts. Service lines are described one at a
 * time into a running tally; the projection then joins those results with the part lines, the
 * repair's total and an optional marker in its note. Status, closing time, audit text and marker
 * rules are tested alone before the fixture projects whole repairs. Later tests feed extreme
 * quantities and prices, which must be bounded and not fail.
 */
#include "cache/records/projections/repair_projection.h"
#include "cache/records/projections/client_projection.h"
#include "cache/records/projections/repair_split_note.h"
#include "cache/records/values/payload_values.h"
#include "core/words/word_key.h"
#include "seeded_entity_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace nurv {
namespace {

// Part lines of later tests are built here as well, still typed "repair_services". What a line is
// read as depends on the argument it is passed in, not on entity_type.
CachedEntityRecord line(std::string id, Json payload) {
    CachedEntityRecord r;
    r.entity_type = "repair_services";
    r.entity_id = std::move(id);
    r.payload = std::move(payload);
    return r;
}

ServiceRecord service(std::int64_t id, std::string name, double price) {
    ServiceRecord s;
    s.id = id;
    s.name = std::move(name);
    s.price = Money::fromRoubles(price);
    return s;
}

TEST(RepairServiceLineTest, LabelsIdEntriesAndMoney) {
    const CachedServicesMap byId{{"svc-chain", service(11, "Замена цепи", 800)}};
    // The key is normalised just as the lookup does it, which lets a line that says "настройка
    // тормозов" find this entry despite its case and double space.
    const CachedServicesMap byName{{normaliseWordKey("Настройка  Тормозов"), service(22, "Настройка тормозов", 500)}};
    struct Case {
        Json payload;
        const char* label;
        std::string ids;
        double money;
    };
    const std::string chain = "11";
    // A line whose service is not known and that names no service id is listed under a number made
    // from its own id.
    const std::string loose = std::to_string(entityNumber("rs-1"));
    // The catalogue prices of 800 and 500 never appear in the results, as only the line's price
    // counts. With 2.5 at 1000 the money is 2500 and the id entries round to 3; with 0.4 it is
    // 400, and the entries round to 0 but are held at 1. A line left without a name, through an
    // unknown service or a blank service_name, adds nothing at all, even if it has a price.
    const Case cases[] = {
        // The money is the quantity times the line's own price, one unit
        // when the quantity is absent or not positive; the count of id
        // entries is the quantity rounded and held between 1 and 99.
        {{{"service_id", "svc-chain"}, {"qty", 2.5}, {"price", 1000}},
         "Замена цепи x 2.5 - 1 000 ₽",
         "11,11,11",
         2500},
        {{{"service_id", "svc-chain"}, {"qty", 0}, {"price", 1000}}, "Замена цепи - 1 000 ₽", "11", 1000},
        {{{"service_id", "svc-chain"}, {"price", 700}}, "Замена цепи - 700 ₽", "11", 700},
        {{{"service_id", "svc-chain"}, {"qty", -2}, {"price", 400}}, "Замена цепи - 400 ₽", "11", 400},
        {{{"service_id", "svc-chain"}, {"qty", "нет"}, {"price", 300}}, "Замена цепи - 300 ₽", "11", 300},
        {{{"service_id", "svc-chain"}, {"qty", 0.4}, {"price", 1000}},
         "Замена цепи - 1 000 ₽",
         "11",
         400},
        {{{"service_id", "svc-chain"}, {"qty", 1}, {"price", 0}}, "Замена цепи", "11", 0},
        {{{"service_id", "svc-chain"}, {"qty", "3"}, {"price", "150,5"}},
         "Замена цепи x 3 - 150,50 ₽",
         "11,11,11",
         451.5},
        {{{"service_id", "svc-chain"}, {"service_name", " Своя работа "}, {"qty", 1}, {"price", 10}},
         "Своя работа - 10 ₽",
         "11",
         10},
        {{{"service_name", "настройка тормозов"}, {"qty", 1}, {"price", 300}},
         "настройка тормозов - 300 ₽",
         "22",
         300},
        {{{"service_name", "Неизвестная"}, {"qty", 1}}, "Неизвестная", loose, 0},
        {{{"service_name", "Неизвестная"}, {"service_id", "svc-gone"}},
         "Неизвестная",
         std::to_string(entityNumber("svc-gone")),
         0},
        {{{"service_id", "svc-gone"}, {"qty", 2}, {"price", 100}}, "", "", 0},
        {{{"service_name", "  "}, {"service_id", "svc-chain"}, {"qty", 2}, {"price", 100}}, "", "", 0},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh tally, since describing a line adds its ids and money to what is
        // already there.
        RepairLineTally tally;
        EXPECT_EQ(describeRepairServiceLine(line("rs-1", c.payload), tally, byName, byId), c.label) << c.payload.dump();
        std::string ids;
        for (const std::string& id : tally.serviceIds) ids += (ids.empty() ? "" : ",") + id;
        EXPECT_EQ(ids, c.ids) << c.payload.dump();
        EXPECT_DOUBLE_EQ(tally.servicesTotal.roubles(), c.money) << c.payload.dump();
    }

    // The cap applies to the id entries alone: 150 units give 99 entries, yet the money is still
    // 150 × 2 = 300.
    RepairLineTally many;
    describeRepairServiceLine(line("rs-1", {{"service_id", "svc-chain"}, {"qty", 150}, {"price", 2}}), many, byName,
                              byId);
    EXPECT_EQ(many.serviceIds.size(), 99u);
    EXPECT_DOUBLE_EQ(many.servicesTotal.roubles(), 300);
}

TEST(RepairProjectionRulesTest, StatusesCloseTimesAndAuditNotes) {
    // Several words for a finished repair meet in "issued". An empty status means "in_progress",
    // and words without a mapping are only trimmed and lowercased.
    const std::pair<const char*, const char*> statuses[] = {
        {" Done ", "issued"},    {"PAID", "issued"},  {"closed", "issued"}, {"ready", "ready"},
        {"work", "in_progress"}, {"", "in_progress"}, {"new", "new"},       {"Waiting_Parts", "waiting_parts"},
    };
    for (const auto& [input, expected] : statuses) EXPECT_EQ(normalizeRepairPayloadStatus(input), expected) << input;

    struct CloseCase {
        Json payload;
        std::optional<std::string> closedAt;
    };
    // A closing time earlier than the reopening no longer counts, but a later one in another field
    // does: closed on the 1st, reopened on the 2nd and completed on the 3rd gives the 3rd. The
    // comparison needs two readable times; if either cannot be read, the closing text is kept as
    // it stands.
    const CloseCase closes[] = {
        {{{"closed_at", " 2026-03-01T10:00:00Z "}}, "2026-03-01T10:00:00Z"},
        {{{"closed_at", "2026-03-01T10:00:00Z"}, {"reopened_at", "2026-03-02T10:00:00Z"}}, std::nullopt},
        {{{"closed_at", "2026-03-01T10:00:00Z"},
          {"completed_at", "2026-03-03T10:00:00Z"},
          {"reopened_at", "2026-03-02T10:00:00Z"}},
         "2026-03-03T10:00:00Z"},
        {{{"closed_at", "вчера"}, {"reopened_at", "2026-03-02T10:00:00Z"}}, "вчера"},
        {{{"issued_at", "2026-03-01T10:00:00Z"}, {"reopened_at", "потом"}}, "2026-03-01T10:00:00Z"},
        {{{"closed_at", "  "}}, std::nullopt},
    };
    for (const CloseCase& c : closes) EXPECT_EQ(repairClosedAt(c.payload), c.closedAt) << c.payload.dump();

    // The audit is cut from its own line to the end of the text, so a line after it goes too. It
    // must follow a line break and be followed by "|" or the end of the line; at the very start of
    // the text, or when the sentence continues, it stays. Case is ignored, and the rest is
    // trimmed.
    const std::pair<std::string, std::string> audits[] = {
        {"Скрипит\nАудит ручной цены ремонта | было=1 | стало=2", "Скрипит"},
        {"Скрипит\r\n  \n  аудит ручной цены ремонта|x", "Скрипит"},
        {"Скрипит\nАудит ручной цены ремонта", "Скрипит"},
        {"Скрипит\nАудит ручной цены ремонта | a\nещё строка", "Скрипит"},
        {"Скрипит\nАудит ручной цены ремонта и ещё текст", "Скрипит\nАудит ручной цены ремонта и ещё текст"},
        {"Аудит ручной цены ремонта | a", "Аудит ручной цены ремонта | a"},
        {"  Просто текст  ", "Просто текст"},
        {"   ", ""},
    };
    for (const auto& [input, expected] : audits) EXPECT_EQ(stripRepairPriceAudit(input), expected) << input;

    RepairRecord older, newer, bare;
    // The update time outranks the creation time. By created_at this record would be the newest of
    // the three; by updated_at it stands at 1 March, behind the one closed on the 5th.
    older.created_at = "2026-03-09T00:00:00Z";
    older.updated_at = "2026-03-01T00:00:00Z";
    newer.closed_at = "2026-03-05T00:00:00Z";
    EXPECT_LT(compareRepairRecordsByRecency(newer, older), 0);
    // A record without any time sorts after the dated ones.
    EXPECT_GT(compareRepairRecordsByRecency(bare, older), 0);
    EXPECT_EQ(compareRepairRecordsByRecency(older, older), 0);
}

TEST(RepairSplitNoteTest, MarkerLineAmountsAndNote) {
    struct Case {
        const char* text;
        double labor;
        double parts;
        const char* note;
        bool marker;
    };
    // The marker counts only at the start of the text, with leading spaces allowed; on a second
    // line it is ordinary note text. Amounts accept a decimal comma, and a negative or unreadable
    // one becomes zero. The text after the marker line is trimmed and becomes the note.
    const Case cases[] = {
        {"", 0, 0, "", false},
        {"Просто заметка", 0, 0, "Просто заметка", false},
        {"  KR_REPAIR_SPLIT labor=2000 parts=500\r\nЗаменили цепь\nСмазка ", 2000, 500, "Заменили цепь\nСмазка", true},
        {"KR_REPAIR_SPLIT labor=1500,5 parts=-3", 1500.5, 0, "", true},
        {"KR_REPAIR_SPLIT parts=abc", 0, 0, "", true},
        {"Заметка\nKR_REPAIR_SPLIT labor=1", 0, 0, "Заметка\nKR_REPAIR_SPLIT labor=1", false},
    };
    for (const Case& c : cases) {
        const RepairSplitNote split = parseRepairSplitNote(c.text);
        EXPECT_DOUBLE_EQ(split.labor_amount.roubles(), c.labor) << c.text;
        EXPECT_DOUBLE_EQ(split.parts_amount.roubles(), c.parts) << c.text;
        EXPECT_EQ(split.note, c.note) << c.text;
        // The flag is needed beside the amounts: "parts=abc" gives zero for both, just like no
        // marker at all, and only the flag separates the two.
        EXPECT_EQ(split.has_marker, c.marker) << c.text;
    }
}

class RepairProjectionTest : public testing::SeededEntityCacheTest {
protected:
    std::vector<CachedEntityRecord> linesOf(const char* type, const std::string& repairId) {
        std::vector<CachedEntityRecord> lines;
        for (CachedEntityRecord& each : store->queryEntityCacheRows(type)) {
            if (each.payload.value("repair_id", "") == repairId) lines.push_back(std::move(each));
        }
        // The projection joins ids and names in the order of the lines, so the comparisons of
        // whole strings below need a fixed order.
        std::sort(lines.begin(), lines.end(),
                  [](const CachedEntityRecord& a, const CachedEntityRecord& b) { return a.entity_id < b.entity_id; });
        return lines;
    }
    RepairRecord project(const std::string& id, const CachedEntityRecord* replaced = nullptr) {
        // A replaced repair stands in for the stored one, while the lines are still looked up by
        // id. Tests can therefore change a payload without writing to the store.
        const CachedEntityRecord repair = replaced ? *replaced : *store->findCachedEntityById("repairs", id);
        return projectRepairRecord(repair, linesOf("repair_services", id), linesOf("repair_parts", id), points, clients,
                                   employees, parts, servicesByName, servicesById);
    }

    void SetUp() override {
        // Must come first, because the client below is read from the store.
        SeededEntityCacheTest::SetUp();
        clients.insert("cl-ivanov", projectClientRecord(*store->findCachedEntityById("clients", "cl-ivanov")));
        EmployeeRecord master;
        master.id = 501;
        master.name = "Мастер Олег";
        employees["emp-master"] = master;
        PartStockRecord pads;
        pads.id = 77;
        pads.name = "Колодки";
        // The price of 350 roubles is what a part line without a usable price of its own falls
        // back to.
        pads.selling_price = Money::fromKopecks(35000);
        parts["part-pads"] = pads;
        servicesById["svc-brakes"] = service(31, "Тормоза", 900);
    }

    CachedPointsMap points{{"srv-point-center", RentalPoint{7, "Центр", "srv-point-center"}}};
    CachedClientsMap clients;
    CachedEmployeesMap employees;
    CachedPartsMap parts;
    // Left empty by SetUp, so a line that has only a service name, such as "Мойка", is listed
    // under the number of the line itself.
    CachedServicesMap servicesByName;
    CachedServicesMap servicesById;
};

TEST_F(RepairProjectionTest, LinesClientPointMasterAndSplit) {
    const RepairRecord r = project("rep-brakes");
    EXPECT_EQ(r.id, entityNumber("rep-brakes"));
    EXPECT_EQ(r.local_repair_id, "rep-brakes");
    EXPECT_EQ(r.revision, 1);
    EXPECT_EQ(r.client_id, entityNumber("cl-ivanov"));
    EXPECT_EQ(r.client_name, "Иванов Пётр Сергеевич");
    EXPECT_EQ(r.client_phone, "+79161234567");
    EXPECT_EQ(r.point_id, 7);
    EXPECT_EQ(r.point_name, "Центр");
    EXPECT_EQ(r.employee_id, 501);
    EXPECT_EQ(r.admin_name, "Мастер Олег");

    // 2.5 × 1000 of brakes and a free wash; two pads at their selling price;
    // the part that is not cached is left out even with its price.
    EXPECT_EQ(r.service_ids, "31,31,31," + std::to_string(entityNumber("rs-brakes-2")));
    EXPECT_EQ(r.services_ids, r.service_ids);
    EXPECT_EQ(r.parts_ids, "77,77");
    // Service labels come first with the quantity after the name, then part labels with the
    // quantity in front.
    EXPECT_EQ(r.service_names, "Тормоза x 2.5 - 1 000 ₽, Мойка, 2 x Колодки");
    EXPECT_EQ(r.price, Money::fromKopecks(500000));
    EXPECT_EQ(r.parts_amount, Money::fromKopecks(70000));
    // Labour is what the total leaves after the parts: 5000 − 700 = 4300 roubles, not the 2500
    // that the service lines add up to.
    EXPECT_EQ(r.labor_amount, Money::fromKopecks(430000));
    EXPECT_TRUE(r.amount_split_explicit);
    EXPECT_EQ(r.paid_amount, Money::fromKopecks(100000));

    EXPECT_EQ(r.description, "Скрипят тормоза");
    EXPECT_EQ(r.bike_name, "Горный, красный");
    EXPECT_EQ(r.status, "issued");
    EXPECT_EQ(r.closed_at, "2026-03-04T12:00:00Z");
    EXPECT_EQ(r.payment_status, "unpaid");
    EXPECT_EQ(r.payment_type, "");
}

TEST_F(RepairProjectionTest, LabourFollowsTheTotalTheLinesOrTheMarker) {
    CachedEntityRecord repair = *store->findCachedEntityById("repairs", "rep-brakes");
    struct Case {
        Json total;
        double labor;
    };
    // Lines: services 2500, parts 700.
    const Case cases[] = {{5000, 4300}, {500, 0}, {0, 2500}, {"бесплатно", 2500}};
    for (const Case& c : cases) {
        repair.payload["total_amount"] = c.total;
        const RepairRecord r = project("rep-brakes", &repair);
        EXPECT_EQ(r.labor_amount, Money::fromRoubles(c.labor)) << c.total.dump();
        EXPECT_EQ(r.parts_amount, Money::fromKopecks(70000)) << c.total.dump();
    }

    // Here the amounts come from the marker in the repair's note, and the note without its marker
    // line serves as both the service names and the description.
    const RepairRecord split = project("rep-split");
    EXPECT_EQ(split.labor_amount, Money::fromKopecks(200000));
    EXPECT_EQ(split.parts_amount, Money::fromKopecks(50000));
    EXPECT_TRUE(split.amount_split_explicit);
    EXPECT_EQ(split.service_names, "Заменили цепь\nСмазка");
    EXPECT_EQ(split.description, "Заменили цепь\nСмазка");
    // A stored status without a mapping is kept, not forced into one of the known ones.
    EXPECT_EQ(split.status, "in work");
    EXPECT_FALSE(split.closed_at);
    EXPECT_FALSE(split.point_id);
    EXPECT_FALSE(split.employee_id);
    EXPECT_EQ(split.client_name, "");
}

TEST_F(RepairProjectionTest, LinesWithoutAQuantityCountOneUnitEach) {
    CachedEntityRecord repair;
    repair.entity_id = "rep-no-qty";
    repair.payload = {{"total_amount", 0}, {"status", "issued"}, {"updated_at", "2026-03-05T10:00:00Z"}};
    const std::vector<CachedEntityRecord> services{
        line("rs-a", {{"service_id", "svc-brakes"}, {"price", 900}}),
        line("rs-b", {{"service_name", "Мойка"}, {"qty", 0}, {"price", 200}}),
    };
    const RepairRecord r =
        projectRepairRecord(repair, services, {}, points, clients, employees, parts, servicesByName, servicesById);
    // An absent quantity and a quantity of 0 both count as one unit, so 900 + 200 makes 1100
    // roubles. The total is 0 and therefore does not replace that sum.
    EXPECT_EQ(r.labor_amount, Money::fromKopecks(110000));
    EXPECT_EQ(r.parts_amount, Money::fromKopecks(0));
    EXPECT_TRUE(r.amount_split_explicit);
}

// A part line's quantity from the server is counted in the line's money and
// label, but puts at most 99 entries in parts_ids; a quantity past the bound
// of a stock leaves the line out. No quantity, the largest ones included,
// makes the projection loop or allocate by it.
TEST_F(RepairProjectionTest, APartLineQuantityHoldsItsIdEntriesToTheBound) {
    CachedEntityRecord repair;
    repair.entity_id = "rep-many";
    repair.payload = {{"status", "new"}};
    struct Case {
        Json qty;
        std::size_t entries;
        std::string label;  // empty: the line is left out
        double partsAmount;
    };
    // At 350 roubles each, 100 units cost 35000 but list only 99 ids. The bound itself is still
    // accepted, and one more drops label, ids and money together. A negative quantity is
    // different: its label stays, while it adds neither ids nor money.
    const std::vector<Case> cases = {
        {1000, 99, "1000 x Колодки", 350000},
        {3, 3, "3 x Колодки", 1050},
        {99, 99, "99 x Колодки", 34650},
        {100, 99, "100 x Колодки", 35000},
        {kMaxStockQuantity, 99, "1000000000 x Колодки", 350.0 * 1e9},
        {kMaxStockQuantity + 1, 0, "", 0},
        {std::numeric_limits<std::int64_t>::max(), 0, "", 0},
        {"99999999999999999999", 0, "", 0},
        {1e300, 0, "", 0},
        {-5, 0, "-5 x Колодки", 0},
    };
    for (const Case& c : cases) {
        const std::vector<CachedEntityRecord> partLines{
            line("rp-1", {{"part_id", "part-pads"}, {"qty", c.qty}, {"repair_id", "rep-many"}})};
        const RepairRecord r =
            projectRepairRecord(repair, {}, partLines, points, clients, employees, parts, servicesByName, servicesById);
        const std::size_t entries =
            r.parts_ids.empty() ? 0
                                : static_cast<std::size_t>(std::count(r.parts_ids.begin(), r.parts_ids.end(), ',')) + 1;
        ASSERT_EQ(entries, c.entries) << c.qty.dump();
        EXPECT_EQ(r.service_names, c.label) << c.qty.dump();
        EXPECT_DOUBLE_EQ(r.parts_amount.roubles(), c.partsAmount) << c.qty.dump();
    }
}

// The money of lines whose count times price passes the range of kopecks
// is held at the bound of money, either way, and the projection still
// gives its record.
TEST_F(RepairProjectionTest, LinesMoneyPastTheBoundIsHeldAtIt) {
    CachedEntityRecord repair;
    repair.entity_id = "rep-huge";
    repair.payload = {{"status", "new"}};
    const double bound = Money::bound().roubles();
    for (const double price : {1e13, -1e13}) {
        // Each line alone asks for 1e9 × 1e13 roubles. Two of them check that adding to a sum
        // already at the bound leaves it there and does not wrap round.
        const std::vector<CachedEntityRecord> partLines{
            line("rp-1", {{"part_id", "part-pads"}, {"qty", kMaxStockQuantity}, {"price", price}}),
            line("rp-2", {{"part_id", "part-pads"}, {"qty", kMaxStockQuantity}, {"price", price}})};
        const std::vector<CachedEntityRecord> serviceLines{
            line("rs-1", {{"service_id", "svc-brakes"}, {"qty", 1e9}, {"price", price}})};
        const RepairRecord r = projectRepairRecord(repair, serviceLines, partLines, points, clients, employees, parts,
                                                   servicesByName, servicesById);
        // A negative price is no price: the part's own one counts.
        EXPECT_DOUBLE_EQ(r.parts_amount.roubles(), price > 0 ? bound : 2 * 350.0 * 1e9) << price;
        // The repair has no total, so labour is the sum of the service lines. Unlike a part's
        // price, a negative service price is counted and runs to the lower bound.
        EXPECT_DOUBLE_EQ(r.labor_amount.roubles(), price > 0 ? bound : -bound) << price;
    }
}

TEST_F(RepairProjectionTest, ARepairWithoutLinesOrMarkerHasNoSplit) {
    CachedEntityRecord repair;
    repair.entity_id = "rep-bare";
    repair.payload = {{"total_amount", 1200},
                      {"master_id", " emp-unknown "},
                      {"status", "issued"},
                      {"updated_at", "2026-03-05T10:00:00Z"}};
    const RepairRecord r =
        projectRepairRecord(repair, {}, {}, points, clients, employees, parts, servicesByName, servicesById);
    // The total of 1200 is not assigned to labour by guesswork: without lines or a marker both
    // amounts are zero and the split is not explicit.
    EXPECT_EQ(r.labor_amount, Money::fromKopecks(0));
    EXPECT_EQ(r.parts_amount, Money::fromKopecks(0));
    EXPECT_FALSE(r.amount_split_explicit);
    // The master's id is trimmed before it is turned into a number. The number is kept even though
    // the employee is not in the map; only the name stays empty.
    EXPECT_EQ(r.employee_id, entityNumber("emp-unknown"));
    EXPECT_EQ(r.admin_name, "");
    // An issued repair with no closing time of its own takes the time of its last update.
    EXPECT_EQ(r.closed_at, "2026-03-05T10:00:00Z");
    EXPECT_EQ(r.service_ids, "");

    // A payload with no status at all gives "new", whereas an empty status text is read as
    // "in_progress".
    repair.payload = Json::object();
    EXPECT_EQ(
        projectRepairRecord(repair, {}, {}, points, clients, employees, parts, servicesByName, servicesById).status,
        "new");
}

}  // namespace
}  // namespace nurv
