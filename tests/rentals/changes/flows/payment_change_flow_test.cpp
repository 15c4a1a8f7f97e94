// "Изменить способ оплаты" through its flow against the seeded file: the
// amount owed taken with another method as a rental_update, the refusals of
// the change, the administrator's allocation of an accepted payment, and
// the legacy row patch written with its cache row or not at all.

#include "rentals/changes/screens/corrections/rental_payment_change_flow.h"
#include "rentals/changes/screens/flows/rental_change_flow_steps.h"
#include "rentals/operations/legacy/queue_legacy_rental_create.h"

#include "rental_change_flow_fixture.h"

namespace nurv::testing {
namespace {

class PaymentChangeFlowTest : public RentalChangeFlowTest {
protected:
    // The choice is either the Russian word of a method, such as "Карта", or "payment_allocation",
    // which asks for the split directly.
    void change(std::vector<RentalRecord> rows, const std::string& choice) {
        RentalPaymentChangeHooks hooks;
        // Records what the dialog would be opened with, the paid sum in roubles and the proposed
        // split, and answers with compositionAnswer. An empty optional stands for a dialog closed
        // without a split.
        hooks.composition = [this](Money paid, std::vector<PaymentMethodAmount> proposal,
                                   bool) -> QCoro::Task<std::optional<std::vector<PaymentMethodAmount>>> {
            compositions.emplace_back(paid.roubles(), proposal);
            co_return compositionAnswer;
        };
        hooks.selectRental = [this](const RentalRecord& row) { selected.push_back(row.id); };
        runTask(changeRentalPaymentFromList(this, std::move(hooks), std::move(rows), choice, &applied));
    }
    // group_concat over no rows yields NULL, which COALESCE turns into empty text, so comparing
    // with "" proves that no operation was staged. Several operations would appear joined by
    // commas.
    std::string stagedKinds() {
        return sqlite3Output(file(),
                             "SELECT COALESCE(group_concat(json_extract(payload_json,'$.kind'), ','), '') FROM "
                             "next_entity_cache WHERE entity_type='business_operations'");
    }
    // Takes the complete JSON path including "$.", unlike operationField in the partial return
    // tests. SQLite extracts a JSON true as 1, which is why a flag is compared with "1".
    std::string stagedField(const std::string& path) {
        return sqlite3Output(file(), "SELECT json_extract(payload_json,'" + path +
                                         "') FROM next_entity_cache WHERE entity_type='business_operations'");
    }

    std::vector<std::pair<double, std::vector<PaymentMethodAmount>>> compositions;
    std::optional<std::vector<PaymentMethodAmount>> compositionAnswer;
    std::vector<std::int64_t> selected;
};

TEST_F(PaymentChangeFlowTest, CardOnAnUnpaidRentalStagesTheUpdateWithTheOwedAmount) {
    // With nothing paid, the whole 1200 roubles of the rental are owed, and the staged cash entry
    // must carry that sum.
    seedRunningRental(Json::object(), 0);
    change(listRows(), "Карта");
    ASSERT_TRUE(errors.empty()) << errorText();
    EXPECT_EQ(stagedKinds(), "rental_update");
    EXPECT_EQ(stagedField("$.cash_entries[0].payment_method"), "card");
    EXPECT_EQ(stagedField("$.cash_entries[0].amount"), "1200.0");
    EXPECT_EQ(shiftChecks, (std::vector<std::string>{"изменить оплату проката"}));
    ASSERT_EQ(confirmations.size(), 1U);
    // rfind with position 0 matches only at the start, so this checks the title before the bar and
    // leaves the wording of the question free.
    EXPECT_EQ(confirmations[0].rfind("Изменение способа оплаты|", 0), 0U);
    EXPECT_EQ(lastStatus(), "Оплата проката обновлена локально и поставлена в очередь");
    EXPECT_TRUE(applied.applied());
    EXPECT_EQ(selected.size(), 1U);
}

TEST_F(PaymentChangeFlowTest, TheChangeRefusesWithoutStoringAnything) {
    seedRunningRental(Json::object(), 0);
    // One returned item is enough to block the change of payment for the whole rental. The item is
    // seeded as active again further down, since otherwise this refusal would hide the next one.
    seedItem(kSeedItemB, kSeedBikeB, 600, "returned");
    std::string before = dump();
    change(listRows(), "Наличные");
    EXPECT_EQ(errorText(),
              "Часть инвентаря этого проката уже возвращена. Изменить срок, цену или оплату такого проката нельзя: "
              "закройте его — оплата примется при закрытии, а продление оформите новым прокатом.");
    EXPECT_EQ(errorTitles(), "Способ оплаты не изменён");
    EXPECT_EQ(dump(), before);

    // Only closed rows: nothing to change.
    seedItem(kSeedItemB, kSeedBikeB, 600, "active");
    std::vector<RentalRecord> rows = listRows();
    // The closed status is set on the rows in memory and not in the file, so the dump taken
    // afterwards still describes a running rental. The refusal follows from the rows handed in.
    for (RentalRecord& row : rows) row.status = "closed";
    errors.clear();
    before = dump();
    change(rows, "Карта");
    EXPECT_EQ(errorText(), "У закрытого проката нет единственного оплаченного платежа, который можно исправить.");
    EXPECT_EQ(dump(), before);

    // The shift check refuses: nothing is asked or stored.
    shiftOpen = false;
    // The dump from the previous step is still valid for comparison, because that step was just
    // shown to store nothing. Unlike the two refusals above, a failed shift check adds no entry to
    // errors from the flow.
    errors.clear();
    change(listRows(), "Карта");
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(dump(), before);
}

// A cached total past the bound of money is refused before it is spread over
// the items: never held at the bound and staged as amounts no one stated.
TEST_F(PaymentChangeFlowTest, ACachedTotalPastTheBoundOfMoneyIsRefused) {
    // 1e300 is a finite double, so a check for infinity or NaN would let it pass; it has to be
    // compared with the range of Money.
    seedRunningRental(Json::object({{"total_amount", 1e300}}), 0);
    const std::string before = dump();
    change(listRows(), "Карта");
    EXPECT_EQ(errorText(), "Сумма проката некорректна.");
    EXPECT_EQ(stagedKinds(), "");
    EXPECT_TRUE(dump() == before);
}

TEST_F(PaymentChangeFlowTest, AReopenedRentalAsksTheReasonFirst) {
    // The empty answer stands for a reason prompt that was dismissed. The flow then ends quietly:
    // no error is shown and the file stays as it was.
    reasonAnswers = {std::nullopt};
    std::vector<RentalRecord> rows = listRows();
    // The count is raised on the listed row alone, which is enough for the flow to ask for a
    // reason.
    rows.front().reopen_count = 1;
    const std::string before = dump();
    change(rows, "Карта");
    EXPECT_EQ(reasonPrompts, (std::vector<std::string>{"Причина изменения возобновлённого проката"}));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(dump(), before);
}

TEST_F(PaymentChangeFlowTest, AnAdministratorsCardOnAPaidRentalOpensTheAllocationPresetWithCard) {
    // An unset answer closes the allocation dialog without a split, so the test can look at the
    // proposal while nothing is staged.
    compositionAnswer.reset();
    change(listRows(), "Карта");
    ASSERT_TRUE(errors.empty()) << errorText();
    ASSERT_EQ(compositions.size(), 1U);
    EXPECT_DOUBLE_EQ(compositions[0].first, 1200);
    ASSERT_EQ(compositions[0].second.size(), 1U);
    // The seeded rental is fully paid with 1200 roubles, so there is no rest to collect and the
    // choice of card leads to the allocation. The proposal puts the entire paid sum on the chosen
    // method.
    EXPECT_EQ(compositions[0].second[0].payment_method, "card");
    EXPECT_EQ(compositions[0].second[0].amount, Money::fromRoubles(1200));
    EXPECT_EQ(stagedKinds(), "");
}

TEST_F(PaymentChangeFlowTest, TheAllocationStagesTheSplitAlone) {
    std::vector<RentalRecord> rows = listRows();
    for (RentalRecord& row : rows) row.employee_id = employee.id;
    // Parts that do not add up to the paid amount are refused.
    compositionAnswer =
        std::vector<PaymentMethodAmount>{{"cash", Money::fromRoubles(700)}, {"card", Money::fromRoubles(400)}};
    // The first split gives 700 + 400 = 1100 roubles against 1200 paid, so it is refused. The
    // second gives 700 + 500 = 1200 and goes through.
    const std::string before = dump();
    change(rows, "payment_allocation");
    EXPECT_EQ(errorTitles(), "Распределение оплаты не изменено");
    EXPECT_EQ(errorText(), "Сумма способов оплаты должна точно совпадать с полем «Оплачено».");
    EXPECT_EQ(dump(), before);

    errors.clear();
    // The refused attempt may have left its own prompt in the list, and the check below expects
    // exactly the one of the successful attempt.
    reasonPrompts.clear();
    compositionAnswer =
        std::vector<PaymentMethodAmount>{{"cash", Money::fromRoubles(700)}, {"card", Money::fromRoubles(500)}};
    change(rows, "payment_allocation");
    ASSERT_TRUE(errors.empty()) << errorText();
    EXPECT_EQ(stagedKinds(), "rental_admin_correction");
    EXPECT_EQ(stagedField("$.payment_allocation_only"), "1");
    // The answer listed cash first, but the staged splits come as card, then cash. A test that
    // reads a split by index has to follow the staged order.
    EXPECT_EQ(
        stagedField("$.payment_splits[0].payment_method") + "|" + stagedField("$.payment_splits[1].payment_method"),
        "card|cash");
    EXPECT_EQ(reasonPrompts, (std::vector<std::string>{"Причина исправления оплаты"}));
    EXPECT_EQ(lastStatus(), "Распределение оплаты сохранено локально и ожидает синхронизации");
    EXPECT_EQ(nextRuns.size(), 1U);
}

// A reload that fails after the change was stored reports the stored change
// (with the saved-anyway sentence), never "not changed": the change itself
// and the allocation alike.
TEST_F(PaymentChangeFlowTest, AFailingReloadAfterAStoredChangeSaysTheChangeIsKept) {
    seedRunningRental(Json::object(), 0);
    // Makes the reload fail while leaving storing intact, so the flow meets the error when the
    // operation is already in the cache.
    reloadFails = true;
    change(listRows(), "Карта");
    EXPECT_TRUE(errors.empty()) << errorText();
    EXPECT_EQ(stagedKinds(), "rental_update");
    EXPECT_EQ(lastStatus(),
              "Оплата проката обновлена локально и поставлена в очередь. Операция уже сохранена; данные экрана "
              "обновятся после синхронизации.");
    // The reload error goes to the log under the name of its step and not to the user as an error.
    // The allocation test below expects the same text under a different name.
    EXPECT_EQ(logs, std::vector<std::string>{"rental_payment_change:post_commit_refresh error=Нет связи с сервером"});
}

TEST_F(PaymentChangeFlowTest, AFailingReloadAfterAStoredAllocationSaysTheAllocationIsKept) {
    std::vector<RentalRecord> rows = listRows();
    for (RentalRecord& row : rows) row.employee_id = employee.id;
    compositionAnswer =
        std::vector<PaymentMethodAmount>{{"cash", Money::fromRoubles(700)}, {"card", Money::fromRoubles(500)}};
    // Set after the rows were listed, so the failure can only strike the flow's own reload.
    reloadFails = true;
    change(rows, "payment_allocation");
    EXPECT_TRUE(errors.empty()) << errorText();
    EXPECT_EQ(stagedKinds(), "rental_admin_correction");
    EXPECT_EQ(lastStatus(),
              "Распределение оплаты сохранено локально и ожидает синхронизации. Операция уже сохранена; данные "
              "экрана обновятся после синхронизации.");
    EXPECT_EQ(logs,
              std::vector<std::string>{"rental_payment_allocation:post_commit_refresh error=Нет связи с сервером"});
}

// What collecting a rental's payment takes: the rest by the chosen method;
// over a fully paid rental, nothing when the stored method (its code or its
// Russian word) is the chosen one, else a refusal.
TEST(RentalCollectAmountTest, AFullyPaidRentalTakesNothingByItsOwnMethod) {
    struct Case {
        const char* name;
        Json stored;  // payment_method
        double paid;
        const char* chosen;
        double amount;
        const char* method;
        const char* refusal;  // none: collected
    };
    // The total is 500 in each case. With 200 paid, 300 remain and are taken by card. With 500
    // paid, the stored method is matched after trimming and ignoring case, so " КАРТА " equals
    // "Карта". "mixed" and a null method name no single method to contradict the choice, so
    // nothing is collected. "client_balance" is refused with a message of its own, since it is not
    // a method a rental can be collected by.
    const Case cases[] = {
        {"the rest by the chosen method", "cash", 200, "Карта", 300, "card", nullptr},
        {"the stored code", "cash", 500, "Наличные", 0, "", nullptr},
        {"the stored word", "Наличные", 500, "Наличные", 0, "", nullptr},
        {"the stored word in capitals", " КАРТА ", 500, "Карта", 0, "", nullptr},
        {"mixed", "mixed", 500, "Перевод", 0, "", nullptr},
        {"nothing stored", nullptr, 500, "Перевод", 0, "", nullptr},
        {"another method", "card", 500, "Наличные", 0, "",
         "Прокат уже оплачен другим способом. Нужна аудируемая корректировка администратором."},
        {"another word", "Перевод", 500, "Наличные", 0, "",
         "Прокат уже оплачен другим способом. Нужна аудируемая корректировка администратором."},
        {"a word that is no method", "client_balance", 500, "Наличные", 0, "",
         "Для проката доступны только наличные, карта или перевод."},
    };
    for (const Case& c : cases) {
        const Json rental = {{"paid_amount", c.paid}, {"payment_method", c.stored}};
        // Both outcomes are checked: a case that names a refusal fails if the call returns, and a
        // case without one fails if it throws. The amount and method are compared only when the
        // call returns.
        try {
            const RentalCollectAmount collect =
                computeRentalCollectAmount(rental, c.chosen, true, Money::fromRoubles(500), false);
            EXPECT_EQ(c.refusal, nullptr) << c.name;
            EXPECT_EQ(collect.amount, Money::fromRoubles(c.amount)) << c.name;
            EXPECT_EQ(collect.method, c.method) << c.name;
        } catch (const StateError& error) {
            // ASSERT stops here when no refusal was expected, and the message then shows which
            // error came.
            ASSERT_NE(c.refusal, nullptr) << c.name << ": " << error.what();
            EXPECT_STREQ(error.what(), c.refusal) << c.name;
        }
    }
}

TEST(PresetPaymentProposalTest, TheBalancePartIsKept) {
    const std::vector<PaymentMethodAmount> current = {{"cash", Money::fromRoubles(800)},
                                                      {"client_balance", Money::fromRoubles(400)}};
    // Of 1200 roubles, 400 came from the client's balance and stay there, so the chosen card takes
    // the remaining 800. The chosen method comes first in the proposal and the balance part after
    // it.
    const std::vector<PaymentMethodAmount> proposal = presetPaymentProposal(current, "card", Money::fromRoubles(1200));
    ASSERT_EQ(proposal.size(), 2U);
    EXPECT_EQ(proposal[0].payment_method, "card");
    EXPECT_EQ(proposal[0].amount, Money::fromRoubles(800));
    EXPECT_EQ(proposal[1].payment_method, "client_balance");
    EXPECT_EQ(proposal[1].amount, Money::fromRoubles(400));
}

// The balance parts are summed in kopecks: 0,10 and 0,20 make exactly 0,30.
TEST(PresetPaymentProposalTest, BalancePartsAreSummedInKopecks) {
    const std::vector<PaymentMethodAmount> current = {{"client_balance", Money::fromRoubles(0.1)},
                                                      {"cash", Money::fromRoubles(1)},
                                                      {"client_balance", Money::fromRoubles(0.2)}};
    // As doubles, 0.1 + 0.2 gives slightly more than 0.3. In kopecks it is 10 + 20 = 30, which
    // leaves 130 - 30 = 100 for the card. The two balance parts come back merged into one, so the
    // proposal has two entries and not three.
    const std::vector<PaymentMethodAmount> proposal = presetPaymentProposal(current, "card", Money::fromRoubles(1.3));
    ASSERT_EQ(proposal.size(), 2U);
    EXPECT_EQ(proposal[0].amount, Money::fromKopecks(100));
    EXPECT_EQ(proposal[1].amount, Money::fromKopecks(30));
}

// Covers the legacy storage, where a rental is a row of rental_cache and its pending changes wait
// in outbox_operations. A payment change has to alter both together.
class LegacyPaymentPatchTest : public RentalChangeFlowTest {
protected:
    // The row starts unpaid, in cash and with no local state, so any other value read later was
    // written by the patch. The tests give offline rows a negative id and rows known to the server
    // a positive one.
    void seedLegacyRow(std::int64_t id, const char* group) {
        db().execute(
            "INSERT INTO rental_cache (id, client_name, inventory_id, inventory_name, tariff_type, price, "
            "payment_type, "
            "payment_status, status, start_time, created_at, group_id, local_state, cached_at) VALUES (?, 'Кузнецов', "
            "17, 'Stels', 'hourly', 450, 'Наличные', 'unpaid', 'active', '2025-06-01T10:00:00Z', "
            "'2025-06-01T10:00:00Z', ?, '', '2025-06-01T10:00:00Z')",
            {id, group});
    }
    // Fills in just the id and the group, leaving the other fields at their defaults; the flow
    // test sets the further ones it needs.
    RentalRecord row(std::int64_t id, const char* group) {
        RentalRecord r;
        r.id = id;
        r.group_id = group;
        return r;
    }
    std::string out(const std::string& sql) { return sqlite3Output(file(), sql); }
};

TEST_F(LegacyPaymentPatchTest, ARowOnTheServerIsPatchedAndAnOfflineRowFoldsIntoItsCreate) {
    seedLegacyRow(41, "g-1");
    seedLegacyRow(-3, "g-2");
    // The create is queued without payment fields, so the type and status read from its payload
    // below must have been put there by the patch. Its group and bike match the cached row -3.
    db().transaction([&] {
        queueLegacyRentalCreate(db(), clock(), "dev-1", Json::object({{"group_id", "g-2"}, {"inventory_id", 17}}));
    });
    // The blanks around the method are there to be trimmed: the queued patch and the cache row
    // must both hold "Карта" without them.
    patchLegacyRentalPayment(*database, clock(), "dev-1", " Карта ", row(41, "g-1"));
    patchLegacyRentalPayment(*database, clock(), "dev-1", "", row(-3, "g-2"));
    // Only row 41 gets a table.patch operation. A second one for row -3 would add a line to this
    // output, as a rental the server does not know yet has nothing there to patch.
    EXPECT_EQ(out("SELECT json_extract(payload_json,'$.payment_type') || '|' || row_id FROM outbox_operations WHERE "
                  "operation_type = 'table.patch'"),
              "Карта|41");
    EXPECT_EQ(out("SELECT json_extract(payload_json,'$.payment_type') || '|' || "
                  "json_extract(payload_json,'$.payment_status') FROM outbox_operations WHERE operation_type = "
                  "'rental.create'"),
              "Наличные|paid");
    // The local state shows which way each row went: -3 still waits for its create, while 41 waits
    // for its patch. The inner ORDER BY puts the negative id first.
    EXPECT_EQ(out("SELECT group_concat(id || ':' || payment_type || ':' || payment_status || ':' || local_state, ',') "
                  "FROM (SELECT * FROM rental_cache ORDER BY id)"),
              "-3:Наличные:paid:pending_create,41:Карта:paid:pending_patch");
}

// Two bikes rented offline as one group: each bike's pending create takes
// the payment change of its own row, through the flow.
TEST_F(LegacyPaymentPatchTest, EachBikeOfAnOfflineGroupTakesTheChange) {
    // Sends the flow down the legacy path, so it writes to the outbox instead of staging a
    // business operation.
    backend = BackendKind::legacy;
    // Both rows share the group g-2, so the group alone cannot tell their creates apart. The bike
    // differs, 17 and 18, and is present in each payload and each row.
    for (const auto& [id, bike] : {std::pair<std::int64_t, int>{-3, 17}, {-4, 18}}) {
        db().execute(
            "INSERT INTO rental_cache (id, client_name, inventory_id, inventory_name, tariff_type, price, "
            "payment_type, payment_status, status, start_time, created_at, group_id, local_state, cached_at) VALUES "
            "(?, 'Кузнецов', ?, 'Stels', 'hourly', 450, 'Наличные', 'unpaid', 'active', '2025-06-01T10:00:00Z', "
            "'2025-06-01T10:00:00Z', 'g-2', 'pending_create', '2025-06-01T10:00:00Z')",
            {id, bike});
        db().transaction([&] {
            queueLegacyRentalCreate(db(), clock(), "dev-1",
                                    Json::object({{"group_id", "g-2"}, {"inventory_id", bike}}));
        });
    }
    std::vector<RentalRecord> rows;
    // The rows are built by hand and must repeat the ids and bikes seeded above, because the flow
    // pairs a row with its create through them.
    for (const auto& [id, bike] : {std::pair<std::int64_t, std::int64_t>{-3, 17}, {-4, 18}}) {
        RentalRecord r = row(id, "g-2");
        r.inventory_id = bike;
        r.status = "active";
        r.payment_status = "unpaid";
        rows.push_back(r);
    }
    RentalPaymentChangeHooks hooks;
    runTask(changeRentalPaymentFromList(this, std::move(hooks), rows, "Карта", &applied));
    EXPECT_TRUE(errors.empty()) << errorText();
    // If both changes landed in the same create, one bike would still lack its payment type here.
    // Sorting by bike makes the joined text independent of the order in the queue.
    EXPECT_EQ(out("SELECT group_concat(bike || ':' || kind, ',') FROM (SELECT json_extract(payload_json, "
                  "'$.inventory_id') AS bike, json_extract(payload_json, '$.payment_type') AS kind FROM "
                  "outbox_operations WHERE operation_type = 'rental.create' ORDER BY bike)"),
              "17:Карта,18:Карта");
}

TEST_F(LegacyPaymentPatchTest, AFailingCacheRowLeavesNoQueuedPatch) {
    seedLegacyRow(41, "g-1");
    // The trigger aborts any update of rental_cache, which imitates a write that fails in the
    // middle of the patch.
    db().execute("CREATE TRIGGER fail_row BEFORE UPDATE ON rental_cache BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    // The error must reach the caller, and the queued operation must be undone with the cache
    // write. Otherwise the server would later receive a change that the local row does not show.
    EXPECT_ANY_THROW(patchLegacyRentalPayment(*database, clock(), "dev-1", "Карта", row(41, "g-1")));
    EXPECT_EQ(out("SELECT COUNT(*) FROM outbox_operations"), "0");
    EXPECT_EQ(out("SELECT payment_status FROM rental_cache WHERE id = 41"), "unpaid");
}

}  // namespace
}  // namespace nurv::testing
