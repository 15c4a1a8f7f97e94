/*
 * Covers the request side of kassa payments: the JSON bodies, the rounding of roubles to kopecks,
 * the words for payment methods and the building of a cash payment. Amounts start as Money, become
 * whole kopecks and then go into a request, so a rounding slip would spread through all of these
 * steps. The rounding is therefore compared both with a fixed table and with Python's decimal
 * module run as a child process. That test needs a python3 that can be started.
 */
#include "fiscal/api/kassa_requests.h"

#include "core/base/errors.h"
#include "core/text/money.h"
#include "fiscal/sale/kassa_cash_payment.h"
#include "fiscal/sale/sale_payment_terms.h"

#include "support/child_process.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>

#include <limits>
#include <string>
#include <vector>

namespace nurv {
namespace {

// A complete card payment with none of the optional parts set; tests add these one by one to see
// which keys appear. The time is 2026-01-01T00:00:00.123Z in milliseconds.
KassaPaymentRequest kassaSamplePayment() {
    KassaPaymentRequest request;
    request.operationId = "0a0a0a0a-0000-4000-8000-000000000001";
    request.pointId = "pt_a0a0";
    request.purpose = "rental";
    request.method = "card";
    request.amountKopecks = 150050;
    request.occurredAt = Instant::fromMillisSinceEpoch(1767225600123);
    request.subjectKind = "rental";
    request.subjectId = "r-1";
    return request;
}

// Returns the keys in the order in which the body iterates them. The expected lists are not
// alphabetical, so this only works with a Json type that keeps insertion order.
std::vector<std::string> kassaKeysOf(const Json& body) {
    std::vector<std::string> keys;
    for (const auto& item : body.items()) keys.push_back(item.key());
    return keys;
}

TEST(KassaRequestBodies, PaymentKeysComeInOrderAndOptionalOnesOnlyWhenSet) {
    KassaPaymentRequest request = kassaSamplePayment();
    // A single line for the full 150050 adds nothing to the total, so no "lines" key is expected
    // in the body.
    request.lines = {{"rental", 150050}};
    Json body = kassaPaymentJson(request);
    EXPECT_EQ(kassaKeysOf(body),
              (std::vector<std::string>{"operation_id", "point_id", "purpose", "method", "amount_kopecks",
                                        "occurred_at", "subject_kind", "subject_id"}));
    EXPECT_EQ(body["occurred_at"], "2026-01-01T00:00:00.123Z");
    EXPECT_TRUE(body["amount_kopecks"].is_number_integer());

    // Two lines, 100000 + 50050 = 150050, do split the total and have to be sent.
    request.lines = {{"rental", 100000}, {"deposit", 50050}};
    request.cardExternal = true;
    request.customerPhone = "  +7 (900) 123-45-67 ";
    body = kassaPaymentJson(request);
    EXPECT_EQ(body["lines"], Json::parse(R"([{"purpose":"rental","amount_kopecks":100000},
                                             {"purpose":"deposit","amount_kopecks":50050}])"));
    EXPECT_EQ(body["card_external"], true);
    EXPECT_EQ(body["customer_phone"], "+7 (900) 123-45-67");
    // The phone comes last, after the lines and the external card flag.
    EXPECT_EQ(kassaKeysOf(body).back(), "customer_phone");
}

TEST(KassaRequestBodies, MicrosecondsAreSentWhenPresent) {
    KassaPaymentRequest request = kassaSamplePayment();
    // The same second as in the sample, with 123456 microseconds: six fraction digits are written,
    // where whole milliseconds give three.
    request.occurredAt = Instant::fromMicrosSinceEpoch(1767225600123456);
    EXPECT_EQ(kassaPaymentJson(request)["occurred_at"], "2026-01-01T00:00:00.123456Z");
}

TEST(KassaRequestBodies, RefundCarriesRefundOfButNoLinesOrPhone) {
    KassaRefundRequest refund;
    refund.operationId = "0a0a0a0a-0000-4000-8000-000000000002";
    refund.pointId = "pt_a0a0";
    refund.purpose = "repair";
    refund.method = "cash";
    refund.amountKopecks = 500;
    refund.subjectKind = "repair";
    refund.subjectId = "p-1";
    EXPECT_FALSE(kassaRefundJson(refund).contains("refund_of"));
    EXPECT_FALSE(kassaRefundJson(refund).contains("card_external"));
    refund.refundOf = "0a0a0a0a-0000-4000-8000-000000000001";
    refund.cardExternal = true;
    const Json body = kassaRefundJson(refund);
    // Eight keys stand before refund_of at index 8, and one more follows it, which makes ten. A
    // lines or customer_phone key slipping in would change the count.
    EXPECT_EQ(kassaKeysOf(body).size(), 10U);
    EXPECT_EQ(kassaKeysOf(body)[8], "refund_of");
    EXPECT_EQ(body["card_external"], true);
}

TEST(KassaRequestBodies, PhoneIsKeptOnlyWithTenDigitsWithinSixtyFourCharacters) {
    struct Case {
        std::optional<std::string> phone;
        std::optional<std::string> kept;
    };
    // Digits are counted, not characters, and the inner punctuation stays as typed; only the outer
    // spaces go. The long values hold the length limit from both sides: 10 digits and 55 dashes
    // make 65 characters and are dropped, 10 and 54 make 64 and are kept.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt},
        {"   ", std::nullopt},
        {"900123456", std::nullopt},  // nine digits
        {"9001234567", "9001234567"},
        {" 8 (900) 123-45-67 ", "8 (900) 123-45-67"},
        {"1234567890" + std::string(55, '-'), std::nullopt},                         // 65 characters
        {"1234567890" + std::string(54, '-'), "1234567890" + std::string(54, '-')},  // exactly 64
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normalizeCustomerPhone(c.phone), c.kept) << c.phone.value_or("<none>");
    }
}

// Expected values from Python's decimal module: Decimal(repr(x)) * 100
// rounded ROUND_HALF_UP (halves away from zero).
TEST(KassaKopecks, RoundHalvesAwayFromZeroOnTheDecimalValue) {
    // Several of these values have no exact binary form. The double written 1.005 lies slightly
    // below it, so multiplying by 100 and rounding could give 100; reading it as the decimal 1.005
    // gives 100.5 and so 101. On the negative side -0.005 must give -1, not 0.
    const std::vector<std::pair<double, std::int64_t>> oracle = {
        {0.004, 0},
        {0.005, 1},
        {0.015, 2},
        {1.005, 101},
        {2.675, 268},
        {-0.005, -1},
        {-1.005, -101},
        {0.1 + 0.2, 30},
        {1234.565, 123457},
        {19.995, 2000},
        {0.0, 0},
        {-0.004, 0},
        {99999.995, 10000000},
        {8.345, 835},
        {1.115, 112},
    };
    for (const auto& [roubles, kopecks] : oracle) EXPECT_EQ(Money::fromRoubles(roubles).kopecks(), kopecks) << roubles;
}

// Python's decimal module, run live over amounts near every half kopeck:
// Decimal(repr(x)) * 100 rounded ROUND_HALF_UP, for Money and for the
// lines (which drop what rounds to no kopeck).
TEST(KassaKopecks, ADecimalOracleAgreesOnAmountsNearHalfKopecks) {
    std::vector<double> amounts;
    // 86 base amounts from -3.00 to 2.95 roubles, each taken exactly at the half kopeck, just
    // under it, just over it and on the whole kopeck. With the six larger values below that makes
    // 350.
    for (int cents = -300; cents <= 300; cents += 7) {
        for (const double half : {0.005, 0.004999, 0.0051, 0.0}) amounts.push_back(cents / 100.0 + half);
    }
    for (const double big : {1234.565, 99999.995, 4503.005, 0.285, 1.345, 10.075}) amounts.push_back(big);
    std::string script = "from decimal import Decimal, ROUND_HALF_UP\n";
    for (const double amount : amounts) {
        char text[64];
        // Seventeen significant digits are enough to restore the same double in Python; fewer
        // could shift a value across the half and compare two different numbers.
        std::snprintf(text, sizeof text, "%.17g", amount);
        // On the Python side repr gives the shortest decimal that reads back as the same double,
        // and Decimal then calculates exactly on it. One whole number is printed per amount, in
        // order.
        script += "print((Decimal(repr(float('" + std::string(text) +
                  "'))) * 100).quantize(Decimal(1), rounding=ROUND_HALF_UP))\n";
    }
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromStdString(script)});
    ASSERT_TRUE(testing::waitUntilEnded(python));
    const QStringList expected = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Catches a script that stopped early or printed nothing, and makes indexing expected by the
    // amount's position valid.
    ASSERT_EQ(static_cast<std::size_t>(expected.size()), amounts.size());
    std::vector<std::pair<std::string, Money>> parts;
    std::vector<std::int64_t> positive;
    for (std::size_t i = 0; i < amounts.size(); ++i) {
        const std::int64_t kopecks = expected[static_cast<qsizetype>(i)].toLongLong();
        EXPECT_EQ(Money::fromRoubles(amounts[i]).kopecks(), kopecks) << amounts[i];
        parts.emplace_back("p" + std::to_string(i), Money::fromRoubles(amounts[i]));
        // Mirrors the rule of paymentLinesInKopecks: zero and negative results get no line, so
        // they must not be in the list it is compared with.
        if (kopecks > 0) positive.push_back(kopecks);
    }
    const std::vector<KassaPaymentLine> lines = paymentLinesInKopecks(parts);
    ASSERT_EQ(lines.size(), positive.size());
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].amountKopecks, positive[i]) << i;
}

TEST(KassaKopecks, PaymentLinesDropPartsOfNoKopecksAndKeepOrder) {
    // 1.005 gives 101 and 2.675 gives 268. 0.004 rounds to zero and -500 is negative, so both
    // parts disappear without leaving a gap or an empty line.
    const std::vector<KassaPaymentLine> lines = paymentLinesInKopecks({{"goods", Money::fromRoubles(1.005)},
                                                                       {"bonus", Money::fromRoubles(0.004)},
                                                                       {"rental", Money::fromKopecks(-500)},
                                                                       {"deposit", Money::fromRoubles(2.675)}});
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0].purpose, "goods");
    EXPECT_EQ(lines[0].amountKopecks, 101);
    EXPECT_EQ(lines[1].purpose, "deposit");
    EXPECT_EQ(lines[1].amountKopecks, 268);
}

TEST(KassaPaymentWords, CardCashOrNeither) {
    // Case and outer spaces do not matter. "безналичный" contains the stem of the word for cash
    // and still must not count as cash; "Безнал по карте" counts as card because it names one.
    // Anything unrecognised gives no value, not a default.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"card", "card"},           {" Карта ", "card"},      {"Безнал по карте", "card"},
        {"cash", "cash"},           {"Наличные", "cash"},     {"безналичный", std::nullopt},
        {"transfer", std::nullopt}, {"online", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [word, kind] : cases) EXPECT_EQ(classifyPaymentWord(word), kind) << word;
}

TEST(KassaCashPayments, OnlyCashOfAtLeastOneKopeckAtAPointWithARegister) {
    const KassaRegisterBinding binding{"pt_point", "SN-1"};
    KassaCashPayment cash;
    cash.method = "cash";
    cash.purpose = "goods";
    cash.subjectId = "s-1";
    cash.subjectKind = "sale";
    // Half a kopeck rounds up to 1, the smallest amount that still makes a request; 0.004 further
    // down rounds to 0 and makes none.
    cash.amount = Money::fromRoubles(0.005);
    const Instant at = Instant::fromMillisSinceEpoch(1767225600000);
    const std::optional<KassaPaymentRequest> sent = buildKassaCashPayment(binding, cash, "id-1", at);
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->amountKopecks, 1);
    EXPECT_EQ(sent->pointId, "pt_point");
    EXPECT_EQ(sent->method, "cash");
    EXPECT_EQ(sent->operationId, "id-1");
    EXPECT_FALSE(sent->cardExternal);
    // Without a binding the point has no register, so nothing is built even though the payment
    // itself is valid.
    EXPECT_FALSE(buildKassaCashPayment(std::nullopt, cash, "id-2", at).has_value());
    cash.amount = Money::fromRoubles(0.004);
    EXPECT_FALSE(buildKassaCashPayment(binding, cash, "id-3", at).has_value());
    // The amount is raised to a valid 1000 kopecks first, so that only the method can be the
    // reason for the two empty results that follow.
    cash.amount = Money::fromKopecks(1000);
    cash.method = "card";
    EXPECT_FALSE(buildKassaCashPayment(binding, cash, "id-4", at).has_value());
    cash.method = "Наличные";  // the method is the register word, not the shown one
    EXPECT_FALSE(buildKassaCashPayment(binding, cash, "id-5", at).has_value());
}

}  // namespace
}  // namespace nurv
