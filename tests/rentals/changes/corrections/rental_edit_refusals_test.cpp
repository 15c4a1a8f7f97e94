// The refusals of the rental edit in the next data mode, driven through
// editRentalGroup over the seeded running rental (two items of 600, 1200
// paid in cash): each refusal ends the flow with its text, shown under its
// title or raised, and leaves the rentals, their items, the outbox and the
// business operations exactly as they were. The unrefused edit stages one
// correction, so the counts do move when nothing refuses.

#include "core/base/errors.h"
#include "core/errors/errors_revision.h"
#include "core/text/money_format.h"
#include "rentals/changes/screens/corrections/edit_rental_group.h"
#include "rentals/changes/screens/corrections/legacy_rental_edit.h"
#include "rentals/changes/screens/corrections/rental_correction_shell.h"
#include "rentals/screens/edit/rental_edit_dialog_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "flows/rental_change_flow_fixture.h"

namespace nurv::testing {
namespace {

constexpr const char* kViewOnlyTitle = "Прокат доступен только для просмотра";
constexpr const char* kNotChangedTitle = "Прокат не изменён";
constexpr const char* kRaised = "raised";

class RentalEditRefusalTest : public RentalChangeFlowTestOf<RentalCorrectionShell> {
protected:
    // --- RentalCorrectionShell ---
    QCoro::Task<std::optional<RentalEditDialogResult>> openRentalEditDialog(RentalEditDialogOpening opening) override {
        ++dialogs;
        editingOpenings.push_back(opening.editing);
        lastOpening = opening;
        if (duringDialog) duringDialog();
        if (answerAsOpened) co_return savedAsOpened(opening);
        co_return std::optional<RentalEditDialogResult>(dialogAnswer);
    }
    QCoro::Task<std::optional<std::string>> choosePaymentMethod(std::string, std::string title) override {
        methodTitles.push_back(title);
        if (whileChoosing) whileChoosing();
        co_return std::optional<std::string>(methodAnswer);
    }
    PaymentCompositionEditor paymentCompositionEditor() override { return {}; }
    void registerProtectedEditor() override { ++openEditors; }
    void releaseProtectedEditor() override { --openEditors; }
    void selectRental(const RentalRecord&) override { ++selections; }
    bool presentRentalGroupCard(const std::vector<RentalRecord>&, bool) override { return true; }
    // --- RentalEditShell ---
    const LoginRecord* signedInLogin() const override { return login ? &*login : nullptr; }
    std::int64_t loginGeneration() const override { return 1; }
    RentalEditLocks& rentalEditLocks() override { return locks; }
    QCoro::Task<void> editRentalFromList(std::vector<RentalRecord> records) override {
        return editRentalGroup(this, std::move(records), &applied);
    }

    // The dialog's own state as it opens and its «Сохранить», each field
    // as the dialog filled it, after `touch` (none: left alone).
    std::optional<RentalEditDialogResult> savedAsOpened(const RentalEditDialogOpening& opening) {
        RentalEditDialogState state = initRentalEditDialog(opening, fakeClock());
        // The seeded rental names no responsible employee: the person picks one.
        if (!state.terms.employeeId) state.terms.employeeId = employee.id;
        if (answerAsOpened) answerAsOpened(state);
        RentalEditSavePlan plan = planRentalEditSave(state, opening, fakeClock().now());
        EXPECT_EQ(plan.refusal, "");
        if (!plan.refusal.empty()) return std::nullopt;
        EXPECT_FALSE(plan.asksAdditionalPayment);
        return plan.result;
    }
    // The stored rental's values the dialog shows.
    std::string storedRental() {
        return sqlite3Output(
            file(),
            "SELECT quote(json_extract(payload_json,'$.comment')) || '|' || json_extract(payload_json,'$.paid_amount') "
            "|| '|' || json_extract(payload_json,'$.total_amount') || '|' || json_extract(payload_json,'$.start_time') "
            "|| '|' || json_extract(payload_json,'$.payment_method') || '|' || "
            "json_extract(payload_json,'$.deposit_amount') FROM next_entity_cache WHERE entity_type = 'rentals'");
    }

    InventoryItemRecord bike(const std::string& uuid) {
        for (const InventoryItemRecord& item : workspaceBikes()) {
            if (item.local_ref && *item.local_ref == uuid) return item;
        }
        ADD_FAILURE() << "no bike " << uuid;
        return {};
    }
    // The dialog's answer that changes nothing but the comment: both bikes,
    // the stored hour, 1200 paid in cash, the rental's point, client and
    // employee.
    RentalEditDialogResult unchangedResult() {
        RentalEditDialogResult result;
        result.items = {bike(kSeedBikeA), bike(kSeedBikeB)};
        result.paid = Money::fromKopecks(120000);
        result.composition = {PaymentMethodAmount{"cash", Money::fromRoubles(1200)}};
        result.start = *Instant::parseIso8601("2026-01-01T10:00:00Z");
        result.tariffKind = "hourly";
        result.hours = 1;
        result.days = 0;
        result.employeeId = employee.id;
        result.point = point;
        result.clientEntityId = std::string(kSeedClient);
        result.comment = "Новый";
        return result;
    }
    // Rentals, their items, outbox events and business operations.
    std::string rowCounts() {
        return count("entity_type='rentals'") + "/" + count("entity_type='rental_items'") + "/" + outboxCount() + "/" +
               count("entity_type='business_operations'");
    }
    // Runs the edit; the raised refusal's text, else "".
    std::string edit(std::vector<RentalRecord> rows) {
        try {
            runTask(editRentalGroup(this, std::move(rows), &applied));
        } catch (const StateError& error) {
            return error.what();
        }
        return {};
    }

public:
    // What the refusal table changes before an edit.
    void setLogin(LoginRecord record) { login = std::move(record); }
    void reseedRental(const Json& extra) { seedRunningRental(extra); }
    void addOtherRental() { seedOtherRentalOn(kSeedBikeC); }
    std::vector<RentalRecord> rowsOf(const std::string& rental) { return listRows(rental); }
    // An administrator who is not a super-administrator, with the rental
    // section's edit right.
    void useAdministrator() {
        LoginRecord record;
        record.role = "admin";
        record.login = "olga";
        record.employeeId = employee.id;
        record.permissions = R"({"__complete":true,"rental":{"access":true,"edit":true}})";
        login = std::move(record);
    }
    // Item B was given back at 10:20 while A still runs.
    void returnItemB() {
        seedItem(kSeedItemB, kSeedBikeB, 600, "returned", kSeedRental,
                 {{"actual_end_time", "2026-01-01T10:20:00.000Z"}});
    }
    // The rental closed at 11:00 with both items completed.
    void closeRental() {
        seedRunningRental({{"status", "completed"},
                           {"actual_end_time", "2026-01-01T11:00:00.000Z"},
                           {"closed_at", "2026-01-01T11:00:00.000Z"}});
        for (const auto& [item, bikeId] : {std::pair{kSeedItemA, kSeedBikeA}, std::pair{kSeedItemB, kSeedBikeB}}) {
            seedItem(item, bikeId, 600, "completed", kSeedRental, {{"actual_end_time", "2026-01-01T11:00:00.000Z"}});
        }
    }
    // The workspace knows the point only locally: no server id.
    void forgetPointServerId() { point.external_id.reset(); }
    void forgetEmployeeServerId() { employee.local_ref.reset(); }
    void cancelNextReason() { reasonAnswers.push_back(std::nullopt); }
    void cancelMethodChoice() { methodAnswer.reset(); }
    void holdBusy() { busy = true; }

protected:
    RentalEditLocks locks;
    std::optional<RentalEditDialogResult> dialogAnswer;
    // Set: the dialog answers with its own save of what it opened with,
    // after this step (a field the person changed, or none).
    std::function<void(RentalEditDialogState&)> answerAsOpened;
    std::optional<std::string> methodAnswer = std::string("cash");
    std::vector<std::string> methodTitles;
    // Runs while the payment method is chosen (the person takes their time).
    std::function<void()> whileChoosing;
    // Runs while the dialog is open, as a sync would.
    std::function<void()> duringDialog;
    int dialogs = 0;
    std::optional<RentalEditDialogOpening> lastOpening;
    // Per opened dialog: edit mode (true) or the read-only closed card.
    std::vector<bool> editingOpenings;
    int openEditors = 0;
    int selections = 0;
};

TEST_F(RentalEditRefusalTest, TheUnrefusedEditStagesOneCorrection) {
    dialogAnswer = unchangedResult();
    const std::string before = rowCounts();
    EXPECT_EQ(edit(listRows()), "");
    EXPECT_TRUE(errors.empty()) << errorText();
    EXPECT_NE(rowCounts(), before);
    EXPECT_EQ(lastStatus(), "Корректировка проката поставлена в очередь");
    EXPECT_EQ(confirmations.size(), 1u);
    EXPECT_EQ(openEditors, 0);
}

// A bike taken off the running rental ends at the moment the correction is
// confirmed: the clock moves on while the refund's method is chosen.
TEST_F(RentalEditRefusalTest, ABikeTakenOffEndsAtTheMomentTheCorrectionIsConfirmed) {
    RentalEditDialogResult result = unchangedResult();
    result.items = {bike(kSeedBikeA)};
    result.paid = Money::fromKopecks(60000);
    result.composition = {PaymentMethodAmount{"cash", Money::fromRoubles(600)}};
    dialogAnswer = result;
    const Instant confirmed = *Instant::parseIso8601("2026-01-01T10:41:30Z");
    whileChoosing = [&] { fakeClock().setNow(confirmed); };
    EXPECT_EQ(edit(listRows()), "");
    ASSERT_TRUE(errors.empty()) << errorText();
    ASSERT_EQ(methodTitles.size(), 1u);
    EXPECT_EQ(field("rental_items", kSeedItemB, "status"), "cancelled");
    const std::optional<Instant> ended = Instant::parseIso8601(field("rental_items", kSeedItemB, "actual_end_time"));
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(ended->toUtc().toIso8601(), confirmed.toUtc().toIso8601());
}

// A correction the client must sign first: left unsigned it is held back as
// a contract request, with no operation staged, confirmed or reloaded for;
// signed, it stages the one correction.
TEST_F(RentalEditRefusalTest, ACorrectionAwaitingTheContractIsHeldBackAsAContractRequest) {
    const struct {
        const char* name;
        bool signs;
        std::string status;
        std::size_t confirmed;
        const char* operations;
    } cases[] = {
        {"left unsigned", false, "Изменения сохранены как заявка договора. Прокат и деньги ещё не изменены.", 0, "0"},
        {"signed", true, "Корректировка проката поставлена в очередь", 1, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute("DELETE FROM next_rental_contract_intents");
        rules = &signatureEverywhere;
        clientSigns = c.signs;
        signingDialogs = 0;
        statuses.clear();
        confirmations.clear();
        dialogAnswer = unchangedResult();
        const std::string rentals = storedRental();
        EXPECT_EQ(edit(listRows()), "");
        EXPECT_TRUE(errors.empty()) << errorText();
        EXPECT_EQ(signingDialogs, 1);
        EXPECT_EQ(lastStatus(), c.status);
        EXPECT_EQ(confirmations.size(), c.confirmed);
        EXPECT_EQ(count("entity_type='business_operations'"), c.operations);
        EXPECT_EQ(applied.applied(), c.signs);
        if (!c.signs) {
            EXPECT_EQ(storedRental(), rentals);
            EXPECT_EQ(outboxCount(), "0");
            EXPECT_EQ(sqlite3Output(file(), "SELECT COUNT(*) FROM next_rental_contract_intents"), "1");
        }
        EXPECT_EQ(openEditors, 0);
    }
}

// The dialog opened on the stored rental and saved: a comment the person
// did not touch is kept as stored, trailing space included, whether nothing
// changed or only the start did; the money stays as it was.
TEST_F(RentalEditRefusalTest, AnUntouchedCommentAndTheMoneyKeepTheirStoredForm) {
    struct Case {
        const char* name;
        std::function<void(RentalEditDialogState&)> touch;
        const char* after;  // the stored rental after the save
    };
    const std::vector<Case> cases = {
        {"saved as opened", [](RentalEditDialogState&) {},
         "'Шлем и замок '|1200.0|1200.0|2026-01-01T10:00:00.000Z|cash|1500.5"},
        {"the start moved to 10:10",
         [](RentalEditDialogState& state) {
             changeEditedRentalStart(state, *Instant::parseIso8601("2026-01-01T10:10:00Z"));
         },
         "'Шлем и замок '|1200.0|1200.0|2026-01-01T10:10:00.000Z|cash|1500.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reseedRental({{"comment", "Шлем и замок "},
                      {"deposit_status", "held"},
                      {"deposit_amount", 1500.5},
                      {"deposit_method", "cash"}});
        answerAsOpened = c.touch;
        EXPECT_EQ(edit(listRows()), "");
        EXPECT_TRUE(errors.empty()) << errorText();
        EXPECT_EQ(storedRental(), c.after);
    }
}

// The rental edit's table: each field the dialog edits, changed alone
// through the dialog's own step and saved, is what the rentals list (and,
// for the comment, the next opening of the dialog) reads back; the others
// stay as they were.
TEST_F(RentalEditRefusalTest, EachEditedFieldIsReadBackByTheRentalsList) {
    struct Case {
        const char* field;
        std::function<void(RentalEditDialogState&)> edit;
        std::function<std::string()> read;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"start",
         [](RentalEditDialogState& s) { changeEditedRentalStart(s, *Instant::parseIso8601("2026-01-01T10:10:00Z")); },
         [this] { return listRows().at(0).start_time.value_or(""); }, "2026-01-01T10:10:00.000Z"},
        {"comment", [](RentalEditDialogState& s) { s.commentText = "Шлем вернули"; },
         [this] {
             // The dialog opened again on the saved rental, and left.
             dialogAnswer.reset();
             answerAsOpened = nullptr;
             edit(listRows());
             return lastOpening ? lastOpening->storedComment.value_or("") : std::string("no dialog");
         },
         "Шлем вернули"},
        {"deposit returned",
         [this](RentalEditDialogState& s) {
             setEditedRentalDepositStatus(s, "returned", fakeClock().now());
             s.depositSettlementMethod = "cash";
         },
         [this] { return listRows().at(0).deposit_status; }, "returned"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // A fresh file each: an edit of the same stored rental would be the
        // same correction.
        TearDown();
        SetUp();
        reseedRental({{"comment", "Шлем и замок"},
                      {"deposit_status", "held"},
                      {"deposit_amount", 1500.5},
                      {"deposit_method", "cash"}});
        std::map<std::string, std::string> before;
        for (const Case& other : cases) {
            if (std::string(other.field) != c.field) before[other.field] = other.read();
        }
        answerAsOpened = c.edit;
        EXPECT_EQ(edit(listRows()), "");
        EXPECT_TRUE(errors.empty()) << errorText();
        EXPECT_EQ(c.read(), c.expected);
        for (const Case& other : cases) {
            if (!before.contains(other.field)) continue;
            EXPECT_EQ(other.read(), before[other.field]) << other.field;
        }
    }
}

struct RefusalCase {
    const char* name;
    // Changes the rows, the result or the seed before the edit.
    std::function<void(RentalEditRefusalTest&, std::vector<RentalRecord>&, RentalEditDialogResult&)> setUp;
    const char* title;  // kRaised for a refusal raised as a state error
    std::string text;
};

TEST_F(RentalEditRefusalTest, EachRefusalEndsTheEditAndWritesNothing) {
    using Rows = std::vector<RentalRecord>;
    using Result = RentalEditDialogResult;
    using T = RentalEditRefusalTest;
    const std::vector<RefusalCase> cases = {
        {"no edit right",
         [](T& t, Rows&, Result&) {
             LoginRecord viewer;
             viewer.role = "employee";
             viewer.login = "boris";
             viewer.employeeId = 8;
             viewer.permissions = R"({"__complete":true,"rental":{"access":true}})";
             t.setLogin(viewer);
         },
         kViewOnlyTitle, "У пользователя нет права редактирования действующего проката."},
        {"row without server UUID", [](T&, Rows& rows, Result&) { rows.front().group_id = std::nullopt; }, kRaised,
         "Прокат не имеет UUID нового API"},
        {"rows of two rentals",
         [](T& t, Rows& rows, Result&) {
             t.addOtherRental();
             for (RentalRecord& row : t.rowsOf(kOtherRental)) rows.push_back(row);
         },
         kRaised, "Одним сохранением можно скорректировать только один прокат."},
        {"paid amount broken in the cache",
         [](T& t, Rows&, Result&) {
             t.reseedRental({{"paid_amount", -5}});
         },
         kRaised, "Оплаченная сумма проката в кэше некорректна."},
        {"accepted payment not confirmed locally",
         [](T& t, Rows&, Result&) {
             t.reseedRental({{"payment_method", "mixed"}});
         },
         kViewOnlyTitle,
         "Состав уже принятой оплаты не подтверждён локально. Нажмите «Синхронизировать» и снова откройте прокат — "
         "программа не будет угадывать, где находятся деньги."},
        {"another point",
         [](T&, Rows&, Result& result) {
             result.point = RentalPoint{2, "Парк", std::string("point-elsewhere")};
         },
         kNotChangedTitle,
         "Точка является владельцем инвентаря и финансов проката. Перемещение проката между точками выполняется "
         "отдельной операцией."},
        {"another client", [](T&, Rows&, Result& result) { result.clientEntityId = std::string("client-elsewhere"); },
         kNotChangedTitle,
         "Смена клиента требует отдельной передачи обязательств и не может быть скрыта внутри финансовой "
         "корректировки проката."},
        {"chosen item without server UUID", [](T&, Rows&, Result& result) { result.items.front().local_ref.reset(); },
         kRaised, "У выбранного инвентаря нет UUID нового API. Синхронизируйте склад."},
        {"the same item twice",
         [](T&, Rows&, Result& result) {
             result.items = {result.items.front(), result.items.front()};
         },
         kRaised, "Один инвентарь выбран в прокат дважды."},
        {"nothing chosen", [](T&, Rows&, Result& result) { result.items.clear(); }, kRaised,
         "В действующем прокате должна остаться хотя бы одна активная позиция."},
        {"paid above the new total",
         [](T&, Rows&, Result& result) {
             result.paid = Money::fromKopecks(150000);
             result.composition = {PaymentMethodAmount{"cash", Money::fromRoubles(1500)}};
         },
         kRaised,
         "Оплаченная сумма " + formatRublesExact(Money::fromKopecks(150000)) + " больше нового итога " +
             formatRublesExact(Money::fromKopecks(120000)) + "."},
        {"composition not equal to the paid amount",
         [](T&, Rows&, Result& result) {
             result.composition = {PaymentMethodAmount{"cash", Money::fromRoubles(1000)}};
         },
         kRaised,
         "Состав оплаты " + formatRublesExact(Money::fromKopecks(100000)) + " не совпадает с полем «Оплачено» " +
             formatRublesExact(Money::fromKopecks(120000)) + "."},
        {"employee unknown", [](T&, Rows&, Result& result) { result.employeeId = 999; }, kRaised,
         "Выберите сотрудника с UUID нового API для сохранения проката."},
        // The chosen employee is checked before the scope, so the scope's own
        // employee refusal never comes first in an edit.
        {"employee without server UUID", [](T& t, Rows&, Result&) { t.forgetEmployeeServerId(); }, kRaised,
         "Выберите сотрудника с UUID нового API для сохранения проката."},
        {"active rental, only its returned item chosen",
         [](T& t, Rows& rows, Result& result) {
             t.returnItemB();
             rows = t.rowsOf(kSeedRental);
             result.items = {result.items.back()};
             result.paid = Money::fromKopecks(60000);
             result.composition = {PaymentMethodAmount{"cash", Money::fromRoubles(600)}};
         },
         kRaised,
         "Действующий прокат нельзя сохранить без активного инвентаря. Для полного закрытия используйте «Закрыть "
         "прокат»."},
        {"closed rental, a total over no item",
         [](T& t, Rows& rows, Result& result) {
             t.closeRental();
             rows = t.rowsOf(kSeedRental);
             result.items.clear();
             result.totalOverride = Money::fromKopecks(50000);
         },
         kRaised, "Нет позиций, между которыми можно распределить итог."},
        {"super-administrator, a total below the returned item left out",
         [](T& t, Rows& rows, Result& result) {
             t.returnItemB();
             rows = t.rowsOf(kSeedRental);
             result.items = {result.items.front()};
             result.totalOverride = Money::fromKopecks(10000);
         },
         kRaised,
         "Итог меньше уже сохранённой стоимости завершённых позиций " + formatRublesExact(Money::fromKopecks(60000)) +
             "."},
        {"administrator, a total below the returned item kept",
         [](T& t, Rows& rows, Result& result) {
             t.useAdministrator();
             t.returnItemB();
             rows = t.rowsOf(kSeedRental);
             result.totalOverride = Money::fromKopecks(10000);
         },
         kRaised,
         "Итог меньше уже сохранённой стоимости завершённых позиций " + formatRublesExact(Money::fromKopecks(60000)) +
             "."},
        {"administrator, the rental's point without server id",
         [](T& t, Rows&, Result& result) {
             t.useAdministrator();
             t.forgetPointServerId();
             result.point.reset();
         },
         kRaised, "Выберите точку, чтобы закрыть прокат."},
        {"administrator, a rental and a chosen point without server id",
         [](T& t, Rows& rows, Result& result) {
             t.useAdministrator();
             t.reseedRental({{"point_id", nullptr}});
             rows = t.rowsOf(kSeedRental);
             result.point->external_id.reset();
         },
         kRaised, "Выберите точку, чтобы закрыть прокат."},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        errors.clear();
        confirmations.clear();
        Rows rows = listRows();
        ASSERT_FALSE(rows.empty());
        Result result = unchangedResult();
        c.setUp(*this, rows, result);
        dialogAnswer = result;
        const std::string before = rowCounts();
        const std::string dumpBefore = dump();
        const std::string raised = edit(rows);
        if (std::string(c.title) == kRaised) {
            EXPECT_EQ(raised, c.text);
            EXPECT_TRUE(errors.empty()) << errorText();
        } else {
            EXPECT_EQ(raised, "");
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].first, c.title);
            EXPECT_EQ(errors[0].second, c.text);
        }
        EXPECT_EQ(rowCounts(), before);
        EXPECT_EQ(dump(), dumpBefore);
        EXPECT_TRUE(confirmations.empty());
        EXPECT_EQ(openEditors, 0);
        EXPECT_FALSE(locks.isEditing(rentalEditKey(rows)));
    }
}

// A closed rental takes the correction route only for a super-administrator;
// an administrator sees its read-only card, and neither opening writes.
TEST_F(RentalEditRefusalTest, AClosedRentalIsEditedOnlyByASuperAdministrator) {
    const struct {
        const char* name;
        bool superAdministrator;
        bool editing;
    } cases[] = {{"super-administrator", true, true}, {"administrator", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        closeRental();
        if (!c.superAdministrator) useAdministrator();
        dialogAnswer.reset();
        editingOpenings.clear();
        const std::string dumpBefore = dump();
        EXPECT_EQ(edit(listRows()), "");
        EXPECT_TRUE(errors.empty()) << errorText();
        ASSERT_EQ(editingOpenings.size(), 1u);
        EXPECT_EQ(editingOpenings[0], c.editing);
        EXPECT_EQ(dump(), dumpBefore);
        EXPECT_EQ(openEditors, 0);
    }
}

struct ScopeCase {
    const char* name;
    bool point;          // a point is given
    bool pointServerId;  // and it carries its server id
    bool employee;       // an employee is given
    bool employeeServerId;
    bool acting;  // the signed-in user's own employee is found
    bool actingServerId;
    std::string refusal;  // "" when the scope resolves
    std::string responsible;
};

// An administrator's scope: the given point with its server id, the given
// employee, else the acting one, with a server UUID.
TEST_F(RentalEditRefusalTest, AnAdministratorsScopeNeedsAServerPointAndEmployee) {
    const std::string acting = "eeeeeeee-0000-4000-8000-000000000009";
    const std::string noPoint = "Выберите точку, чтобы закрыть прокат.";
    const std::string noEmployee = "У проката не найден ответственный сотрудник с UUID нового API.";
    const std::vector<ScopeCase> cases = {
        {"no point", false, false, true, true, true, true, noPoint, ""},
        {"point without server id", true, false, true, true, true, true, noPoint, ""},
        {"no employee, none acting", true, true, false, false, false, false, noEmployee, ""},
        {"no employee, the acting one without UUID", true, true, false, false, true, false, noEmployee, ""},
        {"given employee without UUID beside an acting one", true, true, true, false, true, true, noEmployee, ""},
        {"no employee, the acting one", true, true, false, false, true, true, "", acting},
        {"the given employee", true, true, true, true, true, true, "", kSeedEmployee},
    };
    for (const ScopeCase& c : cases) {
        SCOPED_TRACE(c.name);
        useAdministrator();
        std::optional<RentalPoint> given;
        if (c.point) {
            given = point;
            if (!c.pointServerId) given->external_id.reset();
        }
        std::optional<EmployeeRecord> chosen;
        if (c.employee) {
            chosen = employee;
            if (!c.employeeServerId) chosen->local_ref.reset();
        }
        EmployeeRecord own;
        own.id = 9;
        own.name = "Ольга";
        if (c.actingServerId) own.local_ref = acting;
        responsible.findEmployeeForCurrentUser = [&c, own] {
            return c.acting ? std::optional<EmployeeRecord>(own) : std::nullopt;
        };
        std::string refused;
        RentalResponsibleResolution scope;
        try {
            scope = runTask(resolveRentalActionScope(this, "скорректировать прокат", given, chosen));
        } catch (const StateError& error) {
            refused = error.what();
        }
        EXPECT_EQ(refused, c.refusal);
        if (c.refusal.empty()) {
            EXPECT_EQ(scope.point.external_id, point.external_id);
            EXPECT_EQ(scope.responsible.local_ref.value_or(""), c.responsible);
            EXPECT_FALSE(scope.shift.has_value());
        }
    }
}

struct SilentEndCase {
    const char* name;
    std::function<void(RentalEditRefusalTest&, RentalEditDialogResult&)> setUp;
    bool dialogAnswers;
    std::size_t promptsAsked;  // reason prompts and method choosers reached
};

// Cancelling the dialog, the reason prompt or the refund method chooser, or
// a shell busy with another guarded action, ends the edit without a word and
// without a write.
TEST_F(RentalEditRefusalTest, ACancelledStepOrABusyShellSavesNothing) {
    const std::vector<SilentEndCase> cases = {
        {"dialog cancelled", [](RentalEditRefusalTest&, RentalEditDialogResult&) {}, false, 0},
        {"reason prompt cancelled", [](RentalEditRefusalTest& t, RentalEditDialogResult&) { t.cancelNextReason(); },
         true, 1},
        {"refund method chooser cancelled",
         [](RentalEditRefusalTest& t, RentalEditDialogResult& result) {
             result.paid = Money::fromKopecks(100000);
             result.composition = {PaymentMethodAmount{"cash", Money::fromRoubles(1000)}};
             t.cancelMethodChoice();
         },
         true, 1},
        {"another guarded action runs", [](RentalEditRefusalTest& t, RentalEditDialogResult&) { t.holdBusy(); }, true,
         1},
    };
    for (const SilentEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        errors.clear();
        statuses.clear();
        confirmations.clear();
        busy = false;
        reasonPrompts.clear();
        methodTitles.clear();
        methodAnswer = std::string("cash");
        RentalEditDialogResult result = unchangedResult();
        c.setUp(*this, result);
        dialogAnswer = c.dialogAnswers ? std::optional<RentalEditDialogResult>(result) : std::nullopt;
        const std::vector<RentalRecord> rows = listRows();
        const std::string before = rowCounts();
        const std::string dumpBefore = dump();
        EXPECT_EQ(edit(rows), "");
        EXPECT_TRUE(errors.empty()) << errorText();
        EXPECT_TRUE(statuses.empty()) << lastStatus();
        EXPECT_EQ(reasonPrompts.size() + methodTitles.size(), c.promptsAsked);
        EXPECT_TRUE(confirmations.empty());
        EXPECT_EQ(rowCounts(), before);
        EXPECT_EQ(dump(), dumpBefore);
        EXPECT_EQ(openEditors, 0);
        EXPECT_FALSE(locks.isEditing(rentalEditKey(rows)));
    }
}

// The rental changed by a sync while the dialog was open: the staging
// refuses with its revision conflict under "Прокат не изменён", puts it in
// the status line and writes nothing beyond the sync's own row.
TEST_F(RentalEditRefusalTest, AStagingRefusalIsShownAndWritesNothing) {
    dialogAnswer = unchangedResult();
    std::string counts;
    std::string dumped;
    duringDialog = [this, &counts, &dumped] {
        seedRow("rentals", kSeedRental,
                Json::object({{"id", kSeedRental},
                              {"point_id", kSeedPoint},
                              {"client_id", kSeedClient},
                              {"status", "active"},
                              {"start_time", "2026-01-01T10:00:00.000Z"},
                              {"total_amount", 1200.0},
                              {"paid_amount", 1200.0},
                              {"payment_method", "cash"},
                              {"revision", 6}}),
                6);
        counts = rowCounts();
        dumped = dump();
    };
    EXPECT_EQ(edit(listRows()), "");
    const std::string conflict = RentalRevisionConflict(5, 6).what();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, kNotChangedTitle);
    EXPECT_EQ(errors[0].second, conflict);
    EXPECT_EQ(lastStatus(), conflict);
    EXPECT_EQ(rowCounts(), counts);
    EXPECT_EQ(dump(), dumped);
    EXPECT_TRUE(confirmations.empty());
    EXPECT_EQ(openEditors, 0);
}

}  // namespace
}  // namespace nurv::testing

namespace nurv::testing {
namespace {

// The legacy edit keeps its reasons only in the application's log: a
// reason is logged once the edit is stored, never for an edit that failed,
// and the prompt promises no rental history the legacy server does not keep.
TEST_F(RentalEditRefusalTest, ALegacyEditLogsItsReasonsOnlyOnceStored) {
    backend = BackendKind::legacy;
    for (const auto& [id, bike] : {std::pair<int, int>{41, 17}, {42, 18}}) {
        db().execute(
            "INSERT INTO inventory_cache (id, name, category, point_name, status, cached_at) VALUES (?, ?, "
            "'adult', 'Центр', 'rented', '2025-05-01T00:00:00Z')",
            {bike, "Stels " + std::to_string(bike)});
        db().execute(
            "INSERT INTO rental_cache (id, client_id, client_name, inventory_id, inventory_name, point_name, "
            "employee_id, tariff_type, hours, half_hours, days, has_card, price, payment_type, payment_status, "
            "status, start_time, created_at, group_id, local_state, cached_at) VALUES (?, 3, "
            "'Кузнецов', ?, ?, 'Центр', 7, 'hourly', 1, 0, 0, 0, 450, 'Наличные', 'paid', 'active', "
            "'2026-01-01T10:00:00Z', '2026-01-01T10:00:00Z', 'g-1', '', '2026-01-01T10:00:00Z')",
            {id, bike, "Stels " + std::to_string(bike)});
    }
    std::vector<RentalRecord> rows;
    for (const auto& [id, bike] : {std::pair<std::int64_t, std::int64_t>{41, 17}, {42, 18}}) {
        RentalRecord row;
        row.id = id;
        row.inventory_id = bike;
        row.inventory_name = "Stels " + std::to_string(bike);
        row.status = "active";
        row.group_id = "g-1";
        row.start_time = "2026-01-01T10:00:00Z";
        row.tariff_type = "hourly";
        row.price = Money::fromRoubles(450);
        rows.push_back(row);
    }
    RentalEditDialogResult result;
    InventoryItemRecord kept;
    kept.id = 17;
    kept.name = "Stels 17";
    result.items = {kept};
    result.start = *Instant::parseIso8601("2026-01-01T10:00:00Z");
    result.tariffKind = "hourly";
    result.hours = 1;

    // The edit fails: the reason is asked but not logged.
    db().execute("CREATE TRIGGER fail_edit BEFORE UPDATE ON rental_cache BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    runTask(editLegacyRentalGroup(this, rows, result, &applied));
    EXPECT_EQ(reasonPrompts, std::vector<std::string>{"Причина частичной отмены проката"});
    EXPECT_EQ(reasonMessages, std::vector<std::string>{"Укажите, почему клиент отказался от выбранного инвентаря."});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(logs.empty());

    db().execute("DROP TRIGGER fail_edit");
    errors.clear();
    runTask(editLegacyRentalGroup(this, rows, result, &applied));
    EXPECT_TRUE(errors.empty()) << errorText();
    EXPECT_EQ(logs, std::vector<std::string>{"rental.partial_cancel rows=42 reason=Клиент вернул раньше"});
}

}  // namespace
}  // namespace nurv::testing
