// The signing dialog's rules over the shown status: expiry by the clock,
// the merge of a fresh answer with the shown code, the customer page's state
// and the stage line.

#include "rentals/screens/signing/contract_signing_status.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace nurv {
namespace {

// The tested functions take the current time as an argument, so one fixed instant makes each
// expiry exact. The parse result is dereferenced unchecked, so the literal has to stay valid.
const Instant kNow = *Instant::parseIso8601("2026-03-01T10:00:00Z");

// The state is not set, so tests that leave it alone rely on the model's default, which the page
// state test below reads as awaiting_signature.
RentalContractSigningModel awaitingWithCode() {
    RentalContractSigningModel model;
    model.contract_id = "c-1";
    model.version = 2;
    model.document_sha256 = std::string(64, 'a');
    model.signing_url = "https://sign.example/c-1";
    model.pin = "4821";
    model.expires_at = kNow + std::chrono::minutes(10);
    return model;
}

TEST(ContractSigningStatusTest, CodeExpiryFollowsTheStateAndTheClock) {
    struct Case {
        const char* name;
        RentalContractState state;
        // Offset from kNow; nullopt stands for a model with no expiry at all, which is different
        // from a zero offset.
        std::optional<Duration> expiresIn;
        bool expired;
    };
    // The clock matters only while a signature is awaited, and the limit is inclusive: an expiry
    // equal to now is already expired. The expired state holds even with ten minutes left, while
    // signed and superseded are not turned into expired by a past expiry.
    const Case cases[] = {
        {"awaiting, 10 min left", RentalContractState::awaitingSignature, std::chrono::minutes(10), false},
        {"awaiting, expiry now", RentalContractState::awaitingSignature, Duration::zero(), true},
        {"awaiting, 1 s past", RentalContractState::awaitingSignature, -std::chrono::seconds(1), true},
        {"awaiting, no expiry", RentalContractState::awaitingSignature, std::nullopt, false},
        {"expired state, expiry ahead", RentalContractState::expired, std::chrono::minutes(10), true},
        {"signed, expiry past", RentalContractState::signed_, -std::chrono::minutes(1), false},
        {"superseded, expiry past", RentalContractState::superseded, -std::chrono::minutes(1), false},
    };
    for (const Case& c : cases) {
        RentalContractSigningModel model = awaitingWithCode();
        model.state = c.state;
        model.expires_at = c.expiresIn ? std::optional<Instant>(kNow + *c.expiresIn) : std::nullopt;
        EXPECT_EQ(isSigningCodeExpired(model, kNow), c.expired) << c.name;
    }
    // With no status loaded yet there is no code that could have expired.
    EXPECT_FALSE(isSigningCodeExpired(std::nullopt, kNow));
}

TEST(ContractSigningStatusTest, ARefreshOfTheSameVersionWithoutTheCodeKeepsTheShownCode) {
    const RentalContractSigningModel shown = awaitingWithCode();
    // A codeless answer for the same contract, version, digest and state, which is the one
    // combination that may inherit the shown code.
    RentalContractSigningModel fresh = shown;
    fresh.signing_url.clear();
    fresh.pin.clear();
    fresh.expires_at.reset();
    // The fresh answer goes first and the shown status second; swapped, the old status would be
    // taken as the new one.
    const RentalContractSigningModel kept = mergeSigningStatus(fresh, shown);
    EXPECT_EQ(kept.pin, "4821");
    EXPECT_EQ(kept.signing_url, shown.signing_url);
    EXPECT_EQ(kept.expires_at, shown.expires_at);

    // A new version, another contract, another digest or another state drops it.
    const std::function<void(RentalContractSigningModel&)> variants[] = {
        [](RentalContractSigningModel& m) { m.version = 3; },
        [](RentalContractSigningModel& m) { m.contract_id = "c-2"; },
        [](RentalContractSigningModel& m) { m.document_sha256 = std::string(64, 'b'); },
        [](RentalContractSigningModel& m) { m.state = RentalContractState::signed_; },
    };
    // Each variant starts from the codeless answer and changes a single field, so an empty PIN
    // shows that this one difference is enough to stop the copy. Keeping the code there would show
    // a PIN for a different document or for a finished signing.
    for (const auto& change : variants) {
        RentalContractSigningModel other = fresh;
        change(other);
        EXPECT_TRUE(mergeSigningStatus(other, shown).pin.empty());
    }
    // A fresh code replaces the shown one.
    fresh.pin = "9999";
    // The identity still matches here, so this shows that a PIN in the answer wins over the shown
    // one.
    EXPECT_EQ(mergeSigningStatus(fresh, shown).pin, "9999");
}

TEST(ContractSigningStatusTest, PageStateCarriesTheStatusWordCodeAndExpirySeconds) {
    RentalContractSigningModel model = awaitingWithCode();
    Json state = buildSigningPageState(model, kNow);
    EXPECT_EQ(state["status"], "awaiting_signature");
    EXPECT_EQ(state["pin"], "4821");
    EXPECT_EQ(state["signing_url"], "https://sign.example/c-1");
    // The page gets whole seconds, while Instant counts microseconds, hence the division. The
    // expected value is kNow plus 600 seconds.
    EXPECT_EQ(state["expires_at"], (kNow + std::chrono::minutes(10)).microsSinceEpoch() / 1000000);

    model.expires_at = kNow - std::chrono::seconds(1);
    // The model's state is still awaiting; the word "expired" comes from the clock, one second
    // past the expiry.
    EXPECT_EQ(buildSigningPageState(model, kNow)["status"], "expired");
    model.expires_at.reset();
    // A missing expiry becomes 0, the value for which the page leaves out its timer.
    EXPECT_EQ(buildSigningPageState(model, kNow)["expires_at"], 0);
    model.state = RentalContractState::applied;
    EXPECT_EQ(buildSigningPageState(model, kNow)["status"], "applied");
}

TEST(ContractSigningStatusTest, StageTextTable) {
    // The expired flag moves the expiry into the past and leaves the state as it is, so the table
    // can tell expiry by clock from the expired state. The text doubles as the row's name in a
    // failure.
    struct Case {
        RentalContractState state;
        bool receipt;
        bool expired;
        const char* text;
    };
    // Both kinds of expiry share one text. The signed state splits on the receipt: without one the
    // line says that the receipt is being checked, with one that the client has signed.
    const Case cases[] = {
        {RentalContractState::awaitingSignature, false, false, "Ожидаем подтверждение клиента"},
        {RentalContractState::awaitingSignature, false, true, "Срок действия кода истёк"},
        {RentalContractState::expired, false, false, "Срок действия кода истёк"},
        {RentalContractState::signed_, false, false, "Проверяем квитанцию подписи"},
        {RentalContractState::signed_, true, false, "Договор подписан клиентом"},
        {RentalContractState::superseded, false, false, "Эта версия договора заменена"},
        {RentalContractState::applied, true, false, "Прокат уже оформлен"},
    };
    for (const Case& c : cases) {
        RentalContractSigningModel model = awaitingWithCode();
        model.state = c.state;
        if (c.receipt) model.receipt_id = "r-1";
        if (c.expired) model.expires_at = kNow - std::chrono::seconds(5);
        EXPECT_EQ(signingStageText(model, kNow), c.text) << c.text;
    }
    // No status at all reads as the contract still being prepared.
    EXPECT_EQ(signingStageText(std::nullopt, kNow), "Подготавливаем договор");
}

// State, receipt and digest are each taken away in turn while the other two stay, so no one of
// them can stand in for another.
TEST(ContractSigningStatusTest, OnlyASignedStatusWithReceiptAndDigestIsConfirmed) {
    RentalContractSigningModel model = awaitingWithCode();
    model.state = RentalContractState::signed_;
    EXPECT_FALSE(isSignatureConfirmed(model));
    model.receipt_id = "r-1";
    EXPECT_TRUE(isSignatureConfirmed(model));
    model.document_sha256.clear();
    EXPECT_FALSE(isSignatureConfirmed(model));
    model.document_sha256 = std::string(64, 'a');
    // Receipt and digest are both present again, so the refusal rests on the applied state alone.
    model.state = RentalContractState::applied;
    EXPECT_FALSE(isSignatureConfirmed(model));
}

}  // namespace
}  // namespace nurv
