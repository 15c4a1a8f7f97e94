// The category catalog's constructors, strict readers and writers: each rule
// refuses with its own text, and what is read is written back as read.

#include "cache/records/projections/inventory_category_catalog.h"
#include "cache/records/projections/stored_inventory_category_catalog.h"
#include "core/base/errors.h"
#include "core/sqlite/sqlite_database.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace nurv {
namespace {

// Shared by the builders below as one well-formed tariff: a fixed period of 60 minutes with its
// extension fields at zero. The audience feeds a category rule: a standard tariff is accepted
// under "adult" and refused under "child".
Json tariff(const std::string& id, const std::string& audience = "standard") {
    return Json::object({{"id", id},
                         {"title", "Час"},
                         {"audience", audience},
                         {"billing_mode", "fixed_period"},
                         {"enabled", true},
                         {"booking_allowed", true},
                         {"show_on_site", true},
                         {"base_duration_minutes", 60},
                         {"regular_price_kopecks", 50000},
                         {"club_price_kopecks", 40000},
                         {"extension_duration_minutes", 0},
                         {"extension_regular_price_kopecks", 0},
                         {"extension_club_price_kopecks", 0},
                         {"finish_minute_of_day", nullptr}});
}

// Gives a main category, because no parent_category_id is set; tests turn it into an accessory by
// adding that key. Its single tariff is a standard one, so category("child", ...) is already an
// invalid document, which one refusal case relies on.
Json category(const std::string& id, const std::string& name) {
    return Json::object({{"id", id}, {"name", name}, {"enabled", true}, {"tariffs", Json::array({tariff("ct_hour")})}});
}

// The default revision is non-zero because a catalog that holds categories is refused at revision
// 0. The first two cases pass 0 explicitly to check it with an empty list and with one category.
Json catalog(Json categories, std::int64_t revision = 3) {
    return Json::object({{"schema_version", 1}, {"revision", revision}, {"categories", std::move(categories)}});
}

std::string uuid(int n) {
    char text[40];
    // The fixed part is 24 characters and the padded number 12, so the text is 36 long and fits
    // the buffer with its terminator. For example, n = 1 ends in "000000000001". A negative n
    // would put a minus sign into the last group.
    std::snprintf(text, sizeof text, "aaaaaaaa-0000-4000-8000-%012d", n);
    return text;
}

// A special price carries its own tariff list besides the bikes it applies to. The bike list may
// be empty, but a bike listed here must not appear in another special price of the same catalog,
// even under a different category.
Json variant(const std::string& id, const std::string& name, Json bikeIds) {
    return Json::object(
        {{"id", id}, {"name", name}, {"tariffs", Json::array({tariff("ct_hour")})}, {"bike_ids", std::move(bikeIds)}});
}

// Turns the outcome of a parse into a string, so that accepted and refused documents can sit in
// one table. An exception of another type is not caught here and would fail the whole test instead
// of one case.
std::string refusalOf(const Json& document) {
    try {
        parseInventoryCategoryCatalog(document);
    } catch (const FormatError& error) {
        return error.what();
    } catch (const TariffValidationError&) {
        // Tariff failures are reduced to the type's name, so the table pins down who refused the
        // document but not the wording of the message.
        return "TariffValidationError";
    }
    // Reached when the parser did not throw; an empty result therefore means the document was
    // accepted.
    return "";
}

// A category id of the general form: "ic_" and 32 lower-case hexadecimal digits. The same digits
// in upper case are refused in the table below.
const char* const kIc = "ic_0123456789abcdef0123456789abcdef";

TEST(InventoryCategoryCatalogTest, RefusesEachBrokenRuleWithItsText) {
    // Each entry gets its own id and its own numbered name, because repeated names are refused
    // with the same text as too many categories. Without distinct names the 64-category case would
    // fail for the wrong reason.
    const auto many = [](int count) {
        Json list = Json::array();
        for (int i = 0; i < count; ++i) {
            char id[40];
            // Decimal digits are also valid hexadecimal ones, so padding to 32 places gives a
            // well-formed id. It takes 35 characters and a terminator.
            std::snprintf(id, sizeof id, "ic_%032d", i);
            list.push_back(category(id, "Категория " + std::to_string(i)));
        }
        return list;
    };
    // Takes the value by copy, so a shared base such as the accessory below stays unchanged from
    // case to case. An existing key is replaced and a missing one is added, which lets the same
    // helper break a value or introduce an unknown key.
    const auto with = [](Json value, const std::string& key, Json field) {
        value[key] = std::move(field);
        return value;
    };
    // The ids differ from each other, so the 500 and 501 cases test the length limit and not
    // repetition.
    const auto bikes = [](int count) {
        Json list = Json::array();
        for (int i = 0; i < count; ++i) list.push_back(uuid(i));
        return list;
    };
    // The special prices have no bikes, which is allowed, so none of them can clash over a shared
    // bike while their number is being tested.
    const auto variants = [](int count) {
        Json list = Json::array();
        for (int i = 0; i < count; ++i) {
            char id[20];
            std::snprintf(id, sizeof id, "pv_%012d", i);
            list.push_back(variant(id, "Особая " + std::to_string(i), Json::array()));
        }
        return list;
    };
    // The parent key is what makes this an accessory. It is valid only next to an enabled "adult"
    // main in the same catalog; alone, or enabled under a disabled main, it is refused.
    Json accessory = with(category("ic_11111111111111111111111111111111", "Шлемы"), "parent_category_id", "adult");
    // Serves two cases with opposite results: an enabled accessory under this main is refused,
    // while a disabled one is accepted.
    Json disabledAdult = with(category("adult", "Взрослые"), "enabled", false);
    // Limits are tested on both sides: 64 and 65 categories, 80 and 81 name characters, 500 and
    // 501 bikes, 16 and 17 special prices, 100 and 101 included pieces. Names are compared without
    // regard to case, mains with mains and accessories within one parent, so "Шлемы" and "шлемы"
    // may coexist under two different mains.
    const struct {
        const char* name;
        Json document;
        // Empty for a document that must be accepted. One text can cover several rules: the
        // version text answers revision 0 with a category, 65 categories and repeated names alike,
        // so a new case needs a telling name.
        std::string refusal;
    } cases[] = {
        {"empty catalog of revision 0", catalog(Json::array(), 0), ""},
        {"revision 0 with a category", catalog(Json::array({category("adult", "Взрослые")}), 0),
         "Некорректная версия или повторяющиеся категории."},
        {"64 categories", catalog(many(64)), ""},
        {"65 categories", catalog(many(65)), "Некорректная версия или повторяющиеся категории."},
        {"main names differing in case",
         catalog(Json::array({category("adult", "Взрослые"), category(kIc, "ВЗРОСЛЫЕ")})),
         "Некорректная версия или повторяющиеся категории."},
        {"accessory names differing in case under two mains",
         catalog(
             Json::array({category("adult", "Взрослые"), category(kIc, "Прочее"), accessory,
                          with(category("ic_22222222222222222222222222222222", "шлемы"), "parent_category_id", kIc)})),
         ""},
        {"accessory names differing in case under one main",
         catalog(Json::array(
             {category("adult", "Взрослые"), accessory,
              with(category("ic_22222222222222222222222222222222", "шлемы"), "parent_category_id", "adult")})),
         "Некорректная версия или повторяющиеся категории."},
        {"one bike in two special prices",
         catalog(Json::array({with(category("adult", "Взрослые"), "price_variants",
                                   Json::array({variant("pv_000000000001", "Электро", Json::array({uuid(1)}))})),
                              with(category(kIc, "Прочее"), "price_variants",
                                   Json::array({variant("pv_000000000002", "Электро", Json::array({uuid(1)}))}))})),
         "Единица инвентаря может иметь только одну особую цену."},
        {"enabled accessory under a disabled main", catalog(Json::array({disabledAdult, accessory})),
         "Допоборудованию нужна действующая основная категория."},
        {"disabled accessory under a disabled main",
         catalog(Json::array({disabledAdult, with(accessory, "enabled", false)})), ""},
        {"accessory without its main", catalog(Json::array({accessory})),
         "Допоборудованию нужна действующая основная категория."},
        {"leading blank", catalog(Json::array({category("adult", " Взрослые")})),
         "Проверь название категории (до 80 символов)."},
        {"two blanks", catalog(Json::array({category("adult", "Взрослые  все")})),
         "Проверь название категории (до 80 символов)."},
        {"tab", catalog(Json::array({category("adult", "Взрослые\tвсе")})),
         "Проверь название категории (до 80 символов)."},
        {"zero-width space", catalog(Json::array({category("adult", "Взрослые\u200b")})),
         "Проверь название категории (до 80 символов)."},
        {"80 characters", catalog(Json::array({category("adult", std::string(80, 'a'))})), ""},
        {"81 characters", catalog(Json::array({category("adult", std::string(81, 'a'))})),
         "Проверь название категории (до 80 символов)."},
        {"kind word in capitals with blanks", catalog(Json::array({category(" ADULT ", "Взрослые")})), ""},
        {"upper-case category id", catalog(Json::array({category("ic_0123456789ABCDEF0123456789ABCDEF", "Шлемы")})),
         "Проверь название категории (до 80 символов)."},
        {"child with a standard tariff", catalog(Json::array({category("child", "Детские")})),
         "Тариф не соответствует категории или имеет некорректный идентификатор."},
        {"tariff id of the general form",
         catalog(Json::array({with(category("adult", "Взрослые"), "tariffs", Json::array({tariff("hourly")}))})),
         "Тариф не соответствует категории или имеет некорректный идентификатор."},
        {"no tariffs", catalog(Json::array({with(category("adult", "Взрослые"), "tariffs", Json::array())})),
         "TariffValidationError"},
        {"repeated tariff ids",
         catalog(Json::array(
             {with(category("adult", "Взрослые"), "tariffs", Json::array({tariff("ct_hour"), tariff("ct_hour")}))})),
         "TariffValidationError"},
        {"special price without bikes",
         catalog(Json::array({with(category("adult", "Взрослые"), "price_variants",
                                   Json::array({variant("pv_000000000001", "Электро", Json::array())}))})),
         ""},
        {"special price with 500 bikes",
         catalog(Json::array({with(category("adult", "Взрослые"), "price_variants",
                                   Json::array({variant("pv_000000000001", "Электро", bikes(500))}))})),
         ""},
        {"special price with 501 bikes",
         catalog(Json::array({with(category("adult", "Взрослые"), "price_variants",
                                   Json::array({variant("pv_000000000001", "Электро", bikes(501))}))})),
         "Проверь единицы инвентаря особой цены."},
        {"16 special prices",
         catalog(Json::array({with(category("adult", "Взрослые"), "price_variants", variants(16))})), ""},
        {"17 special prices",
         catalog(Json::array({with(category("adult", "Взрослые"), "price_variants", variants(17))})),
         "Проверь особые цены категории."},
        {"special price on an accessory",
         catalog(Json::array({category("adult", "Взрослые"), with(accessory, "price_variants", variants(1))})),
         "Проверь особые цены категории."},
        {"included 0", catalog(Json::array({category("adult", "Взрослые"), with(accessory, "included_quantity", 0)})),
         ""},
        {"included 100",
         catalog(Json::array({category("adult", "Взрослые"), with(accessory, "included_quantity", 100)})), ""},
        {"included 101",
         catalog(Json::array({category("adult", "Взрослые"), with(accessory, "included_quantity", 101)})),
         "Проверь настройки комплектации категории."},
        {"included on a main", catalog(Json::array({with(category("adult", "Взрослые"), "included_quantity", 1)})),
         "Проверь настройки комплектации категории."},
        {"prompt on an accessory",
         catalog(Json::array({category("adult", "Взрослые"), with(accessory, "equipment_prompt_enabled", true)})),
         "Проверь настройки комплектации категории."},
        {"accessory with a kind id",
         catalog(Json::array(
             {category("adult", "Взрослые"), with(category("sup", "Доски"), "parent_category_id", "adult")})),
         "Некорректная основная категория допоборудования."},
        {"unknown category key", catalog(Json::array({with(category("adult", "Взрослые"), "colour", "red")})),
         "Некорректная категория."},
        {"null parent", catalog(Json::array({with(category("adult", "Взрослые"), "parent_category_id", nullptr)})),
         "Некорректная категория."},
        {"catalog with operation_id", with(catalog(Json::array()), "operation_id", "op-1"), ""},
        {"catalog with another key", with(catalog(Json::array()), "owner", "x"),
         "Сервер не поддерживает категории этой версии."},
        {"schema version 2", with(catalog(Json::array()), "schema_version", 2),
         "Сервер не поддерживает категории этой версии."},
        {"not an object", Json::array(), "Некорректные категории инвентаря."},
        {"variant with a bad key",
         catalog(
             Json::array({with(category("adult", "Взрослые"), "price_variants",
                               Json::array({with(variant("pv_000000000001", "Электро", Json::array()), "x", 1)}))})),
         "Некорректная особая цена."},
        {"variant with a bad id",
         catalog(Json::array({with(category("adult", "Взрослые"), "price_variants",
                                   Json::array({variant("pv_1", "Электро", Json::array())}))})),
         "Проверь название особой цены (до 80 символов)."},
    };
    // The case name is printed on a mismatch, and EXPECT_EQ lets the remaining cases run after a
    // failure.
    for (const auto& c : cases) EXPECT_EQ(refusalOf(c.document), c.refusal) << c.name;
}

// Goes from JSON to the catalog type and back. One main with a special price and one accessory
// cover the optional keys of both kinds of category.
TEST(InventoryCategoryCatalogTest, WritesBackWhatItReadsAndOmitsAnEmptySpecialPriceList) {
    Json adult = category("adult", "Взрослые");
    adult["price_variants"] = Json::array({variant("pv_000000000001", "Электро", Json::array({uuid(1)}))});
    Json helmet = category(kIc, "Шлемы");
    helmet["parent_category_id"] = "adult";
    helmet["included_quantity"] = 1;
    const Json document = catalog(Json::array({adult, helmet}));
    const InventoryCategoryCatalog read = parseInventoryCategoryCatalog(document);
    const Json written = inventoryCategoryCatalogToJson(read);
    EXPECT_EQ(written["categories"][0]["price_variants"][0]["bike_ids"], Json::array({uuid(1)}));
    // Compares the exact text, so key order matters as well as values: the tariffs come last,
    // after the parent and the included quantity. An accessory without special prices must not
    // gain a price_variants key.
    EXPECT_EQ(written["categories"][1].dump(),
              R"({"id":"ic_0123456789abcdef0123456789abcdef","name":"Шлемы","enabled":true,)"
              R"("parent_category_id":"adult","included_quantity":1,"tariffs":[)" +
                  tariffDefinitionToJson(read.categories[0].tariffs[0]).dump() + "]}");
    // An empty list is accepted on reading but leaves no key on writing, so this is the one shape
    // here that does not come back exactly as it was read.
    Json withEmpty = category("adult", "Взрослые");
    withEmpty["price_variants"] = Json::array();
    EXPECT_FALSE(inventoryCategoryToJson(parseInventoryCategory(withEmpty)).contains("price_variants"));
    EXPECT_EQ(encodeTariffCatalogJson(read.categories[0].tariffs)["catalog_version"], 1);
    // The key is removed from a category's own tariffs but stays on the tariffs inside its special
    // prices. Both levels are checked, because a recursive removal would pass the first check and
    // fail the second.
    const Json stripped = withoutShowOnSite(written);
    EXPECT_FALSE(stripped["categories"][0]["tariffs"][0].contains("show_on_site"));
    EXPECT_TRUE(stripped["categories"][0]["price_variants"][0]["tariffs"][0].contains("show_on_site"));
}

// The rows are added from the lowest priority to the highest and earlier ones are left in place,
// so each step proves that the new key wins over those already stored.
TEST(StoredCategoryCatalogTest, ReadsTheCurrentKeyThenTheCompatibilityCopyThenTheOldKey) {
    // An in-memory database lasts as long as its connection, so the shared pointer must outlive
    // the reference taken from it.
    const std::shared_ptr<SqliteDatabase> connection = SqliteDatabase::open(":memory:");
    SqliteDatabase& db = *connection;
    db.executeScript("CREATE TABLE app_meta (key TEXT PRIMARY KEY, value TEXT)");
    // With the table present but no matching row, the loader returns an empty result instead of
    // throwing.
    EXPECT_FALSE(loadStoredInventoryCategoryCatalog(db));
    // The three keys get the same category and differ in revision, which serves as the marker of
    // the row that was read.
    const auto put = [&db](const char* key, std::int64_t revision) {
        db.execute("INSERT OR REPLACE INTO app_meta (key, value) VALUES (?, ?)",
                   {key, catalog(Json::array({category("adult", "Взрослые")}), revision).dump()});
    };
    put(kInventoryCategoryRegistryKeyV1, 1);
    EXPECT_EQ(loadStoredInventoryCategoryCatalog(db)->revision, 1);
    put(kInventoryCategoryRegistryKeyV1Compat, 2);
    EXPECT_EQ(loadStoredInventoryCategoryCatalog(db)->revision, 2);
    put(kInventoryCategoryRegistryKeyV2, 3);
    EXPECT_EQ(loadStoredInventoryCategoryCatalog(db)->revision, 3);
    // The compatibility copy still holds a valid catalog at revision 2 here. The loader must
    // nevertheless throw: a damaged current value is reported, not hidden by falling back to an
    // older key.
    db.execute("UPDATE app_meta SET value = 'nope' WHERE key = ?", {kInventoryCategoryRegistryKeyV2});
    EXPECT_THROW(loadStoredInventoryCategoryCatalog(db), FormatError);
}

}  // namespace
}  // namespace nurv
