/*
 * Checks the steps around the repair editor: who may open it and in which mode, what the local
 * store says about its payments, and what happens after a save. Two fake shells stand in for the
 * window and record the calls they get, so the tests can compare which steps ran and, for a save,
 * in what order. The store tests seed cached rows and read them back through the real functions.
 * Loading a payment composition goes in three steps, begin, read and apply, tied together by a
 * generation number that lets a late result be dropped.
 */
#include "core/base/errors.h"
#include "repair_fixture.h"
#include "repairs/operations/editor/repair_editor_entry.h"
#include "repairs/operations/editor/repair_payment_composition.h"
#include "repairs/operations/editor/repair_save_completion.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

// Records what the entry asked; the shift check and the form answer as set.
class FakeRepairEntryShell : public RepairEditorEntryShell {
public:
    const LoginRecord* loginRecord() override { return login; }
    // Holding and releasing move one counter, so a value of 0 after the call proves that they were
    // balanced.
    void holdProtectedEditor() override { ++held; }
    void releaseProtectedEditor() override { --held; }
    void showOperationError(const std::string& title, const std::string& message) override {
        errors.push_back(title + ": " + message);
    }
    std::optional<RentalPoint> currentScopedPoint() override { return point; }
    QCoro::Task<bool> requireOpenShiftForAction(std::optional<RentalPoint> at, std::string action) override {
        // The point's name is added just when a point was passed, so the recorded text shows both
        // the action and where it was asked.
        shiftAsked.push_back(action + (at ? " @" + at->name : std::string()));
        co_return shiftOpen;
    }
    QCoro::Task<void> openRepairEditorForm(std::optional<RepairRecord> repair) override {
        // The counter is back at 0 once the entry returns, so its value has to be copied while the
        // form is open.
        heldWhileOpen = held;
        // Recorded before the possible failure: a form that throws still counts as opened. A new
        // repair is noted as 0.
        opened.push_back(repair ? repair->id : 0);
        if (formFails) throw StateError("Форма не открылась");
        // This statement is what makes the function a coroutine. Without it the body would run as
        // an ordinary function that returns no task, and the exception above would escape at the
        // call instead of when the task is awaited.
        co_return;
    }

    const LoginRecord* login = nullptr;
    RentalPoint point{1, "Центр", std::nullopt};
    bool shiftOpen = true;
    bool formFails = false;
    int held = 0;
    int heldWhileOpen = 0;
    std::vector<std::string> errors;
    std::vector<std::string> shiftAsked;
    std::vector<std::int64_t> opened;
};

TEST(RepairEditorEntry, RightShiftAndTheProtectedEditor) {
    LoginRecord creator;
    creator.role = "manager";
    creator.permissions = R"({"__complete":true,"repair":{"access":true,"create":true,"edit":true}})";
    // Differs from the creator just in the rights, so a different outcome cannot come from the
    // role.
    LoginRecord viewer = creator;
    viewer.permissions = R"({"__complete":true,"repair":{"access":true}})";
    RepairRecord existing;
    existing.id = 12;
    struct Row {
        const char* name;
        const LoginRecord* login;
        std::optional<RepairRecord> repair;
        bool shiftOpen;
        bool formFails;
        bool opened;
        std::size_t errors;
        std::size_t shiftAsked;
    };
    // The right is checked before the shift: without it one error is shown and the shift is not
    // asked about. A closed shift stops the entry with no error recorded, and the form is not
    // opened. For an existing repair the shift is not asked about, even though the row has it
    // closed.
    const Row rows[] = {
        {"new repair", &creator, std::nullopt, true, false, true, 0, 1},
        {"no create right", &viewer, std::nullopt, true, false, false, 1, 0},
        {"no open shift", &creator, std::nullopt, false, false, false, 0, 1},
        // An existing repair needs neither: the form decides what may change.
        {"existing repair", &viewer, existing, false, false, true, 0, 0},
        {"form fails", &creator, existing, true, true, true, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeRepairEntryShell shell;
        shell.login = row.login;
        shell.shiftOpen = row.shiftOpen;
        shell.formFails = row.formFails;
        bool answer = false;
        std::string failure;
        // A failure of the form is passed on to the caller and not turned into an error message by
        // the entry, so the row expects both the exception and zero recorded errors.
        try {
            answer = runTask(openRepairEditor(&shell, row.repair));
        } catch (const StateError& error) {
            failure = error.what();
        }
        EXPECT_EQ(!shell.opened.empty(), row.opened);
        // The answer starts as false and is assigned when the call returns, so a thrown failure
        // leaves it false.
        EXPECT_EQ(answer, row.opened && !row.formFails);
        EXPECT_EQ(failure, row.formFails ? "Форма не открылась" : "");
        EXPECT_EQ(shell.errors.size(), row.errors);
        EXPECT_EQ(shell.shiftAsked.size(), row.shiftAsked);
        // Checked for every row, including the one where the form throws. A hold left behind would
        // keep the counter at 1.
        EXPECT_EQ(shell.held, 0);
        if (row.opened) {
            EXPECT_EQ(shell.heldWhileOpen, 1);
        }
    }
    FakeRepairEntryShell shell;
    shell.login = &viewer;
    runTask(openRepairEditor(&shell, std::nullopt));
    ASSERT_EQ(shell.errors.size(), 1U);
    EXPECT_EQ(shell.errors[0], "Ремонт не создан: У пользователя нет права «Создание» в разделе «Ремонт».");
    shell.login = &creator;
    runTask(openRepairEditor(&shell, std::nullopt));
    // The scoped point of the shell must reach the shift check; without it the text would end
    // after the action.
    EXPECT_EQ(shell.shiftAsked.back(), "начать ремонт @Центр");
}

TEST(RepairEditorEntry, FlagsAndTitles) {
    LoginRecord super;
    super.role = "super_admin";
    LoginRecord editor;
    editor.role = "manager";
    editor.permissions = R"({"__complete":true,"repair":{"access":true,"edit":true}})";
    LoginRecord reader = editor;
    reader.permissions = R"({"__complete":true,"repair":{"access":true}})";
    const auto repairOf = [](const char* status, const char* paymentStatus) {
        RepairRecord repair;
        repair.status = status;
        repair.payment_status = paymentStatus;
        return repair;
    };
    const RepairRecord open = repairOf("in_progress", "unpaid");
    // Upper case and spaces around the payment status must not hide that the repair is paid.
    const RepairRecord openPaid = repairOf("in_progress", " Paid ");
    const RepairRecord issued = repairOf("issued", "paid");
    const RepairRecord cancelled = repairOf("Cancelled", "unpaid");
    struct Row {
        const RepairRecord* repair;
        const LoginRecord* login;
        BackendKind backend;
        bool heldPrepayment;
        bool correction, closedCorrection, viewOnly, moneyLock;
        const char* title;
    };
    // Correction needs both the super administrator and the next backend; with the legacy one the
    // same issued repair is just viewed. An open repair can be in correction mode without being a
    // closed correction. A cancelled repair stays view-only even for the super administrator. The
    // title follows the mode and not the status alone, which is why an open repair without the
    // edit right gets the closed card's title.
    const Row rows[] = {
        {nullptr, &editor, BackendKind::next, false, false, false, false, false, "Новый ремонт"},
        {&open, &editor, BackendKind::next, false, false, false, false, false, "Редактирование ремонта"},
        {&open, &reader, BackendKind::next, false, false, false, true, false, "Карточка закрытого ремонта"},
        {&openPaid, &editor, BackendKind::next, false, false, false, false, true, "Редактирование ремонта"},
        // The whole paid amount is the prepayment it holds: nothing is locked.
        {&openPaid, &editor, BackendKind::next, true, false, false, false, false, "Редактирование ремонта"},
        {&issued, &editor, BackendKind::next, false, false, false, true, true, "Карточка закрытого ремонта"},
        {&issued, &super, BackendKind::next, false, true, true, false, false, "Корректировка закрытого ремонта"},
        {&issued, &super, BackendKind::legacy, false, false, false, true, true, "Карточка закрытого ремонта"},
        {&open, &super, BackendKind::next, false, true, false, false, false, "Редактирование ремонта"},
        {&cancelled, &super, BackendKind::next, false, false, false, true, true, "Карточка отменённого ремонта"},
    };
    for (const Row& row : rows) {
        const RepairEditorEntryFlags flags =
            repairEditorEntryFlags(row.repair, row.backend, row.login, row.heldPrepayment);
        SCOPED_TRACE(std::string(row.repair ? row.repair->status : "new") + " " + row.login->role);
        EXPECT_EQ(flags.correctionMode, row.correction);
        EXPECT_EQ(flags.closedCorrection, row.closedCorrection);
        EXPECT_EQ(flags.viewOnly, row.viewOnly);
        EXPECT_EQ(flags.moneyLock, row.moneyLock);
        EXPECT_EQ(flags.title, row.title);
    }
}

// Adds short helpers over the seeded database. Log lines are collected in a member, so a test can
// also assert that nothing was logged.
class RepairEditorStoreTest : public RepairDatabaseTest {
protected:
    // Writes a ledger row tied to the shared repair id. The sign is the caller's part: an expense
    // is passed as a negative amount.
    void prepayment(const char* id, const char* type, double amount) {
        seedRow(
            "cash_operations", id,
            Json::object(
                {{"entity_type", "repair_prepayment"}, {"entity_id", kRepairId}, {"type", type}, {"amount", amount}}));
    }
    // The id is padded with spaces on purpose of the lookup: it has to be trimmed before it can
    // match the seeded rows.
    RepairRecord openRepair(double paid) const {
        RepairRecord repair;
        repair.status = "in_progress";
        repair.local_repair_id = std::string(" ") + kRepairId + " ";
        repair.paid_amount = Money::fromRoubles(paid);
        return repair;
    }
    bool held(const RepairRecord& repair, BackendKind backend = BackendKind::next) {
        return isPaidAmountHeldPrepayment(*store, backend, repair,
                                          [this](const std::string& line) { log.push_back(line); });
    }
    // Keeps two answers apart that are easily confused: "none" is a missing composition, while an
    // empty text is a known composition without lines. Amounts are in kopecks, so 1500 roubles by
    // card reads "card=150000;".
    static std::string textOf(const std::optional<std::vector<PaymentMethodAmount>>& lines) {
        if (!lines) return "none";
        std::string text;
        for (const PaymentMethodAmount& line : *lines) {
            text += line.payment_method + "=" + std::to_string(line.amount.kopecks()) + ";";
        }
        return text;
    }
    std::vector<std::string> log;
};

// The ledger holds 1000 - 200 = 800, and a paid amount of 800 is therefore fully covered by the
// prepayment. The records that follow start from that matching case and break one condition each.
TEST_F(RepairEditorStoreTest, HeldPrepaymentOfThePaidAmount) {
    prepayment("4d000000-0000-4000-8000-000000000001", "income", 1000);
    prepayment("4d000000-0000-4000-8000-000000000002", "expense", -200);
    RepairRecord reopened = openRepair(800);
    reopened.reopen_count = 1;
    RepairRecord warranty = openRepair(800);
    warranty.warranty_source_repair_id = "5d000000-0000-4000-8000-000000000001";
    RepairRecord closed = openRepair(800);
    closed.closed_at = "2026-01-02T10:00:00Z";
    RepairRecord issued = openRepair(800);
    issued.status = "issued";
    RepairRecord withoutId = openRepair(800);
    withoutId.local_repair_id = "  ";
    // The amounts near the edge fix the tolerance: 800.003 still matches, 800.01 does not, and
    // 0.004 counts as nothing paid. The other refused rows have the right amount, so it is the
    // backend, the repair's state or its id that decides.
    const std::tuple<const char*, RepairRecord, BackendKind, bool> rows[] = {
        {"held", openRepair(800), BackendKind::next, true},
        {"within 0.004", openRepair(800.003), BackendKind::next, true},
        {"a kopeck more", openRepair(800.01), BackendKind::next, false},
        {"nothing paid", openRepair(0.004), BackendKind::next, false},
        {"legacy", openRepair(800), BackendKind::legacy, false},
        {"reopened", reopened, BackendKind::next, false},
        {"warranty", warranty, BackendKind::next, false},
        {"closing time", closed, BackendKind::next, false},
        {"issued", issued, BackendKind::next, false},
        {"no server id", withoutId, BackendKind::next, false},
    };
    for (const auto& [name, repair, backend, expected] : rows) EXPECT_EQ(held(repair, backend), expected) << name;
    // A plain "not held" is an ordinary answer and leaves no log line.
    EXPECT_TRUE(log.empty());
    // A ledger row that cannot be read: logged, and not held.
    db().execute("UPDATE next_entity_cache SET payload_json = '[1]' WHERE entity_id = ?",
                 {std::string("4d000000-0000-4000-8000-000000000002")});
    // The same repair was held in the first row above. The payload is now valid JSON but an array
    // and not an object, so the sum can't be trusted and the answer falls back to not held.
    EXPECT_FALSE(held(openRepair(800)));
    ASSERT_EQ(log.size(), 1U);
    EXPECT_EQ(log[0], "repair_save:prepayment_held error=Invalid entity payload");
}

TEST_F(RepairEditorStoreTest, CompositionLoadsApplyOnlyWhenCurrent) {
    seedRow("repairs", kRepairId,
            Json::object({{"id", kRepairId}, {"paid_amount", "1500"}, {"payment_method", "Карта"}}), 4);
    RepairRecord repair = openRepair(100);
    repair.payment_type = "cash";
    RepairPaymentCompositionState state;
    // Two loads are begun before either is applied. The second makes the first one's number stale,
    // as happens when the user moves on before a read has ended.
    const std::int64_t first = beginRepairPaymentCompositionLoad(state);
    const std::int64_t second = beginRepairPaymentCompositionLoad(state);
    EXPECT_TRUE(state.loading);
    // Reading takes no editor state, so it can't disturb the screen; just the apply step writes.
    const RepairPaymentCompositionRead read = readRepairPaymentComposition(*store, repair);
    // The cached row's paid amount and method win over the record's.
    EXPECT_EQ(textOf(read.composition), "card=150000;");
    // Each of the three calls breaks one condition while the read itself is good: an old
    // generation, another repair's id, or a false flag. The state must be untouched afterwards,
    // still loading and with no composition.
    EXPECT_FALSE(applyRepairPaymentComposition(state, first, kRepairId, true, read));
    EXPECT_FALSE(applyRepairPaymentComposition(state, second, "5d000000-0000-4000-8000-000000000001", true, read));
    EXPECT_FALSE(applyRepairPaymentComposition(state, second, kRepairId, false, read));
    EXPECT_TRUE(state.loading);
    EXPECT_EQ(textOf(state.confirmed), "none");
    // Left over from an earlier load, these two values show that a successful apply clears them.
    state.changed = true;
    state.message = "старый текст";
    // The id has a leading space here and must still be accepted as the same repair.
    EXPECT_TRUE(applyRepairPaymentComposition(state, second, std::string(" ") + kRepairId, true, read));
    EXPECT_FALSE(state.loading);
    EXPECT_FALSE(state.changed);
    EXPECT_FALSE(state.message);
    EXPECT_EQ(textOf(state.confirmed), "card=150000;");
    // Both copies start equal. The confirmed one is what the store says, and the editable one is
    // what the user may change.
    EXPECT_EQ(textOf(state.editable), "card=150000;");
}

TEST_F(RepairEditorStoreTest, CompositionLoadTexts) {
    RepairPaymentCompositionState state;
    // No server id.
    RepairRecord local = openRepair(100);
    local.local_repair_id.reset();
    std::int64_t generation = beginRepairPaymentCompositionLoad(state);
    // A repair without a server id is matched by an equally missing current id. Apply returns true
    // because the result was current, though what it delivers is a message and no composition.
    EXPECT_TRUE(applyRepairPaymentComposition(state, generation, std::nullopt, true,
                                              readRepairPaymentComposition(*store, local)));
    EXPECT_EQ(state.message,
              "У ремонта нет подтверждённого серверного идентификатора. Синхронизируйте данные и повторите.");
    // A mixed method the ledger does not confirm.
    seedRow("repairs", kRepairId, Json::object({{"id", kRepairId}, {"paid_amount", 100}, {"payment_method", "mixed"}}));
    generation = beginRepairPaymentCompositionLoad(state);
    EXPECT_TRUE(applyRepairPaymentComposition(state, generation, kRepairId, true,
                                              readRepairPaymentComposition(*store, openRepair(100))));
    // "Mixed" does not say how much went to which method, and no ledger rows are seeded to tell
    // it, so the composition stays unknown.
    EXPECT_EQ(textOf(state.confirmed), "none");
    EXPECT_EQ(state.message,
              "Состав оплаты не подтверждён локальными финансовыми данными. Синхронизируйте ремонт и повторите.");
    // Nothing paid: an empty composition, confirmed.
    seedRow("repairs", kRepairId, Json::object({{"id", kRepairId}, {"paid_amount", 0}, {"payment_method", "mixed"}}));
    generation = beginRepairPaymentCompositionLoad(state);
    EXPECT_TRUE(applyRepairPaymentComposition(state, generation, kRepairId, true,
                                              readRepairPaymentComposition(*store, openRepair(100))));
    // With nothing paid there is nothing to divide, so even "mixed" needs no ledger proof. The
    // result is an empty composition, not a missing one, and the message of the previous load is
    // gone.
    EXPECT_EQ(textOf(state.confirmed), "");
    EXPECT_FALSE(state.message);
    // A failed read becomes the text; the loader never raises.
    seedRow("repairs", kRepairId, Json::object({{"id", kRepairId}, {"paid_amount", -5}}));
    // A negative paid amount makes the read fail, and the failure comes back inside the result.
    const RepairPaymentCompositionRead failed = readRepairPaymentComposition(*store, openRepair(100));
    ASSERT_TRUE(failed.failure);
    // The program's own English refusal is no text for a person.
    EXPECT_EQ(failed.failure->find("repair paid amount"), std::string::npos) << *failed.failure;
    // 0xD0 is the first byte of many Cyrillic letters in UTF-8, so finding it shows that the text
    // has Russian in it without fixing the wording.
    EXPECT_NE(failed.failure->find("\xD0"), std::string::npos) << *failed.failure;
    generation = beginRepairPaymentCompositionLoad(state);
    EXPECT_TRUE(applyRepairPaymentComposition(state, generation, kRepairId, true, failed));
    EXPECT_EQ(state.message, failed.failure);
    // A failed load also ends the loading state; otherwise the editor would wait for a result that
    // has already arrived.
    EXPECT_FALSE(state.loading);
}

// All calls go into one list, because the order between different calls is what these tests
// compare.
class FakeRepairSaveShell : public RepairSaveCompletionShell {
public:
    void markRepairSaved() override { steps.push_back("saved"); }
    void resetRepairEditor() override { steps.push_back("reset"); }
    void selectRepairSection() override { steps.push_back("section"); }
    QCoro::Task<void> reloadWorkspaceData() override {
        // Noted before the failure, so a reload that breaks still appears in the list.
        steps.push_back("reload");
        if (reloadFails) throw std::runtime_error("нет сети");
        co_return;
    }
    void postStatus(const std::string& text) override { steps.push_back("status " + text); }
    void appendDebugLog(const std::string& line) override { steps.push_back("log " + line); }
    void writeDebugLogLine(const std::string& line) override {
        // Fails before the line is recorded, so a broken log leaves no step behind.
        if (logFails) throw std::runtime_error("disk full");
        steps.push_back("audit " + line);
    }
    bool reloadFails = false;
    bool logFails = false;
    std::vector<std::string> steps;
};

using RepairSaveSteps = std::vector<std::string>;

TEST(RepairSaveCompletion, NoticeAfterTheReload) {
    FakeRepairSaveShell shell;
    runTask(finishRepairSave(&shell, kRepairId, false));
    // The repair is marked saved before the reload, so that what happens to the reload can no
    // longer change it. The last argument chooses the wording: false says saved, true says
    // created.
    EXPECT_EQ(shell.steps, (RepairSaveSteps{"saved", "reset", "section", "reload",
                                            "status Ремонт сохранен локально и поставлен в очередь"}));
    FakeRepairSaveShell failing;
    failing.reloadFails = true;
    runTask(finishRepairSave(&failing, kRepairId, true));
    // The failed reload is caught. Its reason goes to the debug log together with the repair id,
    // and the notice tells the user that the repair is kept but the screen may be out of date.
    EXPECT_EQ(failing.steps,
              (RepairSaveSteps{"saved", "reset", "section", "reload",
                               std::string("log repair:post_commit_refresh repair=") + kRepairId + " error=нет сети",
                               "status Ремонт создан локально и поставлен в очередь. Ремонт не потерян; часть данных "
                               "экрана не обновилась. Нажмите «Синх»."}));
    // A legacy save fails with its reload and is not marked saved.
    FakeRepairSaveShell legacy;
    legacy.reloadFails = true;
    EXPECT_THROW(runTask(finishLegacyRepairSave(&legacy, true)), std::runtime_error);
    EXPECT_EQ(legacy.steps, (RepairSaveSteps{"reset", "section", "reload"}));
    // The same shell is used again with a working reload; clearing the list keeps the failed run
    // out of the comparison. "Saved" now comes last, after the notice.
    legacy.reloadFails = false;
    legacy.steps.clear();
    runTask(finishLegacyRepairSave(&legacy, true));
    EXPECT_EQ(legacy.steps, (RepairSaveSteps{"reset", "section", "reload",
                                             "status Ремонт создан локально и поставлен в очередь", "saved"}));
}

TEST(RepairSaveCompletion, AuditLine) {
    RepairRecord repair;
    repair.id = 41;
    // Has both the number 41 and a server id, padded with spaces. The audit line must prefer the
    // server id and trim it.
    RepairRecord synced = repair;
    synced.local_repair_id = " 0d000000-0000-4000-8000-000000000004 ";
    const std::optional<std::string> none;
    const std::string audit = "Сумма ремонта изменена: 500 → 700";
    // Columns are the correction flag, a ready audit text, the reason, the record and the expected
    // line. A ready text wins over the reason. A blank text counts as missing, and the line is
    // then built from the reason and the repair's id. A blank or missing reason gives no line.
    const std::tuple<bool, std::optional<std::string>, std::optional<std::string>, const RepairRecord*,
                     std::optional<std::string>>
        rows[] = {
            {false, audit, std::string("причина"), &repair, audit},
            {false, none, std::string("Клиент вернулся"), &repair,
             std::string("Административное изменение ремонта 41: Клиент вернулся")},
            {false, std::string("  "), std::string("Клиент вернулся"), &synced,
             std::string("Административное изменение ремонта 0d000000-0000-4000-8000-000000000004: Клиент вернулся")},
            {false, none, std::string(" "), &repair, none},
            {false, none, none, &repair, none},
            // The financial correction keeps its reason in its own operation.
            {true, audit, std::string("причина"), &repair, none},
        };
    for (const auto& [correction, text, reason, record, line] : rows) {
        EXPECT_EQ(repairSaveAuditLine(correction, text, reason, record), line) << text.value_or("-");
    }
    FakeRepairSaveShell shell;
    appendRepairAuditLogLine(&shell, "  строка  ");
    appendRepairAuditLogLine(&shell, " \n ");
    // The first line is trimmed, and the blank one is dropped without a call to the shell.
    EXPECT_EQ(shell.steps, (RepairSaveSteps{"audit строка"}));
    shell.logFails = true;
    // A log that can't be written must not raise, or a repair that is already saved would look
    // like a failed one.
    EXPECT_NO_THROW(appendRepairAuditLogLine(&shell, "строка"));
}

}  // namespace
}  // namespace nurv::testing
