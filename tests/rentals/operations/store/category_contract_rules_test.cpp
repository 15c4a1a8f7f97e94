// The per-category contract rules: the document's reading with its
// messages, its canonical encoding, the stored copy made current, and the
// rental operations that read the current rules when their caller passes
// none.

#include "rentals/operations/store/category_contract_rules.h"
#include "core/base/errors.h"
#include "rentals/operations/bodies/build_rental_create_operation.h"
#include "rentals/operations/contracts/rental_operation_result.h"

#include <gtest/gtest.h>

#include <string>

#include "rental_seed_fixture.h"
#include "support/async_test.h"

namespace nurv {
namespace {

// The id is a Json so that a case can pass a number, null or blank text. `signature` sets two
// flags together, requires_signature and block_handover_until_signed; the other two stay false, so
// contractRuleEntry(17, false) has four false flags.
Json contractRuleEntry(const Json& id, bool signature = true) {
    return Json::object({{"category_id", id},
                         {"requires_signature", signature},
                         {"auto_show_qr", false},
                         {"block_handover_until_signed", signature},
                         {"requires_passport_scan", false}});
}

// Revision and schema are Json and not integers, so that a case can send "4" as text or 2.0 as a
// real. Left at their defaults they make a valid envelope, and a case then breaks just the part it
// names.
Json rulesDocument(const Json& rules, const Json& revision = 4, const Json& schema = 2) {
    return Json::object({{"schema_version", schema}, {"revision", revision}, {"category_rules", rules}});
}

// Turns the outcome of a reading into text, with "none" for an accepted document, so one table can
// hold refusals and successes. FormatError is the one type caught: any other exception escapes and
// fails the test.
std::string readingFailure(const Json& value) {
    try {
        parseCategoryContractRules(value);
    } catch (const FormatError& error) {
        return error.what();
    }
    return "none";
}

TEST(CategoryContractRulesTest, ReadingChecksInOrder) {
    Json badFlag = contractRuleEntry("adult");
    // Two flags of one entry are wrong here, one as text and one as a number. The expected message
    // names auto_show_qr alone, which pins the order of the flag checks and shows that reading
    // stops at the first bad one.
    badFlag["auto_show_qr"] = "true";
    badFlag["requires_passport_scan"] = 1;
    Json missingFlag = contractRuleEntry("adult");
    // An absent flag is not taken as false: it is refused with the same message as a flag of the
    // wrong type.
    missingFlag.erase("requires_signature");
    const struct {
        const char* name;
        Json value;
        const char* failure;
    } cases[] = {
        {"not an object", Json::array(), "Сервер вернул повреждённые правила договоров."},
        {"schema as text", rulesDocument(Json::array(), 4, "2"), "Сервер вернул неизвестную версию правил договоров."},
        {"schema 3", rulesDocument(Json::array(), 4, 3), "Сервер вернул неизвестную версию правил договоров."},
        {"revision as text", rulesDocument(Json::array(), "4"), "Сервер вернул неизвестную версию правил договоров."},
        {"no rules", Json::object({{"schema_version", 2}, {"revision", 1}}),
         "Сервер не вернул правила категорий проката."},
        {"a rule that is no object", rulesDocument(Json::array({1})), "Повреждено правило договора категории."},
        {"an empty id", rulesDocument(Json::array({contractRuleEntry("  ")})),
         "Некорректная категория в правилах договора."},
        {"no id", rulesDocument(Json::array({contractRuleEntry(nullptr)})),
         "Некорректная категория в правилах договора."},
        {"a repeated id", rulesDocument(Json::array({contractRuleEntry(" adult "), contractRuleEntry("adult")})),
         "Некорректная категория в правилах договора."},
        {"the first bad flag", rulesDocument(Json::array({badFlag})), "Некорректный флаг договора: auto_show_qr."},
        {"a missing flag", rulesDocument(Json::array({missingFlag})),
         "Некорректный флаг договора: requires_signature."},
        {"empty rules", rulesDocument(Json::array()), "none"},
        {"schema 2.0", rulesDocument(Json::array(), 4, 2.0), "none"},
    };
    for (const auto& c : cases) EXPECT_EQ(readingFailure(c.value), c.failure) << c.name;

    // Ids are normalised before they become map keys: " adult " is trimmed to "adult" and the
    // number 17 becomes "17". The repeated id case above depends on this, since its two ids differ
    // only by spaces.
    const CategoryContractRules rules = parseCategoryContractRules(
        rulesDocument(Json::array({contractRuleEntry(" adult "), contractRuleEntry(17, false)}), 9));
    EXPECT_EQ(rules.revision, 9);
    ASSERT_EQ(rules.rules.size(), 2U);
    EXPECT_TRUE(rules.rules.at("adult").requires_signature);
    EXPECT_TRUE(rules.rules.at("adult").block_handover_until_signed);
    EXPECT_FALSE(rules.rules.at("17").requires_signature);
}

// The texts are compared as dumped, so member order counts as well as values. The rules go in as
// sup, adult, child and must come out sorted by id, with the flags in a fixed order inside each
// rule.
TEST(CategoryContractRulesTest, EncodingIsCanonical) {
    const Json unordered = rulesDocument(
        Json::array({contractRuleEntry("sup"), contractRuleEntry("adult", false), contractRuleEntry("child")}));
    // A member the reader does not know is accepted and dropped, so it cannot change the encoded
    // text.
    Json extra = unordered;
    extra["ignored"] = true;
    const std::string text = encodeCategoryContractRules(parseCategoryContractRules(unordered)).dump();
    EXPECT_EQ(text, R"({"schema_version":2,"revision":4,"category_rules":[)"
                    R"({"category_id":"adult","requires_signature":false,"auto_show_qr":false,)"
                    R"("block_handover_until_signed":false,"requires_passport_scan":false},)"
                    R"({"category_id":"child","requires_signature":true,"auto_show_qr":false,)"
                    R"("block_handover_until_signed":true,"requires_passport_scan":false},)"
                    R"({"category_id":"sup","requires_signature":true,"auto_show_qr":false,)"
                    R"("block_handover_until_signed":true,"requires_passport_scan":false}]})");
    EXPECT_EQ(encodeCategoryContractRules(parseCategoryContractRules(extra)).dump(), text);
    // A rule encoded alone carries no category_id. The initialisers are positional and follow the
    // order of the flags in the text, so the third value, false, is block_handover_until_signed.
    EXPECT_EQ(encodeContractCategoryRule(ContractCategoryRule{true, true, false, true}).dump(),
              R"({"requires_signature":true,"auto_show_qr":true,"block_handover_until_signed":false,)"
              R"("requires_passport_scan":true})");
}

class StoredContractRulesTest : public testing::RentalSeedTest {
protected:
    // The current rules live outside the fixture and would pass from one test to the next. They
    // are cleared before the base sets up and again after it tears down, so neither an earlier nor
    // a later test sees them.
    void SetUp() override {
        resetCurrentCategoryContractRules();
        RentalSeedTest::SetUp();
    }
    void TearDown() override {
        RentalSeedTest::TearDown();
        resetCurrentCategoryContractRules();
    }
    // A text value is bound as it stands, which lets a test store damaged JSON; anything else is
    // dumped first. The row is replaced under one key, so each call overwrites the previous copy.
    void storeRules(const Json& value) {
        db().execute("INSERT OR REPLACE INTO app_meta (key, value) VALUES (?, ?)",
                     {std::string(kCategoryContractRulesKey), value.is_string() ? value : Json(value.dump())});
    }
    // The local shared_ptr keeps one set of rules alive through the whole expression. False covers
    // three cases: no current rules, no "adult" rule, or a rule with the flag off.
    bool adultNeedsSignature() {
        const std::shared_ptr<const CategoryContractRules> current = currentCategoryContractRules();
        return current && current->rules.contains("adult") && current->rules.at("adult").requires_signature;
    }
};

TEST_F(StoredContractRulesTest, TheStoredCopyBecomesCurrentUnlessANewerOneIs) {
    loadStoredCategoryContractRules(db());
    EXPECT_EQ(currentCategoryContractRules(), nullptr);
    storeRules(rulesDocument(Json::array({contractRuleEntry("adult")}), 5));
    loadStoredCategoryContractRules(db());
    ASSERT_NE(currentCategoryContractRules(), nullptr);
    EXPECT_EQ(currentCategoryContractRules()->revision, 5);
    EXPECT_TRUE(adultNeedsSignature());
    // An older copy and a damaged one change nothing.
    storeRules(rulesDocument(Json::array({contractRuleEntry("adult", false)}), 4));
    loadStoredCategoryContractRules(db());
    EXPECT_TRUE(adultNeedsSignature());
    storeRules(Json("{not json"));
    loadStoredCategoryContractRules(db());
    // Revision 6 would win over the current 5, but the schema version is text and the document is
    // refused, so revision 5 has to stay.
    storeRules(rulesDocument(Json::array({contractRuleEntry("adult", false)}), 6, "2"));
    loadStoredCategoryContractRules(db());
    EXPECT_EQ(currentCategoryContractRules()->revision, 5);
    // The same revision again is taken as it is stored.
    storeRules(rulesDocument(Json::array({contractRuleEntry("adult", false)}), 5));
    loadStoredCategoryContractRules(db());
    // The revision is 5 both before and after, so the changed flag is what proves the replacement.
    EXPECT_FALSE(adultNeedsSignature());
}

// No caller passes rules yet: the operation reads the stored rules, so a
// category that needs a signature stores only the contract intent.
TEST_F(StoredContractRulesTest, ARentalOfACategoryThatNeedsASignatureWaitsForIt) {
    // This writes the database row and nothing else. The test never calls
    // loadStoredCategoryContractRules, so the operation itself has to bring the stored copy in.
    storeRules(rulesDocument(Json::array({contractRuleEntry("adult")})));
    RentalCreateInputs in = createInputs();
    in.cashEntries = {CashEntryDraft{std::nullopt, Money::fromRoubles(1200), "cash", "Rental", ""}};
    ASSERT_EQ(in.contractRules, nullptr);
    try {
        // The intent arrives as a thrown RentalOperationResult, not as a return value. FAIL() is
        // reached only when the build finishes normally, and it leaves the test at once.
        testing::runTask(buildRentalCreateOperation(store.get(), in));
        FAIL() << "the rental was stored without the contract";
    } catch (const RentalOperationResult& result) {
        EXPECT_EQ(result.intent().kind, "rental_create");
        EXPECT_TRUE(result.intent().projection.value("block_handover_until_signed", false));
    }
    EXPECT_EQ(count("entity_type='rentals'"), "0");
    EXPECT_EQ(outboxCount(), "0");
    EXPECT_EQ(testing::sqlite3Output(file(), "SELECT COUNT(*) FROM next_rental_contract_intents"), "1");

    // Rules that ask nothing of the category let the same rental through.
    storeRules(rulesDocument(Json::array({contractRuleEntry("adult", false)}), 5));
    // The first attempt left its intent in the database, so the second goes under a new rental id
    // and new item ids.
    in.rentalId = "d1d1d1d1-0000-4000-8000-0000000000aa";
    in.items[0].item_id = "11111111-0000-4000-8000-0000000000aa";
    in.items[1].item_id = "11111111-0000-4000-8000-0000000000ab";
    EXPECT_NO_THROW(testing::runTask(buildRentalCreateOperation(store.get(), in)));
    EXPECT_EQ(count("entity_type='rentals'"), "1");
}

}  // namespace
}  // namespace nurv
