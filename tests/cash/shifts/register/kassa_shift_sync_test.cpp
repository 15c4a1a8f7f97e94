/*
 * Runs syncKassaShift against a fake HTTP server and checks what it posts, logs and shows to the
 * cashier. The fixture wires one RegisterShiftSync by raw pointers to a lookup, a recording shell
 * and a fake clock, and gives it a request function built over the API client. run() performs one
 * pass to its end, while the polling test starts the task and moves the clock by hand. The message
 * functions are checked apart from this, in a table that needs no server.
 */
#include "cash/shifts/register/kassa_shift_sync.h"

#include "core/net/api_client.h"
#include "fiscal/api/kassa_shift_request.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/net/http_test_support.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"

namespace nurv {
namespace {

using testing::FakeHttpServer;
using testing::FakeResponse;

const char* const kKassaPoint = "A0A0A0A0-0000-4000-8000-000000000001";
const char* const kKassaOperation = "c0c0c0c0-0000-4000-8000-000000000003";

QCoro::Task<std::string> kassaToken() { co_return std::string("token-1"); }

// Clearing `bound` makes the lookup answer nullopt, and the sync then ends without a request and
// without a log line.
class OneRegisterLookup final : public KassaBindingLookup {
public:
    std::optional<KassaRegisterBinding> findKassaBindingForPoint(const RentalPoint& point) override {
        if (!bound) return std::nullopt;
        return KassaRegisterBinding{kassaConnectionKey(point.external_id.value_or("")), "SN-1"};
    }
    bool bound = true;
};

class RecordingRegisterShell final : public RegisterShiftShell {
public:
    // Reads the field at the moment of the call, so a test can close the screen while the sync is
    // suspended in its wait.
    bool isMounted() override { return mounted; }
    void appendDebugLog(const std::string& line) override { logs.push_back(line); }
    void showSnackBar(const RegisterShiftNotice& notice) override { notices.push_back(notice); }
    bool mounted = true;
    std::vector<std::string> logs;
    std::vector<RegisterShiftNotice> notices;
};

// Wraps the fields in the "shift" envelope that the parser insists on; the same fields without it
// end in FormatError.
Json kassaAnswer(Json shift) { return Json{{"shift", std::move(shift)}}; }

class KassaShiftSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        api = std::make_unique<ApiClient>(testing::configFor(server.baseUrl()), testing::fixedInstallationId, clock);
        sync.lookup = &lookup;
        sync.shell = &shell;
        sync.clock = &clock;
        // The lambda below keeps this raw pointer, so `api` has to outlive `sync.request`. The
        // member order gives that: `sync` is declared after `api` and is destroyed before it.
        ApiClient* client = api.get();
        sync.request =
            kassaShiftRequestOver([client] { return std::make_shared<KassaApiClient>(*client, kassaToken); });
    }
    // `drawer` is in roubles. The outcome is passed as a lambda over the member, so a test sets
    // `outcome` before the call and the sync reads it when it needs it.
    void run(bool matches, bool open, double drawer = 1200) {
        testing::runTask(syncKassaShift(
            sync, RentalPoint{1, "Центр", std::string(kKassaPoint)}, matches, [this] { return outcome; },
            kKassaOperation, open, Money::fromRoubles(drawer)));
    }
    // The count is cumulative for the whole test, so a later step compares it with a count taken
    // earlier instead of with zero.
    std::size_t posts() { return server.requestCount("/api/v3/kassa/shift"); }

    testing::FakeClock clock;
    FakeHttpServer server{&clock};
    std::unique_ptr<ApiClient> api;
    OneRegisterLookup lookup;
    RecordingRegisterShell shell;
    RegisterShiftSync sync;
    CashOperationOutcome outcome = CashOperationOutcome::applied;
};

TEST_F(KassaShiftSyncTest, AMismatchSendsNothing) {
    // A mismatch stops the request but still leaves one debug line carrying the command id.
    run(false, true);
    EXPECT_EQ(posts(), 0U);
    EXPECT_EQ(shell.logs, std::vector<std::string>{std::string("kassa_shift:open skipped command=") + kKassaOperation +
                                                   " matches=false"});
    // A refused command is skipped as well, now logged with matches=true. That flag is what tells
    // the two causes apart in the log.
    outcome = CashOperationOutcome::refused;
    run(true, false);
    EXPECT_EQ(shell.logs.back(), std::string("kassa_shift:close skipped command=") + kKassaOperation + " matches=true");
    lookup.bound = false;
    // The earlier passes left lines here; without clearing them the check for silence on an
    // unbound point would fail.
    shell.logs.clear();
    run(true, true);
    EXPECT_TRUE(shell.logs.empty());
    EXPECT_EQ(posts(), 0U);
}

TEST_F(KassaShiftSyncTest, AnOpenedShiftWithNumber12AndTheCashHint) {
    server.route("POST", "/api/v3/kassa/shift",
                 FakeResponse::json(200, kassaAnswer({{"state", "open"},
                                                      {"changed", true},
                                                      {"number", 12},
                                                      {"own", false},
                                                      {"cash_in_box_kopecks", 150000}})));
    // The terminal reports 150000 kopecks, which is 1500 roubles, and the drawer holds 1200. The
    // surplus of 300 is on the terminal, so the notice asks to withdraw it there.
    run(true, true, 1200);
    ASSERT_EQ(posts(), 1U);
    // The point id goes out as "pt_" followed by the UUID in lower case without its dashes.
    EXPECT_EQ(server.requests()[0].json(),
              (Json{{"point_id", "pt_a0a0a0a0000040008000000000000001"}, {"action", "open"}}));
    EXPECT_EQ(server.requests()[0].header("authorization"), "Bearer token-1");
    ASSERT_EQ(shell.notices.size(), 1U);
    const RegisterShiftNotice& notice = shell.notices[0];
    EXPECT_EQ(notice.key, "kassa-shift-message");
    EXPECT_EQ(notice.duration, std::chrono::seconds(5));
    EXPECT_EQ(notice.text, std::string("Смена на кассе открыта (№12).\n") + "На терминале 1 500 ₽, " +
                               "в кассе NURV 1 200 ₽. " +
                               "Изымите на терминале 300 ₽: " + "«Кассовые операции» " +
                               "→ «Изъять».");
    EXPECT_TRUE(notice.withHint);
    EXPECT_EQ(shell.logs.back(), "kassa_shift:open state=open changed=true cash=1500 drawer=1200 own=false");
}

TEST_F(KassaShiftSyncTest, NotTakenOwnAndFailures) {
    // An answer with not_taken has no state at all. It gets its own text and 8 seconds on screen
    // instead of 5, and no cash hint.
    server.route("POST", "/api/v3/kassa/shift", FakeResponse::json(200, kassaAnswer({{"not_taken", true}})));
    run(true, false);
    ASSERT_EQ(shell.notices.size(), 1U);
    EXPECT_EQ(shell.notices[0].duration, std::chrono::seconds(8));
    EXPECT_FALSE(shell.notices[0].withHint);
    EXPECT_EQ(shell.notices[0].text,
              "Терминал не взял команду, Z-отчёт не снят: NURV снимет его сам, когда откроется смена следующего дня.");

    // Registering the same method and path again replaces the previous answer. With own=true the
    // cashier is shown nothing, so the notice count stays at 1.
    server.route("POST", "/api/v3/kassa/shift",
                 FakeResponse::json(200, kassaAnswer({{"state", "open"}, {"own", true}})));
    run(true, true);
    EXPECT_EQ(shell.notices.size(), 1U);

    // The register client's refusal names the server's message, closing.
    server.route("POST", "/api/v3/kassa/shift",
                 FakeResponse::json(409, Json{{"detail", {{"code", "kassa_busy"}, {"message", "Касса занята"}}}}));
    // The message inside the 409 body's detail is placed into the failure text, and the advice
    // that follows depends on the direction: a Z-report for closing. Failures stay for 20 seconds.
    run(true, false);
    ASSERT_EQ(shell.notices.size(), 2U);
    EXPECT_EQ(shell.notices[1].duration, std::chrono::seconds(20));
    EXPECT_EQ(shell.notices[1].text, "Смена на кассе не закрыта: Касса занята. Закройте её на кассе (Z-отчёт).");
    // A failed request has no answer to read from, so cash is logged as null and the flags as
    // false, while the drawer amount is still known.
    EXPECT_EQ(shell.logs.back(), "kassa_shift:close state=failed changed=false cash=null drawer=1200 own=false");

    // Without a register client nothing is sent and the cashier is told.
    const std::size_t sent = posts();
    sync.request = nullptr;
    run(true, true);
    EXPECT_EQ(posts(), sent);
    ASSERT_EQ(shell.notices.size(), 3U);
    EXPECT_EQ(shell.notices[2].duration, std::chrono::seconds(20));
    // Removes the notice of the pass without a client, so the connection failure below lands at
    // index 2 again.
    shell.notices.pop_back();

    server.stopListening();
    run(true, true);
    ASSERT_EQ(shell.notices.size(), 3U);
    EXPECT_EQ(shell.notices[2].duration, std::chrono::seconds(20));
    EXPECT_EQ(shell.notices[2].text,
              "Смена на кассе не открыта: Нет связи с сервером NURV. Откройте её на кассе: без открытой смены касса не "
              "примет оплату.");
    EXPECT_EQ(shell.logs.back(), "kassa_shift:open state=failed changed=false cash=null drawer=1200 own=false");
}

TEST_F(KassaShiftSyncTest, TheWaitPollsEverySecondAndAClosedScreenSendsNothing) {
    server.route("POST", "/api/v3/kassa/shift", FakeResponse::json(200, kassaAnswer({{"state", "closed"}})));
    outcome = CashOperationOutcome::waiting;
    int reads = 0;
    // The task is started but not awaited: with the outcome at waiting it suspends, and further
    // reads come as the clock is advanced.
    testing::StartedTask<void> task(syncKassaShift(
        sync, RentalPoint{1, "Центр", std::string(kKassaPoint)}, true,
        [&] {
            ++reads;
            return outcome;
        },
        kKassaOperation, false, Money::fromRoubles(900)));
    // One read happens at once and one after each second, so 3 seconds give 1 + 3 = 4 reads.
    clock.advance(std::chrono::seconds(3));
    EXPECT_EQ(reads, 4);
    // Both changes are made before the next tick. The following poll then sees an applied command
    // on a closed screen, which proves that the mounted check comes after the wait.
    shell.mounted = false;
    outcome = CashOperationOutcome::applied;
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(testing::spinUntil([&] { return task.done(); }));
    EXPECT_EQ(posts(), 0U);
    // Still waiting after 180 s: given up.
    shell.mounted = true;
    outcome = CashOperationOutcome::waiting;
    testing::StartedTask<bool> wait(waitForCashCommandApplied(
        &clock, [&] { return outcome; }, true));
    // At 179 seconds the wait is still pending; the 180th second ends it with false, as opposed to
    // true for an applied command.
    clock.advance(std::chrono::seconds(179));
    EXPECT_FALSE(wait.done());
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(testing::spinUntil([&] { return wait.done(); }));
    EXPECT_FALSE(wait.result());
}

TEST(KassaShiftMessages, Table) {
    const auto answer = [](Json shift) {
        return std::optional<KassaShiftAnswer>(parseKassaShiftAnswer(kassaAnswer(shift)));
    };
    // The first argument is the failure, null when there was an answer, and the second says
    // whether opening was asked for. Without `changed` the shift counts as closed earlier and its
    // number is left out; with it, the number is shown.
    EXPECT_EQ(kassaShiftResultMessage(nullptr, false, answer({{"state", "closed"}, {"number", 4}})),
              "Смена на кассе уже закрыта.");
    EXPECT_EQ(kassaShiftResultMessage(nullptr, false, answer({{"state", "closed"}, {"changed", true}, {"number", 4}})),
              "Смена на кассе закрыта, Z-отчёт снят (№4).");
    EXPECT_EQ(kassaShiftResultMessage(nullptr, true, answer({{"state", "closed"}})),
              "Смена на кассе не открылась: касса не ответила. Откройте её на кассе: без открытой смены касса не "
              "примет оплату.");
    // The problem text is trimmed before it enters the sentence.
    EXPECT_EQ(kassaShiftResultMessage(nullptr, false, answer({{"state", "unknown"}, {"problem", " нет бумаги "}})),
              "Смена на кассе не закрыта: нет бумаги. Закройте её на кассе (Z-отчёт).");
    // The server's message ends in a full stop already, and the sentence must not get a second
    // one.
    EXPECT_EQ(kassaShiftResultMessage(std::make_exception_ptr(KassaServerError("Касса занята.")), true, std::nullopt),
              "Смена на кассе не открыта: Касса занята. Откройте её на кассе: без открытой смены касса не примет "
              "оплату.");
    // 120000 kopecks are 1200 roubles against 1500 in the drawer, so here the 300 has to be put
    // in, the reverse of a withdrawal.
    EXPECT_EQ(*terminalCashDifferenceMessage(
                  true, answer({{"state", "open"}, {"changed", true}, {"cash_in_box_kopecks", 120000}}),
                  Money::fromRoubles(1500)),
              std::string("На терминале 1 200 ₽, ") + "в кассе NURV 1 500 ₽. " +
                  "Внесите на терминале 300 ₽: " + "«Кассовые операции» " + "→ «Внести».");
    // The 0.004 of a rouble is below one kopeck, so the two amounts count as equal and no message
    // is made.
    EXPECT_EQ(terminalCashDifferenceMessage(
                  true, answer({{"state", "open"}, {"changed", true}, {"cash_in_box_kopecks", 150000}}),
                  Money::fromRoubles(1500.004)),
              std::nullopt);
    // Without `changed` the amounts are not compared, although 1 rouble against 1500 would differ
    // widely.
    EXPECT_EQ(terminalCashDifferenceMessage(true, answer({{"state", "open"}, {"cash_in_box_kopecks", 100}}),
                                            Money::fromRoubles(1500)),
              std::nullopt);
    EXPECT_THROW(parseKassaShiftAnswer(Json{{"state", "open"}}), FormatError);
}

}  // namespace
}  // namespace nurv
