// The club card access state as the views read it: the status tests, the
// lenient whole numbers, what the activation dialog shows and offers for a
// state at a given second, and the time left on a code.

#include "clients/screens/clubcard/club_card_access_state.h"

#include <gtest/gtest.h>

#include <string>

namespace nurv {
namespace {

// A fixed current time in seconds. The functions take it as an argument, so expiry limits can be
// tested to the exact second without a clock.
constexpr std::int64_t kNow = 1'800'000'000;

TEST(ClubCardAccessStatus, TestsTrimAndLowerCaseTheStatus) {
    // "syncing" counts as confirmed just as "active" does, while an unavailable service neither
    // needs action nor is confirmed. A status that is the number 5 is read as the text "5" and
    // fits none of the groups, as does a missing status.
    const struct {
        Json state;
        std::string status;
        bool needsActionWord;
        bool confirmed;
        bool unavailable;
    } cases[] = {
        {Json::object(), "", false, false, false},
        {Json{{"status", "missing"}}, "missing", true, false, false},
        {Json{{"status", " Pending_Activation "}}, "pending_activation", true, false, false},
        {Json{{"status", "blocked"}}, "blocked", true, false, false},
        {Json{{"status", "ACTIVE"}}, "active", false, true, false},
        {Json{{"status", "syncing"}}, "syncing", false, true, false},
        {Json{{"status", "service_unavailable"}}, "service_unavailable", false, false, true},
        {Json{{"status", 5}}, "5", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(clubCardAccessStatusOf(c.state), c.status) << c.state.dump();
        EXPECT_EQ(isClubCardAccessConfirmed(c.state), c.confirmed) << c.state.dump();
        EXPECT_EQ(isClubCardServiceUnavailable(c.state), c.unavailable) << c.state.dump();
    }
    // The panel compares the stored word exactly: " ACTIVE " is no profile card.
    EXPECT_EQ(clubCardActivationView(Json{{"status", " ACTIVE "}, {"attempts_left", 1}}, kNow).kind,
              ClubCardViewCase::usableCode);
}

TEST(ClubCardAccessStatus, WholeNumbersAreReadLeniently) {
    // Fractions are cut towards zero, so 41.9 gives 41 and -3.7 gives -3, not -4. Text must be a
    // number as a whole once trimmed: " 17 " is 17, but "4x" is 0 and not 4. Null, booleans and
    // arrays give 0.
    const struct {
        Json value;
        std::int64_t expected;
    } cases[] = {
        {Json(42), 42},  {Json(41.9), 41},   {Json(-3.7), -3}, {Json(" 17 "), 17},
        {Json("4x"), 0}, {Json(nullptr), 0}, {Json(true), 0},  {Json::array(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(clubCardWholeNumber(Json{{"n", c.value}}, "n"), c.expected) << c.value.dump();
    // An absent key reads the same as an unreadable value.
    EXPECT_EQ(clubCardWholeNumber(Json::object(), "n"), 0);
}

TEST(ClubCardActivationViewCases, EachStateWithItsCase) {
    // 245 seconds ahead, far enough that the cases using it can't be expired.
    const Json future = kNow + 245;
    // A code is spent for one of two reasons, each with its title: time run out or no attempts.
    // The limit belongs to the expired side, as expires_at equal to kNow shows. Absent attempts
    // read as 0 and so as used up. The "expired" flag works as a boolean; the text "true" is
    // ignored. "blocked" wins over the three attempts still left.
    const struct {
        const char* what;
        Json state;
        ClubCardViewCase kind;
        std::string title;
    } cases[] = {
        {"no status, attempts, future", Json{{"attempts_left", 3}, {"expires_at", future}},
         ClubCardViewCase::usableCode, ""},
        {"no status, no attempts", Json{{"expires_at", future}}, ClubCardViewCase::spent, "Код заблокирован"},
        {"expired time", Json{{"status", "pending_activation"}, {"attempts_left", 2}, {"expires_at", kNow}},
         ClubCardViewCase::spent, "Срок кода истёк"},
        {"expired flag", Json{{"status", "pending_activation"}, {"attempts_left", 2}, {"expired", true}},
         ClubCardViewCase::spent, "Срок кода истёк"},
        {"expired text is not the flag",
         Json{{"status", "pending_activation"}, {"attempts_left", 2}, {"expired", "true"}, {"expires_at", future}},
         ClubCardViewCase::usableCode, ""},
        {"no attempts left", Json{{"status", "pending_activation"}, {"attempts_left", 0}, {"expires_at", future}},
         ClubCardViewCase::spent, "Код заблокирован"},
        {"syncing", Json{{"status", "syncing"}}, ClubCardViewCase::syncing, "Подтверждаем клубную карту"},
        {"loading", Json{{"status", "loading"}}, ClubCardViewCase::loading, "Получаем QR-код"},
        {"unavailable", Json{{"status", "service_unavailable"}}, ClubCardViewCase::unavailable, "QR пока недоступен"},
        {"blocked", Json{{"status", "blocked"}, {"attempts_left", 3}}, ClubCardViewCase::blocked,
         "Доступ заблокирован"},
        {"active", Json{{"status", "active"}}, ClubCardViewCase::active, ""},
    };
    for (const auto& c : cases) {
        const ClubCardActivationView view = clubCardActivationView(c.state, kNow);
        EXPECT_EQ(view.kind, c.kind) << c.what;
        EXPECT_EQ(view.title, c.title) << c.what;
    }
}

TEST(ClubCardActivationViewCases, TimeLeftStaysWithinADay) {
    // Minutes are not folded into hours: 245 s is 4 * 60 + 5, so "4:05", and 86400 s is "1440:00".
    // More than a day is held at that value, so a wrong server time can't show an absurd count,
    // and past or null times show "0:00".
    const struct {
        Json expires;
        std::string text;
    } cases[] = {
        {Json(kNow + 245), "4:05"}, {Json(kNow + 59), "0:59"},       {Json(kNow), "0:00"},
        {Json(kNow - 600), "0:00"}, {Json(kNow + 86400), "1440:00"}, {Json(kNow + 999999), "1440:00"},
        {Json(nullptr), "0:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clubCardTimeLeftText(Json{{"expires_at", c.expires}}, kNow), c.text) << c.expires.dump();
}

TEST(ClubCardPanelActionRows, OffersWhatFitsTheState) {
    // The one state here that has all a customer display needs: attempts, time left and a QR
    // image. The cases below change one or more of these.
    const Json usable{
        {"status", "pending_activation"}, {"attempts_left", 3}, {"expires_at", kNow + 60}, {"qr_svg", "<svg/>"}};
    // Without qr_svg there is nothing to show the customer, so that action goes while the code
    // stays usable. An expired code, even by one second, and a blocked one both lead to a new
    // code, and an unavailable service leads to a retry. For an active card the profile and the
    // block are offered to everyone, the password reset just with resetPermitted, and the empty
    // label means there is nothing to continue without.
    const struct {
        const char* what;
        Json state;
        bool resetPermitted;
        bool display, retry, newCode, profile, reset, block;
        std::string continueLabel;
    } cases[] = {
        {"usable", usable, true, true, false, false, false, false, false, "Продолжить без карты"},
        {"usable without QR", Json{{"status", "missing"}, {"attempts_left", 3}, {"expires_at", kNow + 60}}, true, false,
         false, false, false, false, false, "Продолжить без карты"},
        {"expired",
         Json{{"status", "pending_activation"}, {"attempts_left", 3}, {"expires_at", kNow - 1}, {"qr_svg", "x"}}, true,
         false, false, true, false, false, false, "Продолжить без карты"},
        {"blocked", Json{{"status", "blocked"}, {"attempts_left", 3}, {"expires_at", kNow + 60}, {"qr_svg", "x"}}, true,
         false, false, true, false, false, false, "Продолжить без карты"},
        {"unavailable", Json{{"status", "service_unavailable"}}, true, false, true, false, false, false, false,
         "Закрыть, получить QR позже"},
        {"loading", Json{{"status", "loading"}}, true, false, false, false, false, false, false,
         "Продолжить без карты"},
        {"active, super-administrator", Json{{"status", "active"}}, true, false, false, false, true, true, true, ""},
        {"active, cashier", Json{{"status", "active"}}, false, false, false, false, true, false, true, ""},
    };
    for (const auto& c : cases) {
        const ClubCardPanelActions actions = clubCardPanelActions(c.state, kNow, c.resetPermitted);
        EXPECT_EQ(actions.showOnCustomerDisplay, c.display) << c.what;
        EXPECT_EQ(actions.retryQr, c.retry) << c.what;
        EXPECT_EQ(actions.newCode, c.newCode) << c.what;
        EXPECT_EQ(actions.openProfile, c.profile) << c.what;
        EXPECT_EQ(actions.resetPassword, c.reset) << c.what;
        EXPECT_EQ(actions.blockAccess, c.block) << c.what;
        EXPECT_EQ(actions.continueLabel, c.continueLabel) << c.what;
    }
}

TEST(ClubCardClientCopy, OnlyTheFlagChanges) {
    ClientRecord client;
    client.id = 4;
    client.last_name = "Петров";
    client.phone = "8 912 123-45-67";
    client.has_card = false;
    // A separate copy is made, so the changes to client further down do not reach it.
    const ClientRecord copy = copyClientWithClubCard(client, true);
    EXPECT_TRUE(copy.has_card);
    EXPECT_EQ(copy.last_name, client.last_name);
    // With no normalized phone the stored one is returned exactly as typed, spaces and dashes
    // included; once the normalized one is set it takes precedence.
    EXPECT_EQ(clubCardPhoneOf(client), "8 912 123-45-67");
    client.phone_normalized = "+79121234567";
    EXPECT_EQ(clubCardPhoneOf(client), "+79121234567");
}

}  // namespace
}  // namespace nurv
