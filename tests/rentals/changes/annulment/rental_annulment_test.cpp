// The annulment of a rental: the preview's check, the dialog state's one
// request (its validation and the identical retry), the receipt's check,
// the failure texts, the dialog driven through a 500 and a retry, and the
// flow over a recording shell, with the quiet register refund after it.

#include "rentals/changes/annulment/rental_annulment.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "rentals/changes/register/rental_point_lookup.h"
#include "rentals/changes/screens/annulment/rental_annulment_flow.h"
#include "sync/outbox/queued_before_direct.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <deque>

#include "change_dialog_shots.h"
#include "running_rental_fixture.h"
#include "support/async_test.h"

namespace nurv::testing {
namespace {

// Builds a complete preview that by default matches rental r-1 at revision 5 and has no blockers.
// The revision is a Json value so that a test can pass 5.0 as well as 5. The ids op-7 and pt-7
// travel on into the request, and the receipt is later compared with op-7.
Json annulmentPreview(const std::string& id = "r-1", Json revision = 5, Json blockers = Json::array()) {
    return Json::object({{"version", "rental_annulment.v1"},
                         {"record_id", id},
                         {"revision", std::move(revision)},
                         {"operation_id", "op-7"},
                         {"preview_token", "pt-7"},
                         {"total_amount", "1200.00"},
                         {"paid_amount", "1200.00"},
                         {"financial_reversals_count", 2},
                         {"partner_adjustments", Json::array({Json::object({{"partner_name", "Велотур"},
                                                                            {"before_amount", "300.00"},
                                                                            {"correction_amount", "-300.00"}})})},
                         {"drawer", Json::object({{"after_amount", "4800.00"}})},
                         {"blockers", std::move(blockers)}});
}

TEST(RentalAnnulmentTest, ThePreviewMustAnswerTheRentalAndRevision) {
    EXPECT_TRUE(rentalAnnulmentPreviewConfirms(annulmentPreview(), "r-1", 5));
    // The revision is compared as a number, so 5.0 in the answer confirms an expected 5.
    EXPECT_TRUE(rentalAnnulmentPreviewConfirms(annulmentPreview("r-1", 5.0), "r-1", 5));
    // A preview of revision 6 describes another state of the rental than the one the operator
    // chose, so its amounts cannot be confirmed.
    EXPECT_FALSE(rentalAnnulmentPreviewConfirms(annulmentPreview("r-1", 6), "r-1", 5));
    EXPECT_FALSE(rentalAnnulmentPreviewConfirms(annulmentPreview("r-2"), "r-1", 5));
    Json other = annulmentPreview();
    // An unknown version is refused even though the id and revision match, because the meaning of
    // its fields is not agreed.
    other["version"] = "rental_annulment.v2";
    EXPECT_FALSE(rentalAnnulmentPreviewConfirms(other, "r-1", 5));
}

TEST(RentalAnnulmentTest, TheRequestNeedsTheBoxTheWordAndForOtherAComment) {
    struct Case {
        const char* reason;
        bool box;
        const char* word;
        const char* comment;
        bool valid;
    };
    // The word is trimmed but its case matters: the padded capitals pass and the lower-case word
    // fails. The comment is measured after trimming and only "other" needs one: " пять " shrinks
    // to four letters and is refused, " шесть! " to six characters and is accepted. "test" and
    // "duplicate" pass with an empty comment.
    const std::vector<Case> cases = {
        {"test", true, " АННУЛИРОВАТЬ ", "", true},        {"test", false, "АННУЛИРОВАТЬ", "", false},
        {"test", true, "аннулировать", "", false},         {"other", true, "АННУЛИРОВАТЬ", " пять ", false},
        {"other", true, "АННУЛИРОВАТЬ", " шесть! ", true}, {"duplicate", true, "АННУЛИРОВАТЬ", "", true},
    };
    for (const Case& c : cases) {
        RentalAnnulmentDialogState state;
        state.reasonCode = c.reason;
        state.accountingCorrectionConfirmed = c.box;
        state.word = c.word;
        state.comment = c.comment;
        const std::optional<Json> request = prepareRentalAnnulmentRequest(state, annulmentPreview());
        EXPECT_EQ(request.has_value(), c.valid) << c.reason << c.word << c.comment;
        if (!c.valid) {
            // One text covers every kind of missing input; it does not tell which of them failed.
            EXPECT_EQ(state.error.value_or(""), "Укажи причину, подтверди исправление учёта и введи АННУЛИРОВАТЬ.");
        }
    }
    // No reason is set here, so the request below also shows that the state's opening reason is a
    // valid choice.
    RentalAnnulmentDialogState state;
    state.accountingCorrectionConfirmed = true;
    state.word = "АННУЛИРОВАТЬ";
    state.comment = "  заметка ";
    const Json request = *prepareRentalAnnulmentRequest(state, annulmentPreview());
    std::vector<std::string> keys;
    for (const auto& item : request.items()) keys.push_back(item.key());
    // The keys are compared in order as well as by name, so the request keeps the order in which
    // its fields were added. That matters for the retry, whose body is compared as text further
    // down.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"rental_id", "expected_revision", "operation_id", "preview_token",
                                        "reason_code", "comment", "confirmation", "accounting_correction_confirmed"}));
    EXPECT_EQ(request["comment"], "заметка");
    // Kept: later changes of the inputs do not reach the request.
    state.reasonCode = "other";
    state.word = "";
    // With the word emptied and "other" lacking a long enough comment, a fresh validation would
    // not pass as before. The state returns the request it stored the first time, so a retry
    // carries the same operation id.
    EXPECT_EQ(*prepareRentalAnnulmentRequest(state, annulmentPreview()), request);
    EXPECT_FALSE(rentalAnnulmentInputsEnabled(state));
    // The caption depends on the stored request, not on an error: once a request exists, pressing
    // again is a repeat of it.
    EXPECT_EQ(rentalAnnulmentSubmitCaption(state), "Повторить подтверждение");
}

TEST(RentalAnnulmentTest, TheReceiptAndTheFailureTexts) {
    // Holds just the two fields the receipt is matched against: operation_id by the same name,
    // rental_id against the receipt's record_id.
    const Json request = Json::object({{"rental_id", "r-1"}, {"operation_id", "op-7"}});
    EXPECT_TRUE(isValidRentalAnnulmentReceipt(
        Json::object({{"status", "annulled"}, {"operation_id", "op-7"}, {"record_id", "r-1"}}), request));
    // A receipt for op-8 belongs to another operation, so it proves nothing about op-7 even though
    // the rental and status fit.
    EXPECT_FALSE(isValidRentalAnnulmentReceipt(
        Json::object({{"status", "annulled"}, {"operation_id", "op-8"}, {"record_id", "r-1"}}), request));
    // The ids match, but anything short of "annulled" is not a confirmation.
    EXPECT_FALSE(isValidRentalAnnulmentReceipt(
        Json::object({{"status", "pending"}, {"operation_id", "op-7"}, {"record_id", "r-1"}}), request));
    const std::string retry =
        "Подтверждение не получено. Повторная проверка использует тот же номер операции и не создаёт вторую "
        "корректировку.";
    // A 409 with a readable message is a definite refusal, so the server's own words are shown
    // instead of the retry text.
    EXPECT_EQ(rentalAnnulmentFailureText(
                  std::make_exception_ptr(ApiHttpError(409, R"({"detail":{"message":"Смена уже закрыта"}})"))),
              "Смена уже закрыта");
    // After a 500 it is unknown whether the annulment was carried out, and the body holds no
    // message to show. The text therefore points to repeating the same operation.
    EXPECT_EQ(rentalAnnulmentFailureText(std::make_exception_ptr(ApiHttpError(500, "oops"))), retry);
    // An invalid receipt leaves the outcome just as open as a 500, so it gets the same text.
    EXPECT_EQ(rentalAnnulmentFailureText(std::make_exception_ptr(StateError("Invalid annulment receipt"))), retry);
    // Refused before sending while the desk's queue is undelivered: told as it is.
    EXPECT_EQ(
        rentalAnnulmentFailureText(std::make_exception_ptr(QueuedOperationsUndelivered(DirectRequestKind::record))),
        kQueuedRecordsBeforeDirectText);
    RentalAnnulmentDialogState state;
    // One blocker is enough to disable the button, even an object without a message: its presence
    // counts, not its content.
    EXPECT_FALSE(rentalAnnulmentSubmitEnabled(state, annulmentPreview("r-1", 5, Json::array({Json::object()}))));
    // The state is still blank here, yet the button is enabled. The box and the word are checked
    // when it is pressed, which is how the error text can appear.
    EXPECT_TRUE(rentalAnnulmentSubmitEnabled(state, annulmentPreview()));
}

// Fills the inputs and presses the filled button.
void fillAndSubmit(RentalAnnulmentDialog& dialog) {
    // The widgets are found by object name, so renaming one in the dialog gives a null pointer
    // here. The reason is left at its opening value, which needs no comment.
    dialog.findChild<QCheckBox*>(QStringLiteral("rental-annulment-confirmed"))->setChecked(true);
    dialog.findChild<QLineEdit*>(QStringLiteral("rental-annulment-word"))->setText(QStringLiteral("АННУЛИРОВАТЬ"));
    dialog.findChild<QPushButton*>(QStringLiteral("rental-annulment-submit"))->click();
}

// Stands in for the server. The shared pointers and the request are taken by value, so the
// coroutine's frame owns them and they stay valid however long the dialog keeps the task.
QCoro::Task<Json> scriptedExecute(std::shared_ptr<std::vector<Json>> sent, std::shared_ptr<int> failures,
                                  Json request) {
    // Recorded before the failure is decided, so failed attempts are counted and their bodies can
    // be compared with the retry.
    sent->push_back(request);
    if (*failures > 0) {
        // Each failure uses up one of the scripted ones: with a count of 1 the first call throws
        // and the second answers.
        --*failures;
        throw ApiHttpError(500, "{}");
    }
    // The operation id is copied from the request, so the receipt passes the dialog's check. The
    // record id is fixed and fits previews of r-1.
    co_return Json::object({{"status", "annulled"}, {"operation_id", request["operation_id"]}, {"record_id", "r-1"}});
}

TEST(RentalAnnulmentDialogTest, AFailedExecutionLocksTheInputsAndTheRetrySendsTheSameBody) {
    auto sent = std::make_shared<std::vector<Json>>();
    // One failure, then success: the first press ends in the retry state and the second closes the
    // dialog.
    auto failures = std::make_shared<int>(1);
    RentalAnnulmentDialog dialog(QStringLiteral("Иван · Stels"), annulmentPreview(),
                                 [sent, failures](Json request) { return scriptedExecute(sent, failures, request); });
    fillAndSubmit(dialog);
    // Pending events must be processed before looking at the dialog, since the outcome of the
    // execution reaches it asynchronously.
    spinPending();
    ASSERT_EQ(sent->size(), 1U);
    auto* submit = dialog.findChild<QPushButton*>(QStringLiteral("rental-annulment-submit"));
    EXPECT_EQ(submit->text(), QStringLiteral("Повторить подтверждение"));
    // The button has to stay usable while the inputs are locked, otherwise the operator could not
    // find out what became of the operation.
    EXPECT_TRUE(submit->isEnabled());
    EXPECT_FALSE(dialog.findChild<QLineEdit*>(QStringLiteral("rental-annulment-word"))->isEnabled());
    EXPECT_FALSE(dialog.findChild<QComboBox*>(QStringLiteral("rental-annulment-reason"))->isEnabled());
    auto* error = dialog.findChild<QLabel*>(QStringLiteral("rental-annulment-error"));
    EXPECT_TRUE(error->text().startsWith(QStringLiteral("Подтверждение не получено.")));
    submit->click();
    spinPending();
    ASSERT_EQ(sent->size(), 2U);
    // Comparing the dumps covers every field and their order, including the operation id that
    // keeps the server from annulling twice.
    EXPECT_EQ((*sent)[0].dump(), (*sent)[1].dump());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Asserted before the dereference below; the receipt is empty until a valid answer has
    // arrived.
    ASSERT_TRUE(dialog.receipt().has_value());
    EXPECT_EQ((*dialog.receipt())["status"], "annulled");
}

TEST(RentalAnnulmentDialogTest, BlockersKeepTheButtonDisabled) {
    RentalAnnulmentDialog dialog(QStringLiteral("Иван · Stels"),
                                 annulmentPreview("r-1", 5, Json::array({Json::object({{"message", "Есть выплата"}})})),
                                 [](Json) -> QCoro::Task<Json> { co_return Json::object(); });
    EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("rental-annulment-submit"))->isEnabled());
    bool shown = false;
    // Looks through all labels because the blocker's label is found by its text, not by a name.
    // The test does not fix where in the dialog it stands.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        shown = shown || label->text() == QStringLiteral("Есть выплата");
    EXPECT_TRUE(shown);
}

TEST(RentalAnnulmentDialogTest, Screenshots) {
    shootChangeDialog(QStringLiteral("rental_annulment_dialog_blockers"), [](QWidget* window) {
        return std::make_unique<RentalAnnulmentDialog>(
            QStringLiteral("Иван Петров · Stels Navigator 500"),
            annulmentPreview("r-1", 5, Json::array({Json::object({{"message", "Выплата партнёру уже проведена"}})})),
            [](Json) -> QCoro::Task<Json> { co_return Json::object(); }, window);
    });
    shootChangeDialog(QStringLiteral("rental_annulment_dialog_retry"), [](QWidget* window) {
        // Created inside the factory because it runs once per theme. A counter shared by both runs
        // would be used up by the light one, and the dark dialog would succeed instead of showing
        // the retry.
        auto sent = std::make_shared<std::vector<Json>>();
        auto failures = std::make_shared<int>(1);
        auto dialog = std::make_unique<RentalAnnulmentDialog>(
            QStringLiteral("Иван Петров · Stels Navigator 500"), annulmentPreview(),
            [sent, failures](Json request) { return scriptedExecute(sent, failures, request); }, window);
        fillAndSubmit(*dialog);
        // The failure has to arrive before the dialog is returned, otherwise the picture could
        // show it still waiting.
        spinPending();
        return std::unique_ptr<QDialog>(std::move(dialog));
    });
}

// A shell without windows or network. Tests fill in the login, the answers and the failures
// beforehand, run the flow, and then read what it posted, reported and refunded.
class RecordingAnnulmentShell final : public RentalAnnulmentShell {
public:
    // Keeps a reference, so the cache must outlive the shell; here it belongs to the fixture's
    // store.
    explicit RecordingAnnulmentShell(EntityCacheStore& cache) : cache_(cache) {}
    std::optional<LoginRecord> login;
    bool next = true;
    // Answers are taken from the front, one per request. A request beyond the last one throws, so
    // an unexpected call shows up as an error.
    std::deque<Json> answers;
    // What the annulment dialog will return; an empty value stands for a dialog closed without a
    // confirmed annulment.
    std::optional<Json> receipt;
    bool refreshFails = false;
    std::vector<std::string> paths;
    std::vector<Json> bodies;
    // Filled in two ways: an exception caught by the busy action is stored as "title: message", an
    // error shown directly as its title alone.
    std::vector<std::string> errors;
    std::vector<std::string> statuses;
    std::vector<std::string> debugLog;
    int dialogs = 0;
    // The register refunds asked for: rental id, the point's external id
    // ("<none>" without a point) and the quiet flag.
    std::vector<std::string> refunds;
    std::vector<RentalPoint> points;
    bool refundFails = false;
    RentalRegisterHooks hooks;

    // The pointer leads into this shell's own login, so it holds only as long as the shell lives
    // and the login is not replaced.
    const LoginRecord* loginRecord() override { return login ? &*login : nullptr; }
    bool usesNextBackend() override { return next; }
    bool isOffline() override { return false; }
    EntityCacheStore& deletionEntityCache() override { return cache_; }
    QCoro::Task<std::string> accessToken() override { co_return "t"; }
    QCoro::Task<Json> postApiJson(std::string path, Json body, std::string, std::chrono::seconds) override {
        // Path and body are stored before the answer is looked up, so a request that fails is
        // still on record.
        paths.push_back(path);
        bodies.push_back(body);
        if (answers.empty()) throw StateError("no answer");
        Json answer = answers.front();
        answers.pop_front();
        co_return answer;
    }
    // Catches what the action throws, so a refusal ends the flow normally and can be read from the
    // errors. The joined text is what the refusal cases compare.
    QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action, std::string title) override {
        try {
            co_await action();
        } catch (const std::exception& error) {
            errors.push_back(title + ": " + error.what());
        }
    }
    QCoro::Task<void> showOperationError(std::string title, std::exception_ptr) override {
        errors.push_back(title);
        co_return;
    }
    QCoro::Task<std::optional<std::string>> showOperationalDeletionDialog(std::string,
                                                                          OperationalDeletionPreview) override {
        co_return std::nullopt;
    }
    void bumpWorkspaceRefreshGeneration() override {}
    QCoro::Task<void> syncThenRefreshCashDrawer() override { co_return; }
    QCoro::Task<void> reloadWorkspaceData() override {
        // Fails at the point where the annulment has already been confirmed, which lets a test
        // tell a failed refresh from a failed annulment.
        if (refreshFails) throw StateError("нет связи");
        co_return;
    }
    void postStatus(std::string text) override { statuses.push_back(std::move(text)); }
    void appendDebugLog(const std::string& line) override { debugLog.push_back(line); }
    bool annulmentViewShown() override { return true; }
    // Returns the prepared receipt without calling the execute function it is given. The execution
    // request is therefore never posted in these flow tests; the dialog tests cover that part.
    QCoro::Task<std::optional<Json>> askRentalAnnulment(std::string, Json, RentalAnnulmentExecute) override {
        ++dialogs;
        co_return receipt;
    }
    std::vector<RentalPoint> annulmentPoints() override { return points; }
    const RentalRegisterHooks& annulmentRegister() override { return hooks; }
    // Hands in a refund operation that records its call.
    void offerRegisterRefund() {
        // The lambda is not a coroutine itself: it passes this and its arguments on as parameters.
        // Captures of a coroutine lambda live in the lambda object, which may be gone when the
        // coroutine resumes.
        hooks.refundRentalThroughKassa = [this](std::string rentalId, std::optional<RentalPoint> point, bool quiet) {
            return recordRefund(this, std::move(rentalId), std::move(point), quiet);
        };
    }

private:
    // Static with the shell as an explicit parameter, so everything the coroutine uses is held in
    // its own frame.
    static QCoro::Task<void> recordRefund(RecordingAnnulmentShell* shell, std::string rentalId,
                                          std::optional<RentalPoint> point, bool quiet) {
        // Recorded before the failure below, so a refused refund still counts as asked for.
        shell->refunds.push_back(rentalId + "|" + (point ? point->external_id.value_or("") : "<none>") + "|" +
                                 (quiet ? "quiet" : "loud"));
        if (shell->refundFails) throw StateError("Касса не отвечает");
        co_return;
    }

    EntityCacheStore& cache_;
};

class RentalAnnulmentFlowTest : public RunningRentalTest {
protected:
    // Makes one row per entry, with ids 1, 2 and so on. Repeating a group gives several items of
    // one rental; different groups give a selection across rentals.
    std::vector<RentalRecord> rows(std::vector<std::string> groups) {
        std::vector<RentalRecord> out;
        std::int64_t id = 0;
        for (const std::string& group : groups) {
            RentalRecord row;
            row.id = ++id;
            row.group_id = group;
            row.client_name = "Иван";
            row.inventory_name = "Stels";
            out.push_back(row);
        }
        return out;
    }
};

TEST_F(RentalAnnulmentFlowTest, ASuperAdministratorAnnulsAfterTheConfirmedPreview) {
    RecordingAnnulmentShell shell(store->entityCache());
    shell.login = admin;
    // The preview repeats revision 5, which the flow also sends as expected_revision although the
    // rows built above set no revision.
    shell.answers = {annulmentPreview(kSeedRental, 5)};
    shell.receipt = Json::object({{"status", "annulled"}});
    ProtectedActionAppliedMarker marker;
    // Two rows of one group count as a single rental, so the selection is accepted.
    runTask(annulSelectedRental(&shell, rows({kSeedRental, kSeedRental}), &marker));
    // The streamed front() is evaluated only when the assertion fails, so it is not called on an
    // empty list.
    ASSERT_TRUE(shell.errors.empty()) << shell.errors.front();
    // The preview is the flow's one request of its own; the annulment itself is sent from within
    // the dialog.
    EXPECT_EQ(shell.paths, (std::vector<std::string>{"/api/operational-deletions/rental-annulment/preview"}));
    EXPECT_EQ(shell.bodies[0], Json::object({{"rental_id", kSeedRental}, {"expected_revision", 5}}));
    EXPECT_EQ(shell.statuses, (std::vector<std::string>{"Прокат аннулирован. Договор и история сохранены."}));
    EXPECT_TRUE(marker.applied());

    RecordingAnnulmentShell failing(store->entityCache());
    failing.login = admin;
    failing.answers = {annulmentPreview(kSeedRental, 5)};
    // An empty object is enough here: the flow goes by the presence of a receipt and leaves its
    // checking to the dialog.
    failing.receipt = Json::object();
    failing.refreshFails = true;
    // The marker is optional, and a null one is accepted.
    runTask(annulSelectedRental(&failing, rows({kSeedRental}), nullptr));
    // The failed refresh is not reported as an error, because that would suggest the annulment had
    // not happened. A different status tells that the screen is behind.
    EXPECT_EQ(failing.statuses,
              (std::vector<std::string>{"Аннулирование сохранено на сервере; экран обновится после синхронизации."}));
}

TEST_F(RentalAnnulmentFlowTest, RefusalsAndTheEntriesThatDoNothing) {
    struct Case {
        const char* name;
        std::string role;
        bool next;
        Json preview;
        std::vector<std::string> groups;
        std::vector<std::string> errors;
    };
    // The first two entries are refused with a text: a preview of revision 6 where 5 was expected,
    // and rows of two rentals. The last two end silently, because the role or the backend does not
    // offer the action at all.
    const std::vector<Case> cases = {
        {"another revision",
         "super_admin",
         true,
         annulmentPreview(kSeedRental, 6),
         {kSeedRental},
         {"Аннулирование не выполнено: Сервер не подтвердил предварительный просмотр аннулирования."}},
        {"two rentals",
         "super_admin",
         true,
         annulmentPreview(kSeedRental, 5),
         {kSeedRental, "other"},
         {"Аннулирование не выполнено: Выбери один прокат целиком."}},
        {"administrator", "admin", true, annulmentPreview(kSeedRental, 5), {kSeedRental}, {}},
        {"legacy", "super_admin", false, annulmentPreview(kSeedRental, 5), {kSeedRental}, {}},
    };
    for (const Case& c : cases) {
        RecordingAnnulmentShell shell(store->entityCache());
        shell.login = admin;
        shell.login->role = c.role;
        shell.next = c.next;
        shell.answers = {c.preview};
        // The refund is on offer in every case, so an empty list below means that the flow did not
        // ask for it.
        shell.offerRegisterRefund();
        runTask(annulSelectedRental(&shell, rows(c.groups), nullptr));
        EXPECT_EQ(shell.errors, c.errors) << c.name;
        // Every refusal comes before the dialog, so the operator never confirms an annulment that
        // cannot be sent.
        EXPECT_EQ(shell.dialogs, 0) << c.name;
        EXPECT_TRUE(shell.statuses.empty()) << c.name;
        EXPECT_TRUE(shell.refunds.empty()) << c.name;
    }
}

TEST_F(RentalAnnulmentFlowTest, TheRegisterRefundFollowsOnlyAnAnnulmentTheServerConfirmed) {
    RentalPoint other{1, "Набережная", "b0b0b0b0-0000-4000-8000-000000000009"};
    // The id differs from the seeded one by a leading space and by upper case, so a plain
    // comparison would miss it.
    RentalPoint seeded{2, "Парк", std::string(" ") + toUpperText(kSeedPoint)};
    struct Case {
        const char* name;
        std::optional<Json> receipt;
        bool refreshFails;
        std::vector<RentalPoint> points;
        std::vector<std::string> refunds;
        std::string status;
    };
    // Uses the point's id exactly as stored, space and capitals included: normalising serves the
    // search, and the hook receives the point unchanged.
    const std::string found = std::string(kSeedRental) + "|" + *seeded.external_id + "|quiet";
    const std::vector<Case> cases = {
        // The point of the cached payload, its id matched trimmed and in
        // any case.
        {"annulled",
         Json::object({{"status", "annulled"}}),
         false,
         {other, seeded},
         {found},
         "Прокат аннулирован. Договор и история сохранены."},
        {"the refresh failed",
         Json::object({{"status", "annulled"}}),
         true,
         {seeded},
         {found},
         "Аннулирование сохранено на сервере; экран обновится после синхронизации."},
        // The register decides quietly what to do without a point.
        {"the point is unknown",
         Json::object({{"status", "annulled"}}),
         false,
         {other},
         {std::string(kSeedRental) + "|<none>|quiet"},
         "Прокат аннулирован. Договор и история сохранены."},
        {"the dialog was closed", std::nullopt, false, {seeded}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingAnnulmentShell shell(store->entityCache());
        shell.login = admin;
        shell.answers = {annulmentPreview(kSeedRental, 5)};
        shell.receipt = c.receipt;
        shell.refreshFails = c.refreshFails;
        shell.points = c.points;
        shell.offerRegisterRefund();
        ProtectedActionAppliedMarker marker;
        runTask(annulSelectedRental(&shell, rows({kSeedRental}), &marker));
        EXPECT_TRUE(shell.errors.empty());
        EXPECT_EQ(shell.refunds, c.refunds);
        // An empty text in the table means that no status at all is posted, not a blank one.
        EXPECT_EQ(shell.statuses, c.status.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.status});
        // The marker follows the receipt: it is set even when the refresh fails, and stays unset
        // when the dialog was closed.
        EXPECT_EQ(marker.applied(), c.receipt.has_value());
        EXPECT_TRUE(shell.debugLog.empty());
    }
}

TEST_F(RentalAnnulmentFlowTest, AFailingRegisterRefundIsOnlyLoggedAndTheAnnulmentStands) {
    RecordingAnnulmentShell shell(store->entityCache());
    shell.login = admin;
    shell.answers = {annulmentPreview(kSeedRental, 5)};
    shell.receipt = Json::object({{"status", "annulled"}});
    shell.points = {RentalPoint{2, "Парк", kSeedPoint}};
    shell.offerRegisterRefund();
    // Set after the hook is offered; the hook reads the flag when it is called, so this order
    // works.
    shell.refundFails = true;
    ProtectedActionAppliedMarker marker;
    runTask(annulSelectedRental(&shell, rows({kSeedRental}), &marker));
    EXPECT_TRUE(shell.errors.empty()) << shell.errors.front();
    // The refund is tried once and not repeated after its failure.
    EXPECT_EQ(shell.refunds.size(), 1u);
    EXPECT_EQ(shell.statuses, (std::vector<std::string>{"Прокат аннулирован. Договор и история сохранены."}));
    // The failure goes to the debug log with its own message, while the errors stay empty and the
    // usual success status is posted.
    EXPECT_EQ(shell.debugLog, (std::vector<std::string>{"kassa refund after annulment: Касса не отвечает"}));
    EXPECT_TRUE(marker.applied());

    // Without the register's refund operation nothing more happens.
    RecordingAnnulmentShell bare(store->entityCache());
    bare.login = admin;
    bare.answers = {annulmentPreview(kSeedRental, 5)};
    bare.receipt = Json::object({{"status", "annulled"}});
    // The hooks are left as constructed, so the flow has to check that the operation is present
    // before calling it.
    runTask(annulSelectedRental(&bare, rows({kSeedRental}), nullptr));
    EXPECT_EQ(bare.statuses, (std::vector<std::string>{"Прокат аннулирован. Договор и история сохранены."}));
    EXPECT_TRUE(bare.debugLog.empty());
}

TEST(RentalPointLookupTest, FindsThePointByItsExternalIdTrimmedInAnyCase) {
    // Points 2 and 3 both match "ab-1" once trimmed and lower-cased, which tests that the first in
    // the list wins. Point 1 has no external id and must be passed over.
    const std::vector<RentalPoint> points = {
        {1, "Без id", std::nullopt}, {2, "Парк", " AB-1 "}, {3, "Второй парк", "ab-1"}, {4, "Набережная", "cd-2"}};
    struct Case {
        const char* text;
        std::int64_t id;  // 0: none
    };
    // Blank text finds nothing; in particular it must not match the point without an id.
    const std::vector<Case> cases = {{"ab-1", 2}, {"  Ab-1", 2}, {"CD-2", 4}, {"", 0}, {"   ", 0}, {"ef-3", 0}};
    for (const Case& c : cases) {
        const std::optional<RentalPoint> point = findRentalPointByExternalId(points, c.text);
        EXPECT_EQ(point ? point->id : 0, c.id) << c.text;
    }
}

}  // namespace
}  // namespace nurv::testing
