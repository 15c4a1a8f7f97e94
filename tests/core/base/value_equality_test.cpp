/*
 * Exercises field-by-field equality and hashing, then a few small records and the rules around
 * them: ICE candidates, the ICE restart window, and the payment and refund bodies for the
 * register. The equality tests use both a shared record and two local types that nest one in the
 * other. The request tests build a template, derive an attempt from it with its own operation id,
 * and compare the JSON made from that attempt. Time in the restart window comes from a fake clock,
 * so nothing waits.
 */
#include "core/base/value_equality.h"
#include "core/records/ice_candidate.h"
#include "core/records/ice_restart_window.h"
#include "core/records/kassa_register_request.h"
#include "core/records/nurv_v3_command_queue_counts.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

namespace nurv {
namespace {

using namespace std::chrono_literals;

// A record shaped like the shared records: texts, a number, an enum value,
// an optional and a list of nested records.
struct Entry {
    std::string id;
    double amount = 0;
    // Memberwise comparison takes over the rules of double: an entry whose amount is NaN differs
    // even from itself, and 0.0 equals -0.0.
    bool operator==(const Entry&) const = default;
    // Hash the same fields that the comparison reads. A field that equality ignored but the hash
    // used would let equal entries land in different buckets.
    std::size_t hash() const { return hashFields(id, amount); }
};

enum class Shape { rect, circle };

struct Snapshot {
    std::int64_t epoch = 0;
    std::optional<std::string> user;
    Shape shape = Shape::rect;
    std::vector<Entry> entries;
    bool operator==(const Snapshot&) const = default;
    std::size_t hash() const { return hashFields(epoch, user, shape, entries); }
};

TEST(ValueEqualityTest, CommandQueueCountsCompareAndHashByValue) {
    const NurvV3CommandQueueCounts a{0, 2};
    const NurvV3CommandQueueCounts b{0, 2};
    const NurvV3CommandQueueCounts c{1, 2};
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_NE(a, c);
    // Unequal values may share a hash in principle. These checks pin particular values, so a new
    // way of mixing the fields could fail here while equality still works.
    EXPECT_NE(a.hash(), c.hash());
    EXPECT_NE((NurvV3CommandQueueCounts{2, 0}).hash(), a.hash());  // order of fields matters
    EXPECT_EQ(c.toString(), "NurvV3CommandQueueCounts(waiting: 1, attention: 2)");
    // The set finds duplicates by hash first and by equality second; a and b agree in both, so
    // three inserted values leave two.
    std::unordered_set<NurvV3CommandQueueCounts, ValueHash> set{a, b, c};
    EXPECT_EQ(set.size(), 2u);
}

TEST(ValueEqualityTest, ListsCompareInOrderAndNaNIsNeverEqual) {
    // Each block below copies this snapshot and changes one thing, so a failure points at the
    // field that was left out of the comparison.
    const Snapshot base{7, "u1", Shape::circle, {{"a", 1.5}, {"b", 2}}};
    Snapshot same = base;
    EXPECT_EQ(base, same);
    EXPECT_EQ(base.hash(), same.hash());

    Snapshot reordered = base;
    std::swap(reordered.entries[0], reordered.entries[1]);
    EXPECT_NE(base, reordered);
    EXPECT_NE(base.hash(), reordered.hash());

    Snapshot shorter = base;
    shorter.entries.pop_back();
    EXPECT_NE(base, shorter);

    Snapshot noUser = base;
    noUser.user.reset();
    EXPECT_NE(base, noUser);

    Snapshot otherShape = base;
    otherShape.shape = Shape::rect;
    EXPECT_NE(base, otherShape);

    const Entry nan{"n", std::numeric_limits<double>::quiet_NaN()};
    EXPECT_FALSE(nan == nan);
    // The two zeros differ in their sign bit but compare equal, so hashing the raw bits of the
    // number would break the rule that equal values have equal hashes.
    EXPECT_EQ((Entry{"z", 0.0}).hash(), (Entry{"z", -0.0}).hash());
    EXPECT_EQ((Entry{"z", 0.0}), (Entry{"z", -0.0}));
}

TEST(IceCandidateTest, ReadsTheThreeMembers) {
    EXPECT_EQ(readIceCandidate(Json::parse(R"({"candidate":"candidate:1 1 udp 1 10.0.0.1 5000 typ host",
                                              "sdp_mid":"0","sdp_mline_index":0})")),
              (IceCandidateInit{"candidate:1 1 udp 1 10.0.0.1 5000 typ host", "0", 0}));
    EXPECT_EQ(readIceCandidate(Json::parse(R"({"candidate":"c"})")),
              (IceCandidateInit{"c", std::nullopt, std::nullopt}));
    // An explicit null reads the same as an absent key for the two optional members. The candidate
    // text itself gets no such leniency, as the next test shows.
    EXPECT_EQ(readIceCandidate(Json::parse(R"({"candidate":"c","sdp_mid":null,"sdp_mline_index":null})")),
              (IceCandidateInit{"c", std::nullopt, std::nullopt}));
}

TEST(IceCandidateTest, RefusesMissingOrMistypedMembers) {
    // A wrong type is refused, not treated as absent. The index must be written as an integer, so
    // 1.0 fails, and 4294967296 is one more than 32 bits can hold. An array at the top level fails
    // with the same exception type.
    for (const char* text : {
             R"({})",
             R"({"candidate":null})",
             R"({"candidate":5})",
             R"({"candidate":"c","sdp_mid":0})",
             R"({"candidate":"c","sdp_mline_index":"0"})",
             R"({"candidate":"c","sdp_mline_index":1.0})",
             R"({"candidate":"c","sdp_mline_index":4294967296})",
             R"(["candidate"])",
         }) {
        EXPECT_THROW(readIceCandidate(Json::parse(text)), SignalPayloadTypeError) << text;
    }
}

TEST(IceRestartWindowTest, LastsTwoMinutesFromTheLatestOffer) {
    testing::FakeClock clock;
    IceRestartWindow window(clock);
    EXPECT_FALSE(window.inProgress());
    window.begin();
    EXPECT_TRUE(window.inProgress());
    clock.advance(100s);
    window.begin();  // a second offer restarts the window
    // This is 200 s after the first offer but only 100 s after the second, so the window is still
    // open.
    clock.advance(100s);
    EXPECT_TRUE(window.inProgress());
    // Exactly 120 s after the second offer the window is already over: its end is exclusive.
    clock.advance(20s);
    EXPECT_FALSE(window.inProgress());
    // No call is left scheduled on the clock, so the window needs no timer to be cancelled when it
    // ends or goes away.
    EXPECT_EQ(clock.pendingCalls(), 0u);
}

// Holds values that the tests expect to see changed on the way out: the operation id gives way to
// the attempt's own, and the phone loses its outer blanks.
KassaPaymentRequest paymentTemplate() {
    KassaPaymentRequest request;
    request.operationId = "template-id";
    request.pointId = "pt_main";
    request.purpose = "rental";
    request.method = "card";
    request.amountKopecks = 150050;
    // The expected body shows this moment as 12:04:05.123Z, so the test relies on a local zone
    // three hours ahead of UTC.
    request.occurredAt = *Instant::parseIso8601("2026-03-10T15:04:05.123");  // local time
    request.subjectKind = "rental";
    request.subjectId = "0b7f3c1e-0000-4000-8000-000000000001";
    request.lines = {{"rental", 150050}};
    request.customerPhone = " +7 (900) 123-45-67 ";
    return request;
}

TEST(KassaRegisterRequestTest, PaymentSendsOptionalKeysOnlyWhenThePartSays) {
    const KassaPaymentRequest attempt = paymentTemplate().forAttempt("attempt-1", false);
    // The whole text is compared, so the order of the keys counts too. A single line covering the
    // full amount adds no "lines" key, and a false flag adds no "card_external".
    EXPECT_EQ(kassaPaymentJson(attempt).dump(),
              R"({"operation_id":"attempt-1","point_id":"pt_main","purpose":"rental","method":"card",)"
              R"("amount_kopecks":150050,"occurred_at":"2026-03-10T12:04:05.123Z","subject_kind":"rental",)"
              R"("subject_id":"0b7f3c1e-0000-4000-8000-000000000001","customer_phone":"+7 (900) 123-45-67"})");

    KassaPaymentRequest split = paymentTemplate();
    // The two parts add up to the template's total: 100000 + 50050 = 150050.
    split.lines = {{"rental", 100000}, {"deposit", 50050}};
    // Five digits are too few for a phone, and the request still goes through: the key is left out
    // instead of raising an error.
    split.customerPhone = "12345";
    const Json body = kassaPaymentJson(split.forAttempt("attempt-2", true));
    EXPECT_EQ(body["lines"].dump(),
              R"([{"purpose":"rental","amount_kopecks":100000},{"purpose":"deposit","amount_kopecks":50050}])");
    EXPECT_EQ(body["card_external"], true);
    EXPECT_FALSE(body.contains("customer_phone"));
    EXPECT_EQ(body["operation_id"], "attempt-2");
}

TEST(KassaRegisterRequestTest, CustomerPhoneNeedsTenDigitsWithinSixtyFourCharacters) {
    struct Case {
        std::optional<std::string> phone;
        std::optional<std::string> expected;
    };
    // At least ten digits must be present, though other characters may surround them and are kept.
    // The length limit is inclusive: 10 + 54 = 64 characters pass, 10 + 55 = 65 give no phone at
    // all.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt},
        {"   ", std::nullopt},
        {"123456789", std::nullopt},
        {" 1234567890 ", "1234567890"},
        {"тел. 8 900 123 45 67", "тел. 8 900 123 45 67"},
        {"1234567890" + std::string(54, 'x'), "1234567890" + std::string(54, 'x')},
        {"1234567890" + std::string(55, 'x'), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(normalizeCustomerPhone(c.phone), c.expected);
}

TEST(KassaRegisterRequestTest, RefundNamesTheRefundedOperationWhenKnown) {
    KassaRefundRequest refund;
    refund.operationId = "template";
    refund.pointId = "pt_main";
    refund.purpose = "repair";
    refund.method = "cash";
    refund.amountKopecks = 5000;
    // The microsecond survives into the body with six fraction digits, while the payment above,
    // with whole milliseconds, is written with three.
    refund.occurredAt = *Instant::parseIso8601("2026-03-10T09:00:00.000001Z");
    refund.subjectKind = "repair";
    refund.subjectId = "r1";
    EXPECT_EQ(kassaRefundJson(refund.forAttempt("a1", false)).dump(),
              R"({"operation_id":"a1","point_id":"pt_main","purpose":"repair","method":"cash","amount_kopecks":5000,)"
              R"("occurred_at":"2026-03-10T09:00:00.000001Z","subject_kind":"repair","subject_id":"r1"})");
    // Setting this on the template affects only attempts made afterwards; the first body, built
    // without it, has no "refund_of" key.
    refund.refundOf = "p1";
    EXPECT_EQ(kassaRefundJson(refund.forAttempt("a2", true)).dump(),
              R"({"operation_id":"a2","point_id":"pt_main","purpose":"repair","method":"cash","amount_kopecks":5000,)"
              R"("occurred_at":"2026-03-10T09:00:00.000001Z","subject_kind":"repair","subject_id":"r1",)"
              R"("refund_of":"p1","card_external":true})");
    EXPECT_EQ(refund.forAttempt("a3", false).amountKopecks, 5000);
}

}  // namespace
}  // namespace nurv
