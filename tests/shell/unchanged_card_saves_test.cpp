// Every edit card that fills its fields from a stored record, opened on a
// record with kopecks in its prices and odd minutes, then saved unchanged
// as its screen saves it (the same readers of the fields): the stored row
// keeps every value the card shows. A card that rounded a price for its
// field would rewrite the price nobody touched.

#include "cache/legacy/snapshot/legacy_cache_rows.h"
#include "cache/records/projections/employee_projection.h"
#include "cache/records/projections/part_stock_projection.h"
#include "cache/records/server_rows/server_repair_rows.h"
#include "clients/promotions/promo_code_form.h"
#include "core/base/text.h"
#include "core/text/typed_decimal.h"
#include "inventory/fleet/inventory_card_form.h"
#include "inventory/fleet/legacy_bike_writes.h"
#include "repairs/operations/catalog/catalog_card_repository.h"
#include "repairs/screens/services/service_card_save.h"
#include "session/workspace/staff_editor_form.h"
#include "staff/employees/employee_save.h"
#include "stock/catalog/part_card.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "operations_fixture.h"
#include "support/sqlite3_cli.h"

namespace nurv {
namespace {

// The rows refer to the point by this id, while the records use the number 1; the helpers below
// map one to the other.
constexpr const char* kPoint = "0a0a0a0a-0000-4000-8000-000000000001";
constexpr const char* kPart = "2a2a2a2a-0000-4000-8000-00000000000a";
constexpr const char* kService = "1a1a1a1a-0000-4000-8000-00000000000a";
constexpr const char* kEmployee = "5a5a5a5a-0000-4000-8000-00000000000a";

// Each card has a reader of its stored row and a method that fills the card and saves it without a
// change. They are public, and db and seedRow are published again by the using lines, because the
// case tables call them through a reference to this class, where protected members of the base
// would not be reachable.
class UnchangedCardSavesTest : public testing::OperationsDatabaseTest {
public:
    using OperationsDatabaseTest::db;
    using OperationsDatabaseTest::seedRow;
    // Reads the database file through the sqlite3 helper and not through the store, so the
    // comparison sees what was written and not what the store holds in memory.
    std::string row(const std::string& sql) { return testing::sqlite3Output(file(), sql); }

    // The part card: the stored row read as the parts list reads it, the
    // card filled from it and saved as «Сохранить» reads its fields.
    std::string partRow() {
        // The seeded row reads "Цепь KMC|X11|Трансмиссия|149.6|299.9|5|11 скоростей". In SQLite
        // joining with NULL gives NULL, so a single field missing from the payload empties the
        // whole text instead of leaving a gap between two bars.
        return row(
            "SELECT json_extract(payload_json,'$.name') || '|' || json_extract(payload_json,'$.sku') || '|' || "
            "json_extract(payload_json,'$.category') || '|' || json_extract(payload_json,'$.purchase_price') "
            "|| '|' || json_extract(payload_json,'$.price') || '|' || json_extract(payload_json,'$.qty') || "
            "'|' || json_extract(payload_json,'$.description') FROM next_entity_cache WHERE entity_id = '" +
            std::string(kPart) + "'");
    }
    // The part card as the parts list reads the stored row and fills it.
    PartCardInputs storedPartCard() {
        // The stored row names its point by kPoint; the map given to the projection turns that
        // into this record.
        const RentalPoint point{1, "Центр", std::string(kPoint)};
        const std::optional<CachedEntityRecord> stored = store->entityCache().findCachedEntityById("parts", kPart);
        // An ASSERT can't be used in a function that returns a value. The empty inputs returned on
        // the next line have no selected part, and savePartEdited stops on that.
        EXPECT_TRUE(stored.has_value());
        if (!stored) return {};
        return partCardInputsOf(projectPartStockRecord(*stored, RentalPointsByExternalId{{kPoint, point}}), point);
    }
    void savePartUnchanged() {
        // An edit that does nothing, so the unchanged save and the edited saves go through the
        // same code.
        savePartEdited([](PartCardInputs&) {});
    }
    // Fills the card from the row, lets the caller change its fields and saves the result.
    // Failures inside are fatal only for this method, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    void savePartEdited(const std::function<void(PartCardInputs&)>& edit) {
        const RentalPoint point{1, "Центр", std::string(kPoint)};
        CatalogCardRepository cards(*store);
        PartCardInputs inputs = storedPartCard();
        ASSERT_TRUE(inputs.selectedPart.has_value());
        // Copied before the edit, so the save gets the record as it was stored. The quantity is
        // taken from this copy too, which means that a changed inputs.quantity would not reach the
        // save.
        const PartStockRecord part = *inputs.selectedPart;
        edit(inputs);
        // The prices go through the text of their fields, and this is where a rounded field would
        // show: 149.6 filled in as 150 would be read back as 150 and written over the stored
        // price.
        const std::optional<double> purchase = readTypedMoney(inputs.purchasePrice);
        const std::optional<double> selling = readTypedMoney(inputs.sellingPrice);
        ASSERT_TRUE(purchase && selling) << inputs.purchasePrice << " " << inputs.sellingPrice;
        savePartCardOnNext(cards, trimText(inputs.category), trimText(inputs.name), point, part.quantity, part,
                           Money::fromRoubles(*purchase), Money::fromRoubles(*selling), trimText(inputs.article),
                           trimText(inputs.description));
    }

    // The seeded row reads "Настройка переключателя|Трансмиссия|350.5|47|Задний и передний"; as
    // with the part, one missing field empties the whole text.
    std::string serviceRow() {
        return row(
            "SELECT json_extract(payload_json,'$.name') || '|' || json_extract(payload_json,'$.category') || "
            "'|' || json_extract(payload_json,'$.price') || '|' || "
            "json_extract(payload_json,'$.labor_minutes') || '|' || "
            "json_extract(payload_json,'$.description') FROM next_entity_cache WHERE entity_id = '" +
            std::string(kService) + "'");
    }
    // The service card as the services list reads the stored row and fills it.
    ServiceCardFields storedServiceCard() {
        // Only the payload is parsed here, so the numeric id and the reference are set afterwards
        // from the entity id.
        ServiceRecord service = parseServiceRow(payloadOf("services", kService));
        service.id = numericIdOfEntityId(kService);
        service.local_ref = std::string(kService);
        return serviceCardFieldsOf(service);
    }
    // Price and minutes reach the save as the text of the card's fields, so the texts themselves
    // must keep 350.5 and 47 exact.
    void saveServiceUnchanged() { saveServiceOnNext(*store, storedServiceCard()); }

    // The employee card as a super administrator opens it from the staff
    // list and saves it with «Сохранить».
    std::string employeeRow() {
        // The texts are compared with their trailing spaces, and the numbers come out as stored:
        // 1500.5, 12.5 and 7.25. Of the points only point_id is compared, not the point_ids list.
        return row(
            "SELECT json_extract(payload_json,'$.name') || '|' || json_extract(payload_json,'$.phone') || '|' || "
            "json_extract(payload_json,'$.address') || '|' || json_extract(payload_json,'$.notes') || '|' || "
            "json_extract(payload_json,'$.salary_per_shift') || '|' || json_extract(payload_json,'$.repair_percent') "
            "|| '|' || json_extract(payload_json,'$.parts_percent') || '|' || json_extract(payload_json,'$.point_id') "
            "FROM next_entity_cache WHERE entity_id = '" +
            std::string(kEmployee) + "'");
    }
    // Goes the whole way from the stored row through the projection and the form to the
    // repository, which writes to the same entity cache that employeeRow reads from the file.
    void saveEmployeeUnchanged() {
        const RentalPoint point{1, "Центр", std::string(kPoint)};
        const std::optional<CachedEntityRecord> stored =
            store->entityCache().findCachedEntityById("employees", kEmployee);
        ASSERT_TRUE(stored.has_value());
        const EmployeeRecord employee = projectEmployeeRecord(*stored, RentalPointsByExternalId{{kPoint, point}});
        LoginRecord super;
        super.id = 1;
        super.login = "super";
        super.role = "super_admin";
        // The scope holds the one point that the employee's row names, under the same record the
        // projection used.
        StaffPointScope scope;
        scope.login = super;
        scope.points = {point};
        StaffEditorForm form;
        selectEmployeeIntoForm(form, employee, scope);
        // A refused form would not be a fair test of saving, so it ends here. The three number
        // texts are printed because they are formatted from stored numbers and have to be readable
        // again.
        ASSERT_EQ(employeeFormRefusal(form, false), std::nullopt)
            << form.salaryPerShiftText << " " << form.repairPercentText << " " << form.partsPercentText;
        StaffRepository(store->entityCache(), store->outbox(), clock).saveEmployeeNext(form);
    }

    // The promo code campaign form: the campaign as the server listed it,
    // and what «Сохранить» sends for it.
    Json campaign;
    // Builds the comparison text from the JSON in memory, as this case has no database row. Values
    // are brought to one form first, since the listed campaign and the sent one may write the same
    // value differently.
    std::string campaignRow() const {
        const Json policy = campaign.value("policy", Json::object());
        // Compares moments and not their spelling: the text is parsed and written again in UTC. A
        // missing, null, non-text or unreadable value becomes "-", so a lost date differs from a
        // kept one.
        const auto moment = [&](const char* key) {
            const Json value = policy.value(key, Json());
            const std::optional<Instant> at =
                value.is_string() ? Instant::parseIso8601(value.get<std::string>()) : std::nullopt;
            return at ? at->toUtc().toIso8601() : std::string("-");
        };
        const Json discount = policy.value("discount_value", Json());
        // The discount may be a number or typed text. Both end as hundredths, so 12.5 and "12,5"
        // give 1250, and a text that can't be read gives -100, which no real discount matches.
        const double value =
            discount.is_string() ? readTypedMoney(discount.get<std::string>()).value_or(-1) : discount.get<double>();
        return campaign.value("name", "") + "|" + policy.value("discount_type", "") + "|" +
               std::to_string(std::llround(value * 100)) + "|" + policy.value("max_uses", Json()).dump() + "|" +
               policy.value("max_uses_per_client", Json()).dump() + "|" + moment("starts_at") + "|" +
               moment("ends_at") + "|" + policy.value("new_clients_only", Json()).dump();
    }
    // The check returns either the JSON to send or the text of a refusal, and the refusal is
    // printed when the assertion fails. Name and policy are copied back into the campaign,
    // standing in for the server's answer; id and codes stay as seeded.
    void savePromotionUnchanged() {
        const std::variant<Json, std::string> checked = checkPromoCodeForm(promoCodeFormFor(campaign));
        ASSERT_TRUE(std::holds_alternative<Json>(checked)) << std::get<std::string>(checked);
        const Json& sent = std::get<Json>(checked);
        campaign["name"] = sent.at("name");
        campaign["policy"] = sent.at("policy");
    }

    // The bike card of the legacy backend, its price in the local row.
    InventoryItemRecord legacyBike() const {
        InventoryItemRecord item;
        item.id = 17;
        item.name = "Stels Navigator";
        item.category = "adult";
        item.price = Money::fromKopecks(1250050);
        item.size = "L";
        item.description = "Рама 19";
        item.point_id = 1;
        item.point_name = "Центр";
        return item;
    }
    // The columns are joined directly, without JSON, and a NULL in one of them empties the text in
    // the same way. The description is not part of the comparison.
    std::string bikeRow() {
        return row(
            "SELECT name || '|' || category || '|' || price || '|' || size || '|' || point_id FROM "
            "inventory_cache WHERE id = 17");
    }
    // Selecting the bike for editing has to come first: it fills the form and sets editedItem,
    // which the save dereferences.
    void saveBikeUnchanged() {
        InventoryCardForm form;
        const RentalPoint point{1, "Центр", std::string(kPoint)};
        selectInventoryItemForEdit(form, legacyBike(), {nullptr, "1", std::nullopt}, point);
        LegacyFleetWrites writes{*database, clock, "dev-1"};
        NewBikeInput fields = newInventoryItemFromForm(form);
        // The point is set on the input separately, after the form has been read.
        fields.point = point;
        saveBikeLegacy(writes, *form.editedItem, fields, form.price);
    }
};

// Runs each card through seed, read, save and read again, and expects the two texts to be equal.
// The expected text is not written out: it is whatever the row held before the save.
TEST_F(UnchangedCardSavesTest, ACardSavedUnchangedKeepsItsStoredRow) {
    // The functions get the fixture as an argument, so the table can be built once while the
    // database is replaced between cases.
    struct Case {
        const char* card;
        std::function<void(UnchangedCardSavesTest&)> seed;
        std::function<void(UnchangedCardSavesTest&)> saveUnchanged;
        std::function<std::string(UnchangedCardSavesTest&)> storedRow;
    };
    const std::vector<Case> cases = {
        {"part card, prices 149,60 and 299,90",
         [](auto& t) {
             // Both prices have kopecks, so rounding either one to whole roubles changes the row.
             t.seedRow("parts", kPart,
                       Json{{"id", kPart},
                            {"name", "Цепь KMC"},
                            {"sku", "X11"},
                            {"category", "Трансмиссия"},
                            {"purchase_price", 149.6},
                            {"price", 299.9},
                            {"qty", 5},
                            {"point_id", kPoint},
                            {"description", "11 скоростей"}},
                       4);
         },
         [](auto& t) { t.savePartUnchanged(); }, [](auto& t) { return t.partRow(); }},
        {"service card, 350,50 for 47 minutes",
         [](auto& t) {
             // 47 is no multiple of five or ten, so a field that rounds the minutes would be
             // noticed.
             t.seedRow("services", kService,
                       Json{{"id", kService},
                            {"name", "Настройка переключателя"},
                            {"category", "Трансмиссия"},
                            {"price", 350.5},
                            {"labor_minutes", 47},
                            {"description", "Задний и передний"}},
                       3);
         },
         [](auto& t) { t.saveServiceUnchanged(); }, [](auto& t) { return t.serviceRow(); }},
        {"employee card, 1 500,50 a shift, 12,5 % and 7,25 %, texts with trailing spaces",
         [](auto& t) {
             // Name, address and notes end in a space on purpose: trimming any of them while the
             // card is filled or saved would rewrite a text nobody touched.
             t.seedRow("employees", kEmployee,
                       Json{{"id", kEmployee},
                            {"name", "Анна Петрова "},
                            {"phone", "+79160000001"},
                            {"address", "ул. Лесная, 5 "},
                            {"notes", "4510 123456 "},
                            {"salary_per_shift", 1500.5},
                            {"repair_percent", 12.5},
                            {"parts_percent", 7.25},
                            {"point_id", kPoint},
                            {"point_ids", Json::array({kPoint})}},
                       2);
         },
         [](auto& t) { t.saveEmployeeUnchanged(); }, [](auto& t) { return t.employeeRow(); }},
        {"promo code campaign, 12,5 % from 09:07 to 21:53, its name with a trailing space",
         [](auto& t) {
             // Kept in the fixture's member and not in the database. The minutes 07 and 53 would
             // expose a form that keeps only hours or rounds the time.
             t.campaign = Json{{"id", "7a7a7a7a-0000-4000-8000-00000000000a"},
                               {"name", "Весна 2027 "},
                               {"codes", Json::array({Json{{"code", "VESNA"}}})},
                               {"policy", Json{{"discount_type", "percent"},
                                               {"discount_value", 12.5},
                                               {"max_uses", 7},
                                               {"max_uses_per_client", 2},
                                               {"new_clients_only", true},
                                               {"starts_at", "2027-03-01T09:07:00Z"},
                                               {"ends_at", "2027-05-31T21:53:00Z"}}}};
         },
         [](auto& t) { t.savePromotionUnchanged(); }, [](auto& t) { return t.campaignRow(); }},
        {"bike card, 12 500,50",
         [](auto& t) {
             // The bike lives in the legacy inventory table, so it is seeded through that table's
             // own insert and not through seedRow.
             insertLegacyCacheRow(t.db(), LegacyCacheTable::inventory, legacyInventoryCacheRow(t.legacyBike()),
                                  "2026-05-01T00:00:00Z");
         },
         [](auto& t) { t.saveBikeUnchanged(); }, [](auto& t) { return t.bikeRow(); }},
    };
    // GoogleTest has already called SetUp before the body and calls TearDown after it. Taking down
    // first and setting up again keeps the calls paired and gives each card a fresh database.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        TearDown();
        SetUp();
        c.seed(*this);
        const std::string before = c.storedRow(*this);
        // An absent row or a NULL field reads as empty text. Without this check, empty before and
        // empty after would count as a kept row.
        ASSERT_NE(before, "");
        // A failed query would likewise give the same message twice and pass the comparison.
        ASSERT_EQ(before.find("Error"), std::string::npos) << before;
        // An ASSERT in a helper leaves only the helper; this makes it end the test as well, before
        // the row is compared.
        ASSERT_NO_FATAL_FAILURE(c.saveUnchanged(*this));
        EXPECT_EQ(c.storedRow(*this), before);
    }
}

// The catalogue item cards' table: each field of the part card and of the
// service card, changed alone on the stored row and saved as «Сохранить»
// saves it, is what the card filled again from the row as its list reads it
// shows; every other field stays as it was.
TEST_F(UnchangedCardSavesTest, EachEditedFieldOfACatalogueCardIsReadBackByItsList) {
    using Shown = std::map<std::string, std::string>;
    // Turns the card into named texts, so that one comparison covers the edited field and all the
    // others. The keys are those used in the expected values below.
    const auto partShown = [](const PartCardInputs& c) {
        return Shown{{"name", c.name},           {"article", c.article},
                     {"category", c.category},   {"description", c.description},
                     {"quantity", c.quantity},   {"purchase", c.purchasePrice},
                     {"selling", c.sellingPrice}};
    };
    // The expected map lists only what the edit changes; the rest is taken from the card before
    // the save.
    struct PartCase {
        const char* field;
        std::function<void(PartCardInputs&)> edit;
        Shown expected;
    };
    const std::vector<PartCase> parts{
        {"name", [](PartCardInputs& c) { c.name = " Цепь KMC X11 "; }, {{"name", "Цепь KMC X11"}}},
        {"article", [](PartCardInputs& c) { c.article = "X11-EL"; }, {{"article", "X11-EL"}}},
        {"category", [](PartCardInputs& c) { c.category = "Цепи"; }, {{"category", "Цепи"}}},
        {"description",
         [](PartCardInputs& c) { c.description = "11 скоростей, 118 звеньев"; },
         {{"description", "11 скоростей, 118 звеньев"}}},
        {"purchase price", [](PartCardInputs& c) { c.purchasePrice = "1 150,25"; }, {{"purchase", "1\u00a0150,25"}}},
        {"selling price", [](PartCardInputs& c) { c.sellingPrice = "2 000"; }, {{"selling", "2\u00a0000"}}},
    };
    // The row is seeded anew for each field, so an edit can't hide behind an earlier one.
    for (const PartCase& c : parts) {
        SCOPED_TRACE(std::string("part card: ") + c.field);
        TearDown();
        SetUp();
        seedRow("parts", kPart,
                Json{{"id", kPart},
                     {"name", "Цепь KMC"},
                     {"sku", "X11"},
                     {"category", "Трансмиссия"},
                     {"purchase_price", 149.6},
                     {"price", 299.9},
                     {"qty", 5},
                     {"point_id", kPoint},
                     {"description", "11 скоростей"}},
                4);
        // Read before the save, while the row still has its seeded values. For the selling price
        // case the map then keeps the purchase price of 149.6 as the card shows it, and only
        // "selling" is replaced.
        Shown expected = partShown(storedPartCard());
        // A misspelled key would be added as a new entry, and the comparison would fail instead of
        // skipping the field.
        for (const auto& [key, value] : c.expected) expected[key] = value;
        ASSERT_NO_FATAL_FAILURE(savePartEdited(c.edit));
        EXPECT_EQ(partShown(storedPartCard()), expected);
    }

    // The price and the minutes are compared as the texts the card shows, not as numbers.
    const auto serviceShown = [](const ServiceCardFields& c) {
        return Shown{{"name", c.name},
                     {"category", c.category},
                     {"description", c.description},
                     {"price", c.price},
                     {"minutes", c.laborMinutes}};
    };
    struct ServiceCase {
        const char* field;
        std::function<void(ServiceCardFields&)> edit;
        Shown expected;
    };
    // The new price keeps its kopecks, and the other fields must survive each save, among them the
    // seeded price of 350.5 and the 47 minutes.
    const std::vector<ServiceCase> services{
        {"name",
         [](ServiceCardFields& c) { c.name = "Настройка заднего переключателя"; },
         {{"name", "Настройка заднего переключателя"}}},
        {"category", [](ServiceCardFields& c) { c.category = "Переключатели"; }, {{"category", "Переключатели"}}},
        {"description",
         [](ServiceCardFields& c) { c.description = "С заменой троса"; },
         {{"description", "С заменой троса"}}},
        {"price", [](ServiceCardFields& c) { c.price = "420,75"; }, {{"price", "420,75"}}},
        {"minutes", [](ServiceCardFields& c) { c.laborMinutes = "55"; }, {{"minutes", "55"}}},
    };
    for (const ServiceCase& c : services) {
        SCOPED_TRACE(std::string("service card: ") + c.field);
        TearDown();
        SetUp();
        seedRow("services", kService,
                Json{{"id", kService},
                     {"name", "Настройка переключателя"},
                     {"category", "Трансмиссия"},
                     {"price", 350.5},
                     {"labor_minutes", 47},
                     {"description", "Задний и передний"}},
                3);
        // The card is read three times: here for the expected texts, below for the fields to edit,
        // and after the save for the result. Reading it again at the end shows what was stored and
        // not what was typed.
        Shown expected = serviceShown(storedServiceCard());
        for (const auto& [key, value] : c.expected) expected[key] = value;
        ServiceCardFields fields = storedServiceCard();
        c.edit(fields);
        saveServiceOnNext(*store, fields);
        EXPECT_EQ(serviceShown(storedServiceCard()), expected);
    }
}

}  // namespace
}  // namespace nurv
