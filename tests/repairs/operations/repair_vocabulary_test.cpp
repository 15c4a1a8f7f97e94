/*
 * Checks the functions that turn payment words, statuses, amounts and user rights into codes,
 * labels and decisions, without a database or a fixture. Most tests walk a table of inputs and
 * expected results, and the streamed text names the row that failed. Similar functions treat the
 * same word differently: "online" is a code for one, a plain cash label for another and a refusal
 * for a third. A change to a shared word therefore has to be checked against several tables, not
 * just one.
 */
#include "core/base/errors.h"
#include "core/text/money_format.h"
#include "core/words/payment_method_catalog.h"
#include "rentals/operations/inputs/normalise_sale_payment_method.h"
#include "rentals/operations/inputs/normalize_settlement_payment_method.h"
#include "rentals/operations/rules/payment_composition.h"
#include "rentals/operations/rules/payment_methods.h"
#include "rentals/operations/store/require_non_negative_money.h"
#include "repairs/operations/vocabulary/payment_words.h"
#include "repairs/operations/vocabulary/repair_amounts.h"
#include "repairs/operations/vocabulary/repair_rights.h"
#include "repairs/operations/vocabulary/repair_states.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace nurv {
namespace {

TEST(RepairVocabulary, RepairStatuses) {
    // Open and finished are not opposites: "paid" and "CANCELED " are neither. Case and outer
    // spaces do not matter, and an empty status counts as open.
    const std::tuple<const char*, bool, bool> rows[] = {
        // status, open, finished
        {"", true, false},         {"paid", false, false},     {"in_progress", true, false},
        {" Issued ", false, true}, {"выдан", false, true},     {"CANCELED ", false, false},
        {"отменён", true, false},  {"завершена", false, true}, {"done", false, true},
    };
    for (const auto& [status, open, finished] : rows) {
        EXPECT_EQ(isOpenRepairStatus(status), open) << status;
        EXPECT_EQ(isFinishedRepairStatus(status), finished) << status;
    }
    RepairRecord repair;
    repair.status = "CANCELED ";
    EXPECT_TRUE(isCancelledRepair(repair));
    repair.status = "отменён";
    EXPECT_FALSE(isCancelledRepair(repair));
    repair.status = "";
    EXPECT_FALSE(isCancelledRepair(repair));
    // Either sign of a reopen is enough, a date or a count. Each is tried alone, which is why the
    // date is reset before the count is set.
    EXPECT_FALSE(isReopenedRepair(repair));
    repair.reopened_at = " 2026-01-02 ";
    EXPECT_TRUE(isReopenedRepair(repair));
    repair.reopened_at.reset();
    repair.reopen_count = 1;
    EXPECT_TRUE(isReopenedRepair(repair));
    EXPECT_FALSE(isWarrantyRepair(repair));
    repair.warranty_source_repair_id = " x ";
    EXPECT_TRUE(isWarrantyRepair(repair));
}

TEST(RepairVocabulary, MethodCodesAndLabels) {
    // Known words become codes, while a word without a code comes back in lower case, as "Чек"
    // gives "чек". Spaces alone give an empty code.
    const std::pair<const char*, const char*> codes[] = {
        {"Client_Balance", "balance"}, {" Card ", "card"}, {"безнал", "безнал"}, {"Наличные", "cash"},
        {"Онлайн", "online"},          {"Чек", "чек"},     {"   ", ""},          {"перевод", "transfer"},
    };
    for (const auto& [word, code] : codes) EXPECT_EQ(normalizePaymentMethodCode(word), code) << word;
    // An unknown word keeps its case here and loses only the outer spaces, and a blank one gets a
    // label of its own.
    const std::pair<const char*, const char*> russian[] = {
        {"   ", "Не указано"},
        {"client_balance", "Баланс клиента"},
        {"cash", "Наличные"},
        {"баланс", "Баланс клиента"},
        {" Безнал ", "Безнал"},
        {"ONLINE", "Онлайн"},
        {"mixed", "Несколько способов"},
        {"bonus", "Бонусы"},
    };
    for (const auto& [word, label] : russian) EXPECT_EQ(paymentMethodRussianLabel(word), label) << word;
    // This function reads an empty text as cash and leaves the codes "client_balance" and "online"
    // as they are. A no-break space looks like a plain one in an editor, so it is written as an
    // escape; retyping it as a space would test another string.
    const std::pair<const char*, const char*> labels[] = {
        {"", "Наличные"},
        {"безналичный расчёт", "Перевод"},
        {"РќР°Р»РёС‡РЅС‹Рµ", "Наличные"},
        {"Р\u00A0Сњ", "Наличные"},
        {"Р\u00A0С™", "Карта"},
        {"Р\u00A0Сџ", "Перевод"},
        {"client_balance", "client_balance"},
        {"Баланс клиента", "Баланс"},
        {"online", "online"},
    };
    for (const auto& [text, label] : labels) EXPECT_EQ(paymentMethodLabelFromText(text), label) << text;
    // Unlike the function above, this one turns those two codes into labels, and "online" becomes
    // cash.
    EXPECT_EQ(normalizePaymentMethodLabel("client_balance"), "Баланс");
    EXPECT_EQ(normalizePaymentMethodLabel("online"), "Наличные");
    EXPECT_EQ(normalizePaymentMethodLabel("Перевод"), "Перевод");
}

TEST(RepairVocabulary, StrictMethods) {
    // An empty method means card here, while paymentMethodLabelFromText reads an empty text as
    // cash.
    EXPECT_EQ(requireRentalPaymentMethodCode(""), "card");
    EXPECT_EQ(requireRentalPaymentMethodCode("Наличные"), "cash");
    EXPECT_EQ(requireRentalPaymentMethodCode("безналичный"), "transfer");
    // Balance and bonuses are real methods elsewhere, but a rental payment throws on them instead
    // of falling back to a default.
    for (const char* refused : {"Баланс", "бонусы"}) {
        EXPECT_THROW(requireRentalPaymentMethodCode(refused), StateError) << refused;
    }
    // A settlement does accept the balance, and its code is "client_balance", not the "balance"
    // that normalizePaymentMethodCode returns.
    EXPECT_EQ(normalizeSettlementPaymentMethod("Баланс клиента"), "client_balance");
    EXPECT_EQ(normalizeSettlementPaymentMethod("Перевод"), "transfer");
}

TEST(RepairVocabulary, PaymentStatuses) {
    const std::pair<const char*, bool> paid[] = {
        {" PAID ", true},   {"РѕРїР»Р°С‡РµРЅРѕ", true}, {"РѕРїР»Р°С‡РµРЅ", true},
        {"partial", false}, {"Оплачено", true},         {"completed", true},
        {"", false},
    };
    for (const auto& [status, expected] : paid) EXPECT_EQ(isPaidPaymentStatus(status), expected) << status;
    // A run of separators becomes one underscore: three spaces here, and a hyphen, an underscore
    // and a space in the next line, where "ё" also turns into "е".
    EXPECT_EQ(normalizeCodeText("  Partially   paid "), "partially_paid");
    EXPECT_EQ(normalizeCodeText("Ёлка-_ Палка"), "елка_палка");
    // Separators do not matter to the lookup, so "Not paid" and "part-paid" are both found.
    EXPECT_EQ(normalizePaymentStatus("Not paid"), std::optional<std::string>("unpaid"));
    EXPECT_EQ(normalizePaymentStatus("part-paid"), std::optional<std::string>("partial"));
    // No status is returned for the Russian word, although isPaidPaymentStatus takes it as paid,
    // so the two functions cannot stand in for each other.
    EXPECT_EQ(normalizePaymentStatus("оплачено"), std::nullopt);
    EXPECT_EQ(normalizePaymentStatus("PAID"), std::optional<std::string>("paid"));
}

TEST(RepairVocabulary, PaymentSplits) {
    // An empty list is a valid split of nothing, which differs from the empty optional that means
    // refusal, as for 100 roubles in the next line.
    EXPECT_EQ(parsePaymentComposition(Json::array(), Money::fromRoubles(0))->size(), 0U);
    EXPECT_FALSE(parsePaymentComposition(Json::array(), Money::fromRoubles(100)));
    // Each of these four lists breaks one rule. This one adds up to 100 but names cash twice; tiny
    // is 0.4 of a kopeck, which rounds to none; online has the right sum but a method not allowed
    // in a split; off is one kopeck short.
    const Json twice = Json::parse(R"([{"payment_method":"cash","amount":50},{"payment_method":"cash","amount":50}])");
    const Json tiny = Json::parse(R"([{"payment_method":"cash","amount":0.004}])");
    const Json online = Json::parse(R"([{"payment_method":"online","amount":100}])");
    const Json off = Json::parse(R"([{"payment_method":"cash","amount":"99,99"}])");
    EXPECT_FALSE(parsePaymentComposition(twice, Money::fromRoubles(100)));
    EXPECT_FALSE(parsePaymentComposition(tiny, Money::fromRoubles(0.004)));
    EXPECT_FALSE(parsePaymentComposition(online, Money::fromRoubles(100)));
    EXPECT_FALSE(parsePaymentComposition(off, Money::fromRoubles(100)));
    // 10.5 and 89.5 make exactly 100. Text with a comma and a plain number may be mixed, and card
    // comes back first although transfer was given first.
    const Json sorted =
        Json::parse(R"([{"payment_method":"transfer","amount":"10,5"},{"payment_method":" CARD ","amount":89.5}])");
    const auto lines = parsePaymentComposition(sorted, Money::fromRoubles(100));
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 2U);
    EXPECT_EQ((*lines)[0].payment_method, "card");
    EXPECT_EQ((*lines)[1].amount, Money::fromRoubles(10.5));
}

// A line's money from the largest quantities and prices a server can send:
// held within int64, and a total of such lines held there too.
TEST(RepairVocabulary, LineAmountsOfTheLargestNumbersStayWithinInt64) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    // Halves round away from zero: 1.5 x 10.01 roubles is 1501.5 kopecks, which gives 1502, or
    // -1502 for a negative quantity. Products that are too large stop at 9223372036854776 kopecks
    // on either side of zero, about a thousandth of the int64 range, which leaves room to add up
    // hundreds of such lines. An infinite quantity gives 0 and not the limit.
    const struct {
        double qty;
        double price;
        std::int64_t kopecks;
    } cases[] = {
        {1.5, 10.01, 1502},
        {-1.5, 10.01, -1502},
        {2, 1e13, 2'000'000'000'000'000},
        {1e9, 999999999.99, kMax / 1000 + 1},
        {1e300, 1e300, kMax / 1000 + 1},
        {-1e300, 1e300, kMin / 1000 - 1},
        {std::numeric_limits<double>::infinity(), 100, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lineAmountKopecks(c.qty, Money::fromRoubles(c.price)), c.kopecks) << c.qty << " x " << c.price;
    // Four lines at the limit, two in each list, come to about 3.7e16 kopecks, still well inside
    // int64.
    const Json huge =
        Json::array({Json{{"qty", 1e300}, {"unit_price", 1e300}}, Json{{"qty", 1e300}, {"unit_price", 1e300}}});
    EXPECT_TRUE(std::isfinite(repairLinesTotal(huge, huge).roubles()));
}

TEST(RepairVocabulary, AmountsQuantitiesAndFingerprints) {
    EXPECT_EQ(requireNonNegativeMoneyAmount(Json("12,5"), "repair paid amount"), Money::fromKopecks(1250));
    EXPECT_EQ(requireNonNegativeMoneyAmount(Json(0), "repair paid amount"), Money());
    // -0.001 is refused as stated, not read as no kopecks first.
    for (const Json& refused : {Json("1 2"), Json(-0.01), Json(-0.001), Json("abc")}) {
        // The second argument opens the message. Unreadable text gets the same message as a
        // negative amount, and "1 2" is not read as 12.
        try {
            requireNonNegativeMoneyAmount(refused, "repair paid amount");
            ADD_FAILURE() << refused.dump();
        } catch (const StateError& error) {
            EXPECT_STREQ(error.what(), "repair paid amount must be finite and non-negative.");
        }
    }
    EXPECT_EQ(quantityJsonValue(2.0), Json(2));
    // Json compares 2 and 2.0 as equal, so the line above cannot tell them apart; only this check
    // shows that a whole quantity is written as an integer.
    EXPECT_TRUE(quantityJsonValue(2.0).is_number_integer());
    EXPECT_EQ(quantityJsonValue(1.25), Json(1.25));
    // Quantities keep three decimals, and half of the last one goes up.
    EXPECT_EQ(roundQuantity(0.0005), 0.001);
    // Neither the order of keys nor writing 1 as 1.0 may change the fingerprint; otherwise the
    // same command could look like a different one.
    EXPECT_EQ(computeCommandFingerprint(Json::parse(R"({"b":1,"a":{"y":2,"x":[1,2.5]}})")),
              computeCommandFingerprint(Json::parse(R"({"a":{"x":[1.0,2.5],"y":2.0},"b":1.0})")));
    EXPECT_NE(computeCommandFingerprint(Json::parse(R"({"a":1})")),
              computeCommandFingerprint(Json::parse(R"({"a":2})")));
    EXPECT_EQ(computeCommandFingerprint(Json::object()).size(), 64U);
    // The value is random, so only its shape can be checked: six lower-case hex digits.
    const std::string suffix = randomShortHexSuffix();
    EXPECT_EQ(suffix.size(), 6U);
    EXPECT_EQ(suffix.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(RepairVocabulary, LabelsThroughTheCatalogue) {
    // Only this copy is changed: card gets a label that differs from the built-in word, and online
    // loses its label, so the rows can tell where a result came from.
    PaymentMethodCatalog active = defaultPaymentMethodCatalog();
    active.active = true;
    active.labels["card"] = "Банковская карта";
    active.labels.erase("online");
    const PaymentMethodCatalog inactive = defaultPaymentMethodCatalog();
    const std::optional<std::string> none;
    // An active catalogue beats the fallback, as the second row shows, while with an inactive one
    // the fallback wins even for a known method. The rows hold pointers, so both catalogues must
    // outlive the table.
    const std::tuple<const PaymentMethodCatalog*, const char*, std::optional<std::string>, const char*> rows[] = {
        {&active, "Карта", none, "Банковская карта"},
        {&active, " CARD ", std::string("Карта"), "Банковская карта"},
        // No label for the code: the code, not the fallback.
        {&active, "online", std::string("Онлайн"), "online"},
        {&active, "На баланс клиента", none, "Баланс клиента"},
        {&active, "бонусы", none, "Бонусы"},
        // A word that names no method: the fallback, else the word trimmed.
        {&active, "безнал", std::string("Безнал"), "Безнал"},
        {&active, " безнал ", none, "безнал"},
        {&inactive, "Карта", std::string("Карта клиента"), "Карта клиента"},
        // Without a catalogue and a fallback a code is shown by its word, never as the code.
        {&inactive, "card", none, "Карта"},
        {&inactive, "mixed", none, "Несколько способов"},
    };
    for (const auto& [catalog, text, fallback, label] : rows) {
        EXPECT_EQ(paymentMethodDisplayName(*catalog, text, fallback), label) << text;
    }
    // Several words share one code, but a text with the words for both transfer and card yields
    // none, and neither does an empty one.
    const std::pair<const char*, std::optional<std::string>> codes[] = {
        {"Наличные", std::string("cash")},  {"balance", std::string("client_balance")},
        {"bonuses", std::string("bonus")},  {"Онлайн", std::string("online")},
        {"перевод на карту", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [text, code] : codes) EXPECT_EQ(paymentMethodCodeFromText(text), code) << text;
    // "mixed" has no entry in the catalogue, so the code itself comes back.
    EXPECT_EQ(catalogLabelForCode(active, "mixed"), "mixed");
}

TEST(RepairVocabulary, PaymentChoiceKeys) {
    // The status is looked at first: anything unpaid or partly paid falls under one key, whatever
    // the method. Among paid rows only cash, card and transfer have a key, which is their Russian
    // label; the others give an empty key and false.
    const std::tuple<const char*, const char*, const char*, bool> rows[] = {
        // payment status, method, key, has a key
        {"unpaid", "cash", "__unpaid__", true},
        {"Partially_Paid", "", "__unpaid__", true},
        {"не оплачено", "Карта", "__unpaid__", true},
        {"paid", " card ", "Карта", true},
        {"paid", "перевод", "Перевод", true},
        {"paid", "Наличные", "Наличные", true},
        {"paid", "online", "", false},
        {"paid", "client_balance", "", false},
        {"paid", "", "", false},
    };
    for (const auto& [status, method, key, has] : rows) {
        EXPECT_EQ(paymentMethodFilterKey(status, method), key) << status << " " << method;
        EXPECT_EQ(hasPaymentFilterKey(status, method), has) << status << " " << method;
    }
    // Outer spaces are ignored in a key as well.
    EXPECT_TRUE(isPaymentFilterKey(" __unpaid__ "));
    EXPECT_TRUE(isPaymentFilterKey("Перевод"));
    EXPECT_FALSE(isPaymentFilterKey("Онлайн"));
    EXPECT_FALSE(isPaymentFilterKey(""));
}

TEST(RepairVocabulary, RightsOfTheSignedInUser) {
    LoginRecord creator;
    creator.role = "manager";
    creator.permissions = R"({"__complete":true,"repair":{"access":true,"create":true}})";
    // The copies differ from creator in one flag each, so that flag explains the result. Without
    // access, the right to create does not count.
    LoginRecord viewer = creator;
    viewer.permissions = R"({"__complete":true,"repair":{"access":true,"create":false}})";
    LoginRecord hidden = creator;
    hidden.permissions = R"({"__complete":true,"repair":{"access":false,"create":true}})";
    // There is no repair section in these permissions, so the right to create comes from the role.
    LoginRecord super;
    super.role = "super_admin";
    super.permissions = R"({"__complete":true})";
    LoginRecord admin;
    admin.role = "admin";
    LoginRecord superWord;
    superWord.role = "Super Admin";
    EXPECT_TRUE(canCreateRepairs(&creator));
    EXPECT_FALSE(canCreateRepairs(&viewer));
    EXPECT_FALSE(canCreateRepairs(&hidden));
    EXPECT_TRUE(canCreateRepairs(&super));
    // A null login means that nobody is signed in; it gives false here and in the super admin
    // check.
    EXPECT_FALSE(canCreateRepairs(nullptr));
    // Both conditions are needed: the role and the next backend.
    EXPECT_TRUE(isSuperAdminOnNextBackend(&super, BackendKind::next));
    EXPECT_FALSE(isSuperAdminOnNextBackend(&super, BackendKind::legacy));
    EXPECT_FALSE(isSuperAdminOnNextBackend(&admin, BackendKind::next));
    // Only the stored code counts, not a word that reads like it.
    EXPECT_FALSE(isSuperAdminOnNextBackend(&superWord, BackendKind::next));
    EXPECT_FALSE(isSuperAdminOnNextBackend(nullptr, BackendKind::next));
}

}  // namespace
}  // namespace nurv
