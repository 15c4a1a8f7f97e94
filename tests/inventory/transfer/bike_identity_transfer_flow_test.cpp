// The number and QR transfer's flow over a scripted shell: every refusal
// under "Номер и QR не перенесены" with its text, the two requests with
// their bodies, the stale preview, an execution the server did not confirm,
// a cancelled confirmation, and the status line after the pull (or after a
// failed one).

#include "inventory/transfer/bike_identity_transfer_flow.h"
#include "inventory/transfer/inventory_point_transfer.h"

#include "core/base/errors.h"
#include "core/base/exception_text.h"
#include "core/errors/errors_http.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <regex>

namespace nurv {
namespace {

// Both references follow from the id: card 2 becomes "bike-2" with revision 12. The request bodies
// expected below can be worked out from this.
InventoryItemRecord flowCard(std::int64_t id, const std::string& status, std::optional<std::int64_t> number,
                             const std::string& name) {
    InventoryItemRecord card;
    card.id = id;
    card.name = name;
    card.status = status;
    card.inventory_number = number;
    card.local_ref = "bike-" + std::to_string(id);
    card.revision = id + 10;
    card.point_name = "Набережная";
    return card;
}

// One request as the flow sent it. The timeout is kept because the preview and the execution are
// given different ones.
struct FlowPost {
    std::string path;
    Json body;
    Duration timeout{};
};

// Records what the flow asked of the shell; the answers are scripted.
class ScriptedTransferShell final : public BikeIdentityTransferShell {
public:
    bool administrator = true;
    std::vector<InventoryItemRecord> bikes;
    bool bikesFail = false;
    // The card the source dialog answers by number, none: cancelled.
    std::optional<std::int64_t> chosenNumber;
    // Holds the reason typed in the dialog; an empty optional stands for a cancelled dialog.
    std::optional<NumberTransferConfirmation> confirmation = NumberTransferConfirmation{"Старая наклейка"};
    // Must be set before the flow reaches a request, since calling an empty std::function throws.
    std::function<Json(const FlowPost&)> server;
    bool pullFails = false;

    std::vector<FlowPost> posts;
    std::vector<std::vector<std::int64_t>> offeredNumbers;
    std::vector<NumberTransferPreview> confirmations;
    // Collects errors from both routes, those shown directly and those thrown inside the busy
    // action, so a test need not know which one the flow took.
    std::vector<std::pair<std::string, std::string>> errors;  // title, text
    std::vector<std::string> busyTitles;
    std::vector<std::string> statuses;
    std::vector<std::string> logLines;
    // Counts attempts, so a pull that fails is included.
    int pulls = 0;

    bool isNextBackendAdministrator() override { return administrator; }
    std::vector<InventoryItemRecord> cachedBikes() override {
        if (bikesFail) throw StateError("Кэш недоступен");
        return bikes;
    }
    QCoro::Task<std::optional<InventoryItemRecord>> chooseSourceCard(
        InventoryItemRecord, std::vector<InventoryItemRecord> candidates) override {
        // The offer is noted before the choice is made, so a cancelled dialog still counts as
        // shown. A card without a number would appear as 0.
        std::vector<std::int64_t> numbers;
        for (const InventoryItemRecord& card : candidates) numbers.push_back(card.inventory_number.value_or(0));
        offeredNumbers.push_back(numbers);
        // A chosen number that is not among the candidates ends like a cancellation, so a wrongly
        // filtered list shows up as a flow that stops early.
        for (const InventoryItemRecord& card : candidates)
            if (chosenNumber && card.inventory_number == chosenNumber) co_return card;
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<NumberTransferConfirmation>> confirmNumberTransfer(
        NumberTransferPreview preview) override {
        confirmations.push_back(preview);
        co_return confirmation;
    }
    QCoro::Task<Json> postTransferRequest(std::string path, Json body, Duration timeout) override {
        // Recorded before the server answers: a request whose answer is an exception still appears
        // in `posts`.
        posts.push_back({path, body, timeout});
        co_return server(posts.back());
    }
    QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action,
                                             std::string errorTitle) override {
        busyTitles.push_back(errorTitle);
        // Whatever the action throws is turned into an error under the title given for it, so a
        // failure inside the flow does not escape to the test.
        try {
            co_await action();
        } catch (...) {
            errors.emplace_back(errorTitle, exceptionText(std::current_exception()));
        }
    }
    QCoro::Task<void> showOperationError(std::string title, std::exception_ptr error) override {
        errors.emplace_back(title, exceptionText(error));
        co_return;
    }
    QCoro::Task<void> pullChangesAndReload() override {
        // The order carries the cases below: the attempt is counted, a scripted failure throws,
        // and only a successful pull changes the cached bikes.
        ++pulls;
        if (pullFails) throw StateError("Сеть недоступна");
        if (afterPull) afterPull();
        co_return;
    }
    // What the pull brings into the cached bikes.
    std::function<void()> afterPull;
    void postStatus(const std::string& text) override { statuses.push_back(text); }
    void debugLog(const std::string& line) override { logLines.push_back(line); }
};

// The server of the happy path: a preview of the two cards, then done.
Json flowServer(const FlowPost& post) {
    if (post.path == kIdentityTransferPreviewPath) {
        // Ids and revisions are copied from the request, so the preview agrees with what was
        // asked. The tests of stale previews then spoil a single field of this answer.
        const Json& body = post.body;
        return Json{{"status", "preview"},
                    {"preview_token", std::string(64, 'b')},
                    {"transfer", Json{{"inventory_number", 42}, {"qr_code", "KR-BIKE:old"}}},
                    {"source_bike", Json{{"id", body["source_bike_id"]},
                                         {"name", "Stels"},
                                         {"revision", body["source_expected_revision"]},
                                         {"inventory_number", 42}}},
                    {"target_bike", Json{{"id", body["target_bike_id"]},
                                         {"name", "Forward 2026"},
                                         {"revision", body["target_expected_revision"]},
                                         {"inventory_number", 900}}}};
    }
    // The spaces and the capital letter are deliberate: the flow has to accept the status
    // regardless of padding and case.
    return Json{{"status", " Transferred "}};
}

// Starts from a set-up in which the transfer succeeds; the tests change one condition at a time
// from there.
class BikeIdentityTransferFlow : public ::testing::Test {
protected:
    ScriptedTransferShell shell;
    InventoryItemRecord target = flowCard(1, "free", 900, "Forward 2026");
    void SetUp() override {
        // Only the sold card with 42 and the written-off card with 7 can give their number away.
        // The rented card with 5 and the target itself are there to be left out.
        shell.bikes = {target, flowCard(2, "sold", 42, "Stels"), flowCard(3, "written_off", 7, "Кама"),
                       flowCard(4, "rented", 5, "Урал")};
        shell.chosenNumber = 42;
        shell.server = flowServer;
    }
    // Runs the flow's coroutine to its end, so everything the shell recorded can be read right
    // after the call.
    void run() { testing::runTask(startBikeIdentityTransfer(&shell, target)); }
};

TEST_F(BikeIdentityTransferFlow, RefusalsBeforeTheDialog) {
    struct Row {
        const char* what;
        // Gets both the shell and the target card, since a refusal may come from either.
        std::function<void(ScriptedTransferShell&, InventoryItemRecord&)> change;
        std::string text;
    };
    const std::vector<Row> rows{
        {"not an administrator on the current backend",
         [](ScriptedTransferShell& s, InventoryItemRecord&) { s.administrator = false; },
         kIdentityTransferAdminRequiredText},
        {"rented target", [](ScriptedTransferShell&, InventoryItemRecord& t) { t.status = "rented"; },
         kIdentityTransferTargetRefusedText},
        {"target still local", [](ScriptedTransferShell&, InventoryItemRecord& t) { t.local_state = "pending"; },
         kIdentityTransferTargetRefusedText},
        {"target without a server revision", [](ScriptedTransferShell&, InventoryItemRecord& t) { t.revision = 0; },
         kIdentityTransferTargetUnconfirmedText},
        {"target made offline, without a server id",
         [](ScriptedTransferShell&, InventoryItemRecord& t) { t.local_ref.reset(); },
         "Новая карточка ещё не подтверждена сервером. Нажмите «Синх» и повторите."},
        {"cache unreadable", [](ScriptedTransferShell& s, InventoryItemRecord&) { s.bikesFail = true; },
         "Кэш недоступен"},
        {"no sold or written-off card with a number",
         [](ScriptedTransferShell& s, InventoryItemRecord&) {
             // Takes the number from every card except the free target, which leaves cards of the
             // right status but none with a number to give.
             for (InventoryItemRecord& bike : s.bikes)
                 if (bike.status != "free") bike.inventory_number.reset();
         },
         kIdentityTransferNoSourcesText},
    };
    for (const Row& row : rows) {
        // A fresh shell for each row, because the records only grow; the card is a copy for the
        // same reason, so one row's change does not reach the next.
        ScriptedTransferShell fresh;
        fresh.bikes = shell.bikes;
        fresh.server = flowServer;
        fresh.chosenNumber = 42;
        InventoryItemRecord card = target;
        row.change(fresh, card);
        testing::runTask(startBikeIdentityTransfer(&fresh, card));
        ASSERT_EQ(fresh.errors.size(), 1u) << row.what;
        EXPECT_EQ(fresh.errors[0].first, kIdentityTransferFailedTitle) << row.what;
        EXPECT_EQ(fresh.errors[0].second, row.text) << row.what;
        // No dialog and no request: the refusal has to come before the user is asked anything and
        // before the server hears of it.
        EXPECT_TRUE(fresh.offeredNumbers.empty()) << row.what;
        EXPECT_TRUE(fresh.posts.empty()) << row.what;
    }
}

TEST_F(BikeIdentityTransferFlow, PreviewThenExecuteThenPull) {
    run();
    ASSERT_EQ(shell.offeredNumbers.size(), 1u);
    // The candidates come ordered by number, 7 before 42, although the cache lists 42 first. The
    // numbers 5 and 900 are missing because their cards are rented and free.
    EXPECT_EQ(shell.offeredNumbers[0], (std::vector<std::int64_t>{7, 42}));
    ASSERT_EQ(shell.posts.size(), 2u);
    EXPECT_EQ(shell.posts[0].path, kIdentityTransferPreviewPath);
    // The revisions are those of the cached cards, 2 + 10 and 1 + 10, so the server can tell
    // whether either card changed since the user saw it.
    EXPECT_EQ(shell.posts[0].body, (Json{{"source_bike_id", "bike-2"},
                                         {"target_bike_id", "bike-1"},
                                         {"source_expected_revision", 12},
                                         {"target_expected_revision", 11}}));
    EXPECT_EQ(shell.posts[0].timeout, std::chrono::seconds(15));
    EXPECT_EQ(shell.posts[1].path, kIdentityTransferExecutePath);
    const Json execute = shell.posts[1].body;
    EXPECT_EQ(execute["source_bike_id"], "bike-2");
    EXPECT_EQ(execute["target_bike_id"], "bike-1");
    EXPECT_EQ(execute["source_expected_revision"], 12);
    EXPECT_EQ(execute["target_expected_revision"], 11);
    // The token is the one from the preview's answer, which ties the execution to exactly what was
    // shown for confirmation.
    EXPECT_EQ(execute["preview_token"], std::string(64, 'b'));
    EXPECT_EQ(execute["reason"], "Старая наклейка");
    EXPECT_EQ(execute["confirmation"], "ПЕРЕНЕСТИ");
    // The pattern is that of a random UUID: the third group starts with the version digit 4 and
    // the fourth with 8, 9, a or b.
    EXPECT_TRUE(std::regex_match(execute["operation_id"].get<std::string>(),
                                 std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << execute["operation_id"];
    EXPECT_EQ(shell.posts[1].timeout, std::chrono::seconds(30));
    // A single entry for two requests: preview, confirmation and execution all run inside one busy
    // action.
    EXPECT_EQ(shell.busyTitles, (std::vector<std::string>{kIdentityTransferFailedTitle}));
    EXPECT_EQ(shell.pulls, 1);
    // The number is padded to three digits for the user, 42 becoming 042, while the requests and
    // cards keep the plain integer.
    EXPECT_EQ(shell.statuses, (std::vector<std::string>{"Номер 042 и QR перенесены на «Forward 2026»."}));
    EXPECT_TRUE(shell.errors.empty());

    // A second run sends a new operation id.
    run();
    ASSERT_EQ(shell.posts.size(), 4u);
    // The second run's requests are entries 2 and 3, so entry 3 is its execution. A reused id
    // would make a new transfer look like a repeat of the first.
    EXPECT_NE(shell.posts[3].body["operation_id"], execute["operation_id"]);
}

// Each row stops the flow at a different point after the refusals above are passed. Whatever the
// reason, nothing is pulled and no status line is written, since no transfer is known to have
// happened.
TEST_F(BikeIdentityTransferFlow, FailuresAfterTheDialog) {
    struct Row {
        const char* what;
        std::function<void(ScriptedTransferShell&)> change;
        // How far the flow got: 0 when it stopped at the source dialog, 1 after the preview, 2
        // after the execution.
        std::size_t posts;
        std::string error;  // empty: none
    };
    const std::vector<Row> rows{
        {"cancelled source dialog", [](ScriptedTransferShell& s) { s.chosenNumber.reset(); }, 0, ""},
        {"cancelled confirmation", [](ScriptedTransferShell& s) { s.confirmation.reset(); }, 1, ""},
        {"preview of another revision",
         [](ScriptedTransferShell& s) {
             s.server = [](const FlowPost& post) {
                 Json answer = flowServer(post);
                 // The flow asked with revision 11 for the target, so an answer about revision 99
                 // describes a card the user has not seen.
                 if (post.path == kIdentityTransferPreviewPath) answer["target_bike"]["revision"] = 99;
                 return answer;
             };
         },
         1, kIdentityTransferPreviewStaleText},
        {"preview of another card",
         [](ScriptedTransferShell& s) {
             s.server = [](const FlowPost& post) {
                 Json answer = flowServer(post);
                 // The chosen source is "bike-2"; a preview naming another card is refused like an
                 // outdated one, even though its revisions match.
                 if (post.path == kIdentityTransferPreviewPath) answer["source_bike"]["id"] = "bike-9";
                 return answer;
             };
         },
         1, kIdentityTransferPreviewStaleText},
        {"malformed preview",
         [](ScriptedTransferShell& s) {
             s.server = [](const FlowPost& post) {
                 Json answer = flowServer(post);
                 // Set on every answer, but only the preview is ever reached: the flow refuses the
                 // token before asking for a confirmation to execute.
                 answer["preview_token"] = "short";
                 return answer;
             };
         },
         1, kBrokenTransferPreviewText},
        {"execution not confirmed",
         [](ScriptedTransferShell& s) {
             s.server = [](const FlowPost& post) {
                 // The execution is answered, but with a status other than a finished transfer.
                 // Unlike a lost answer, this is reported at once without asking the server again,
                 // hence two requests and no third.
                 return post.path == kIdentityTransferPreviewPath ? flowServer(post) : Json{{"status", "preview"}};
             };
         },
         2, kIdentityTransferNotConfirmedText},
    };
    for (const Row& row : rows) {
        ScriptedTransferShell fresh;
        fresh.bikes = shell.bikes;
        fresh.server = flowServer;
        fresh.chosenNumber = 42;
        row.change(fresh);
        testing::runTask(startBikeIdentityTransfer(&fresh, target));
        EXPECT_EQ(fresh.posts.size(), row.posts) << row.what;
        // A cancellation is the user's own decision, so it must end silently and not as an error.
        if (row.error.empty()) {
            EXPECT_TRUE(fresh.errors.empty()) << row.what;
        } else {
            ASSERT_EQ(fresh.errors.size(), 1u) << row.what;
            EXPECT_EQ(fresh.errors[0], std::make_pair(std::string(kIdentityTransferFailedTitle), row.error))
                << row.what;
        }
        EXPECT_EQ(fresh.pulls, 0) << row.what;
        EXPECT_TRUE(fresh.statuses.empty()) << row.what;
    }
}

// By the time the pull fails the server has already moved the number. Showing the failure under
// the usual title would tell the user the opposite, so the status line reports the move and the
// cause goes to the log.
TEST_F(BikeIdentityTransferFlow, AFailedPullAfterTheSwapIsOnlyLogged) {
    shell.pullFails = true;
    run();
    EXPECT_TRUE(shell.errors.empty());
    EXPECT_EQ(
        shell.statuses,
        (std::vector<std::string>{"Номер 042 и QR уже перенесены сервером. Экран обновится после синхронизации."}));
    ASSERT_EQ(shell.logLines.size(), 1u);
    // The log line names the target by its server reference and keeps the error's text, which the
    // user is not shown.
    EXPECT_EQ(shell.logLines[0], "bike_inventory_transfer:post_commit_refresh target=bike-1 error=Сеть недоступна");
}

// An execution whose answer was lost is asked of the server with the same
// preview before anything is told: as it was, not received; the cards
// changed and the new card holds the old number after the pull, done; the
// question lost too, unconfirmed, never "не перенесены". A repeat that finds
// the number already moved is told as done.
TEST_F(BikeIdentityTransferFlow, ALostAnswerIsAskedOfTheServerAndAMovedNumberIsNeverToldNotMoved) {
    // The server's refusal for cards that changed since the given revisions; the flow recognises
    // it by the code in the body.
    const auto conflict = [] {
        return ApiHttpError(409, Json{{"code", "bike_inventory_transfer_revision_conflict"}}.dump());
    };
    // Stands for a request with no answer at all, which leaves open whether the server carried it
    // out.
    const auto lost = [] { return HttpNoAnswerError("connection closed before the answer"); };
    // The new card as the pull brings it once the server moved the number.
    const auto movedAfterPull = [](ScriptedTransferShell& s) {
        // Keeps a reference to the shell, so it may only be used with a shell that outlives the
        // run, as the one created in the loop below does.
        s.afterPull = [&s] {
            for (InventoryItemRecord& bike : s.bikes)
                if (bike.local_ref == std::optional<std::string>("bike-1")) bike.inventory_number = 42;
        };
    };
    struct Row {
        const char* what;
        std::function<void(ScriptedTransferShell&)> change;
        std::pair<std::string, std::string> error;  // empty title: none
        std::vector<std::string> statuses;
    };
    const std::vector<Row> rows{
        {"lost, then offered as it was",
         [&](ScriptedTransferShell& s) {
             // The repeated preview succeeds with the same ids and revisions. Both cards are thus
             // untouched, and the flow can say that the execution was never received.
             s.server = [&](const FlowPost& post) -> Json {
                 if (post.path == kIdentityTransferExecutePath) throw lost();
                 return flowServer(post);
             };
         },
         {kIdentityTransferFailedTitle, kIdentityTransferNotReceivedText},
         {}},
        {"lost, then the cards changed and the number moved",
         [&](ScriptedTransferShell& s) {
             // The counter lives in the handler and is raised by previews alone. The first preview
             // is answered, the execution is lost, and the second preview is told that the cards
             // changed.
             s.server = [&, previews = 0](const FlowPost& post) mutable -> Json {
                 if (post.path == kIdentityTransferExecutePath) throw lost();
                 if (++previews > 1) throw conflict();
                 return flowServer(post);
             };
             movedAfterPull(s);
         },
         {},
         {"Номер 042 и QR перенесены на «Forward 2026»."}},
        {"lost, then the question lost too",
         [&](ScriptedTransferShell& s) {
             s.server = [&, previews = 0](const FlowPost& post) mutable -> Json {
                 // The execution is tested first and ends the condition, so it does not raise the
                 // counter. The first preview gives 1 and passes; the second gives 2 and is lost
                 // like the execution.
                 if (post.path == kIdentityTransferExecutePath || ++previews > 1) throw lost();
                 return flowServer(post);
             };
         },
         {kIdentityTransferUnconfirmedTitle, kIdentityTransferUnconfirmedText},
         {}},
        {"lost, the cards changed but not by the transfer",
         [&](ScriptedTransferShell& s) {
             // The same answers as when the number moved, but the pull leaves the target at 900. A
             // change of revision alone does not prove the transfer, so the outcome stays
             // unconfirmed.
             s.server = [&, previews = 0](const FlowPost& post) mutable -> Json {
                 if (post.path == kIdentityTransferExecutePath) throw lost();
                 if (++previews > 1) throw conflict();
                 return flowServer(post);
             };
         },
         {kIdentityTransferUnconfirmedTitle, kIdentityTransferUnconfirmedText},
         {}},
        {"a repeat after the number moved",
         [&](ScriptedTransferShell& s) {
             // Here the very first preview is refused, so no execution is sent. The pull then
             // shows the target already holding 42, and the message says that it was moved
             // earlier.
             s.server = [&](const FlowPost&) -> Json { throw conflict(); };
             movedAfterPull(s);
         },
         {},
         {"Номер 042 и QR уже перенесены на «Forward 2026»."}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScriptedTransferShell fresh;
        fresh.bikes = shell.bikes;
        fresh.chosenNumber = 42;
        row.change(fresh);
        testing::runTask(startBikeIdentityTransfer(&fresh, target));
        if (row.error.first.empty()) {
            EXPECT_TRUE(fresh.errors.empty()) << (fresh.errors.empty() ? "" : fresh.errors[0].second);
        } else {
            ASSERT_EQ(fresh.errors.size(), 1u);
            EXPECT_EQ(fresh.errors[0], row.error);
        }
        EXPECT_EQ(fresh.statuses, row.statuses);
        // A second guard beside the exact texts: under any title other than the plain failure, the
        // message must not claim that the number was not moved. The shortened stem catches the
        // word's different endings.
        for (const auto& [title, text] : fresh.errors) {
            if (title != kIdentityTransferFailedTitle) {
                EXPECT_EQ(text.find("не перенес"), std::string::npos) << text;
            }
        }
    }
}

// The point move's checks and its run through the mover.
class ScriptedPointShell final : public InventoryPointTransferShell, public InventoryPointMover {
public:
    // As initialised, each check passes and the move goes ahead; a row of the test spoils one of
    // these values.
    bool allowed = true;
    std::vector<RentalRecord> rentals;
    std::vector<BookingRecord> bookings;
    // The first entry is also the source below, so cutting the list to one element leaves no point
    // to move to.
    std::vector<RentalPoint> points{{1, "Набережная", "p-1"}, {2, "Парк", "p-2"}};
    std::optional<RentalPoint> source = RentalPoint{1, "Набережная", "p-1"};
    bool answer = true;
    std::vector<std::pair<std::string, std::string>> errors;
    std::vector<std::vector<std::string>> offered;
    std::vector<std::string> moves;

    bool canMoveInventoryBetweenPoints() override { return allowed; }
    std::vector<RentalRecord> workspaceRentals() override { return rentals; }
    std::vector<BookingRecord> workspaceBookings() override { return bookings; }
    std::vector<RentalPoint> workspacePoints() override { return points; }
    std::optional<RentalPoint> findRecordRentalPoint(const InventoryItemRecord&) override { return source; }
    QCoro::Task<std::optional<InventoryPointTransferChoice>> chooseTargetPoint(
        InventoryItemRecord, RentalPoint, std::vector<RentalPoint> targets) override {
        std::vector<std::string> names;
        // The names are kept in the order offered, before the answer is looked at, so a closed
        // dialog is recorded too.
        for (const RentalPoint& point : targets) names.push_back(point.name);
        offered.push_back(names);
        if (!answer) co_return std::nullopt;
        // Takes the first point offered and therefore needs a non-empty list; the flow has to
        // refuse earlier when there is no other point.
        co_return InventoryPointTransferChoice{targets.front(), "пополнение точки", ""};
    }
    // The shell is its own mover, so a move that passes the checks ends up in `moves` of the same
    // object.
    InventoryPointMover& inventoryPointMover() override { return *this; }
    QCoro::Task<void> moveInventoryToPoint(InventoryItemRecord unit, RentalPoint from,
                                           InventoryPointTransferChoice choice) override {
        moves.push_back(unit.name + ": " + from.name + " → " + choice.targetPoint.name + " (" + choice.reason + ")");
        co_return;
    }
    // Exceptions pass through to the caller here, unlike in `ScriptedTransferShell`, which records
    // them.
    QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action, std::string) override {
        co_await action();
    }
    QCoro::Task<void> showOperationError(std::string title, std::exception_ptr error) override {
        errors.emplace_back(title, exceptionText(error));
        co_return;
    }
};

// Each row breaks one condition and leaves the others fulfilled, so the title and text show which
// check refused. Neither a rental nor a booking is present unless the row adds it.
TEST(InventoryPointTransfer, ChecksInOrderThenMoves) {
    const InventoryItemRecord unit = flowCard(5, "free", 5, "Урал");
    RentalRecord active;
    // Matches the id of the card made above; the rental and the booking hold the unit by this
    // number, not by its name.
    active.inventory_id = 5;
    active.status = "active";
    BookingRecord booking;
    booking.inventory_id = 5;
    booking.status = "reserved";
    struct Row {
        const char* what;
        std::function<void(ScriptedPointShell&, InventoryItemRecord&)> change;
        std::string title;
        std::string text;
    };
    const std::vector<Row> rows{
        {"no right", [](ScriptedPointShell& s, InventoryItemRecord&) { s.allowed = false; }, kInventoryNotMovedTitle,
         kInventoryMoveRightText},
        {"not free", [](ScriptedPointShell&, InventoryItemRecord& u) { u.status = "repair"; }, kInventoryNotMovedTitle,
         kInventoryMoveOnlyFreeText},
        {"active rental", [active](ScriptedPointShell& s, InventoryItemRecord&) { s.rentals = {active}; },
         kInventoryNotMovedTitle, kInventoryMoveActiveRentalText},
        {"active booking", [booking](ScriptedPointShell& s, InventoryItemRecord&) { s.bookings = {booking}; },
         kInventoryNotMovedTitle, kInventoryMoveActiveBookingText},
        {"unknown source", [](ScriptedPointShell& s, InventoryItemRecord&) { s.source.reset(); },
         kInventoryNotMovedTitle, kInventoryMoveNoSourceText},
        {"no other point", [](ScriptedPointShell& s, InventoryItemRecord&) { s.points.resize(1); },
         kInventoryMoveUnavailableTitle, kInventoryMoveNoTargetText},
    };
    for (const Row& row : rows) {
        ScriptedPointShell shell;
        InventoryItemRecord card = unit;
        row.change(shell, card);
        testing::runTask(startInventoryTransfer(&shell, card));
        // Exactly one error: the first failed check ends the flow, and the unit stays where it is.
        ASSERT_EQ(shell.errors.size(), 1u) << row.what;
        EXPECT_EQ(shell.errors[0], std::make_pair(row.title, row.text)) << row.what;
        EXPECT_TRUE(shell.moves.empty()) << row.what;
    }
    // A finished rental and a cancelled booking do not hold the unit.
    ScriptedPointShell shell;
    // The rental keeps its active status and only gets a closing time, so it is the closing time
    // that releases the unit.
    active.closed_at = "2026-05-12 12:00";
    booking.status = "cancelled";
    shell.rentals = {active};
    shell.bookings = {booking};
    testing::runTask(startInventoryTransfer(&shell, unit));
    EXPECT_TRUE(shell.errors.empty());
    // The unit's present point is not offered as a target, which leaves one of the two.
    EXPECT_EQ(shell.offered, (std::vector<std::vector<std::string>>{{"Парк"}}));
    EXPECT_EQ(shell.moves, (std::vector<std::string>{"Урал: Набережная → Парк (пополнение точки)"}));
    // A closed dialog moves nothing.
    shell.answer = false;
    testing::runTask(startInventoryTransfer(&shell, unit));
    // The same shell is used again, so the one entry is the move of the run before.
    EXPECT_EQ(shell.moves.size(), 1u);
}

}  // namespace
}  // namespace nurv
