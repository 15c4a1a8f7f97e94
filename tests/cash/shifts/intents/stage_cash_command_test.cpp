/*
 * Checks how a cash command is staged over a stored server drawer, and how events waiting in the
 * outbox change the drawer the next command observes. The tests save a drawer, put events and rows
 * beside it, then stage a command or read the projection through readServerDrawerForCommand.
 * Staging leaves three traces that are read back: a cache row, an outbox event and an intent in
 * app_meta. Refusals are mostly compared by their exact text, and several tests compare the stored
 * state before and after to show that a refusal wrote nothing.
 */
#include "cash/shifts/intents/stage_cash_command.h"

#include "cash/shifts/checks/cash_command_payload.h"
#include "cash/shifts/intents/cash_command_intent.h"
#include "cash/shifts/intents/offline_cash_chain.h"
#include "core/base/text.h"

#include <gtest/gtest.h>

#include "intents/cash_intents_fixture.h"
#include "support/sqlite3_cli.h"

namespace nurv {
namespace {

using testing::intentOperationId;
using testing::kIntentPoint;

class StageCashCommandTest : public testing::CashIntentsTest {
protected:
    // Flattens the three places staging writes to into "key|value" lines. Sorting makes two
    // snapshots comparable whatever order the rows are stored in. Events are represented by id and
    // status only, cache rows by their full payload.
    std::vector<std::string> fileState() {
        return testing::sqlite3Lines(file(),
                                     "SELECT entity_id || '|' || payload_json FROM next_entity_cache UNION ALL SELECT "
                                     "event_id || '|' || status FROM next_outbox_events UNION ALL SELECT key || '|' || "
                                     "value FROM app_meta WHERE key LIKE 'cash_%' ORDER BY 1");
    }
};

TEST_F(StageCashCommandTest, RowEventAndIntentInOneTransaction) {
    saveServerDrawer();
    stage(adjustment(1));
    EXPECT_EQ(count("SELECT COUNT(*) FROM next_outbox_events WHERE entity_type = 'business_operations'"), 1);
    const Json row = Json::parse(
        db().queryValue("SELECT payload_json FROM next_entity_cache WHERE entity_id = ?", {intentOperationId(1)})
            .get<std::string>());
    EXPECT_EQ(row.at("status"), "pending");
    EXPECT_EQ(row.at("revision"), 1);
    const Json intent = Json::parse(*meta(std::string(kCashCommandIntentKeyPrefix) + intentOperationId(1)));
    std::string keys;
    // Keys are joined in the order the JSON yields them, and the expected list is not
    // alphabetical, so this pins the order of the stored fields too. Adding, dropping or moving a
    // field fails here.
    for (const auto& entry : intent.items()) keys += entry.key() + ",";
    EXPECT_EQ(keys,
              "operation_id,kind,point_id,shift_id,state,requires_drawer,summary,fingerprint,occurred_at,created_at,");
    EXPECT_EQ(intent.at("state"), "QueuedUnacknowledged");
    EXPECT_EQ(intent.at("requires_drawer"), true);
    EXPECT_EQ(intent.at("created_at"), "2026-01-01T00:00:00.000Z");
    // Only the length is pinned, since the value itself depends on the command's payload.
    EXPECT_EQ(intent.at("fingerprint").get<std::string>().size(), 64U);
}

TEST_F(StageCashCommandTest, AnIdenticalRepeatStagesNothingAndAnotherPayloadIsRefused) {
    saveServerDrawer();
    EXPECT_FALSE(stage(adjustment(1)).alreadyStaged);
    const std::vector<std::string> before = fileState();
    EXPECT_TRUE(stage(adjustment(1)).alreadyStaged);
    EXPECT_EQ(fileState(), before);
    // The second argument changes the payload while the operation id remains that of command 1.
    // The id is already taken by different content, so this is an error and not a repeat.
    EXPECT_EQ(failureOf([&] { stage(adjustment(1, 60)); }), kCashOperationIdReusedMessage);
    EXPECT_EQ(fileState(), before);
    // A refused command is never staged again under its id.
    refuseOnServer(1);
    // Even after the server's refusal the id still counts as staged, and the outbox keeps its
    // single event. Trying the same change again therefore takes a new operation id.
    EXPECT_TRUE(stage(adjustment(1)).alreadyStaged);
    EXPECT_EQ(count("SELECT COUNT(*) FROM next_outbox_events"), 1);
}

TEST_F(StageCashCommandTest, StagingTwiceLeavesOneRowOneEventAndOneIntent) {
    saveServerDrawer();
    stage(adjustment(1));
    stage(adjustment(1));
    // The single line holds the counts of rows, events and intents in that order, so a repeat that
    // duplicated any one of them would show up as a 2 in its place.
    EXPECT_EQ(testing::sqlite3Lines(file(),
                                    "SELECT (SELECT COUNT(*) FROM next_entity_cache WHERE entity_type = "
                                    "'business_operations') || '|' || (SELECT COUNT(*) FROM next_outbox_events) || '|' "
                                    "|| (SELECT COUNT(*) FROM app_meta WHERE key LIKE 'cash_command_intent:%')"),
              (std::vector<std::string>{"1|1|1"}));
}

TEST_F(StageCashCommandTest, UnsettledCommandsBlockAllButShiftCommands) {
    saveServerDrawer();
    stage(adjustment(1));
    const std::vector<std::string> before = fileState();
    // Command 1 is still unsettled, so another adjustment is stopped by the general block, which
    // has its own exception type.
    EXPECT_THROW(stage(adjustment(2)), PendingCashCommandBlocked);
    EXPECT_EQ(fileState(), before);
    // A shift close gets past that block and is refused for a different reason: it would have to
    // chain over the pending adjustment, and the chain does not take changes of that kind.
    EXPECT_EQ(failureOf([&] { stage(shiftClose(3)); }),
              "Изменение или удаление старой кассовой записи не включается в офлайн-цепочку. Сначала синхронизируйте "
              "кассу.");
    EXPECT_EQ(fileState(), before);
}

TEST_F(StageCashCommandTest, AShiftCloseChainsOverAPendingCashIncome) {
    saveServerDrawer(1000);
    // Of the three pending incomes only this one is both in cash and at the drawer's point. The
    // card income and the one at the other point must leave the projection alone, so the drawer
    // stands at 1000 + 500 = 1500.
    putEvent("e-income", "cash_operations", "i-1",
             {{"type", "income"}, {"amount", 500}, {"payment_method", "cash"}, {"point_id", kIntentPoint}}, "Pending",
             1);
    putEvent("e-card", "cash_operations", "i-2",
             {{"type", "income"}, {"amount", 700}, {"payment_method", "card"}, {"point_id", kIntentPoint}}, "Pending",
             2);
    putEvent("e-other", "cash_operations", "i-3",
             {{"type", "income"}, {"amount", 900}, {"payment_method", "cash"}, {"point_id", "other"}}, "Pending", 3);
    // The amount handed to the close is the projected 1500 and not the server's 1000, because that
    // is what the close is checked against when it chains.
    stage(shiftClose(1, 1500));
    const Json event = Json::parse(
        db().queryValue("SELECT payload_json FROM next_outbox_events WHERE entity_id = ?", {intentOperationId(1)})
            .get<std::string>());
    EXPECT_EQ(event.at("offline_chain_version"), 1);
    // Only events that moved this drawer are named as predecessors; e-card and e-other are absent
    // although they are pending as well.
    EXPECT_EQ(event.at("offline_predecessor_event_ids"), Json::array({"e-income"}));
    // The base fields describe the saved server drawer, before any local event is applied, while
    // the observed amount includes those events.
    EXPECT_EQ(event.at("offline_base_drawer_version"), 12);
    EXPECT_EQ(event.at("offline_base_drawer_hash"), std::string(64, 'c'));
    // Comparing the dumped text also pins the number's form: a whole amount is written as 1000,
    // and 1000.0 would fail.
    EXPECT_EQ(event.at("offline_base_expected_amount").dump(), "1000");
    EXPECT_EQ(event.at("observed_expected_amount").dump(), "1500");
    EXPECT_FALSE(event.contains("status"));
    // The same facts are read again with SQLite's own JSON functions: chain version 1, the one
    // predecessor, and 1500 - 1000 = 500 as the part added by the chain.
    EXPECT_EQ(testing::sqlite3Lines(file(),
                                    "SELECT json_extract(payload_json, '$.offline_chain_version') || '|' || "
                                    "json_extract(payload_json, '$.offline_predecessor_event_ids[0]') || '|' "
                                    "|| (json_extract(payload_json, '$.observed_expected_amount') - "
                                    "json_extract(payload_json, '$.offline_base_expected_amount')) FROM "
                                    "next_outbox_events WHERE entity_type = 'business_operations'"),
              (std::vector<std::string>{"1|e-income|500"}));
    // The chain's projection for the next command includes the close itself.
    const CashDrawerSnapshot projected = readServerDrawerForCommand(cache(), RentalPoint{1, "Центр", kIntentPoint});
    // The close changes the last event of the chain but not the money, so the amount is still
    // 1500.
    EXPECT_DOUBLE_EQ(projected.current_amount.roubles(), 1500);
    const std::string closeEvent =
        db().queryValue("SELECT event_id FROM next_outbox_events WHERE entity_id = ?", {intentOperationId(1)})
            .get<std::string>();
    // The projection gives the event id in lower case, so the stored id is lowered before
    // comparing.
    EXPECT_EQ(projected.optimistic_operation_id, toLowerText(closeEvent));
    // The same close again is the same command.
    EXPECT_TRUE(stage(shiftClose(1, 1500)).alreadyStaged);
}

TEST_F(StageCashCommandTest, AShiftCloseWithoutChainChecksTheShownAmount) {
    saveServerDrawer(1000);
    // One kopeck of difference is enough for a refusal. The message shows both amounts, the whole
    // one without kopecks.
    EXPECT_EQ(failureOf([&] { stage(shiftClose(1, 999.99)); }),
              "Касса изменилась, пока окно смены было открыто: ожидалось "
              "999,99 ₽, "
              "сейчас "
              "1 000 ₽. "
              "Откройте "
              "окно "
              "смены "
              "ещё раз и проверьте сумму.");
    // The extra 0.004 is less than half a kopeck and vanishes once the amount is held in kopecks,
    // so it equals the drawer's 1000. Using id 1 again also shows that the refused try left no
    // intent behind, or the other amount would have been reported as a reused id.
    stage(shiftClose(1, 1000.004));
    const Json event = Json::parse(
        db().queryValue("SELECT payload_json FROM next_outbox_events WHERE entity_id = ?", {intentOperationId(1)})
            .get<std::string>());
    EXPECT_EQ(event.at("observed_drawer_version"), 12);
    // No event was waiting, so the close carries the observed server drawer directly and has no
    // chain fields.
    EXPECT_FALSE(event.contains("offline_chain_version"));
}

TEST_F(StageCashCommandTest, TheChainRefusesTwoServerBasesAndWantsAStoredDrawer) {
    const RentalPoint point{1, "Центр", kIntentPoint};
    // This has to run before saveServerDrawer below: without a stored drawer there is no base to
    // project from, and the refusal names the point.
    EXPECT_EQ(failureOf([&] { readServerDrawerForCommand(cache(), point); }),
              "Нет сохранённого серверного снимка кассы точки «Центр». Подключитесь к интернету и один раз обновите "
              "кассу.");
    // No drawer is stored for this point either, yet the message is about the id, so the id's form
    // is checked before the drawer is looked up.
    EXPECT_EQ(failureOf([&] {
                  readServerDrawerForCommand(cache(), RentalPoint{2, "Склад", "12"});
              }),
              "point id должен быть серверным UUID.");
    saveServerDrawer(1000);
    // This open names version 12 with the saved hash, which agrees with the stored drawer and
    // would chain on its own.
    putEvent("e-open", "business_operations", intentOperationId(7),
             {{"kind", "cash_shift_open"},
              {"point_id", kIntentPoint},
              {"observed_drawer_version", 12},
              {"observed_drawer_hash", std::string(64, 'c')},
              {"observed_expected_amount", 1000}},
             "Pending", 1);
    // The hash and the amount are the same as in the first open; version 13 alone makes it a
    // second server base. Two bases cannot be joined into one projection, so the read refuses
    // instead of choosing one.
    putEvent("e-open-2", "business_operations", intentOperationId(8),
             {{"kind", "cash_shift_open"},
              {"point_id", kIntentPoint},
              {"observed_drawer_version", 13},
              {"observed_drawer_hash", std::string(64, 'c')},
              {"observed_expected_amount", 1000}},
             "Pending", 2);
    EXPECT_EQ(failureOf([&] { readServerDrawerForCommand(cache(), point); }),
              "Офлайн-цепочка кассы содержит два разных серверных основания. Нужна синхронизация перед новой сменой.");
}

TEST_F(StageCashCommandTest, RentalDepositsInCashMoveTheChain) {
    saveServerDrawer(1000);
    const std::string rental = intentOperationId(5);
    // The deposit rows are tied to the rental only through their ids, which are derived from the
    // rental's id and a fixed suffix. Another suffix here would leave the rows unfound and the
    // drawer unmoved.
    putRow("cash_operations", nameBasedCashUuid(rental, "rental-deposit-cash:receive"),
           {{"type", "rental_deposit_receive"}, {"amount", "3000"}, {"payment_method", "cash"}});
    // The return is recognised as cash by its display text, the receipt by its payment method, and
    // the amount may be text or a number. Together they give 1000 + 3000 - 1000 = 3000.
    putRow("cash_operations", nameBasedCashUuid(rental, "rental-deposit-cash:return"),
           {{"type", "rental_deposit_return"}, {"amount", 1000}, {"payment_type_display", "Наличные"}});
    // The event is dead-lettered and its deposits count all the same; the payload holds no
    // amounts, since these come from the cached rows.
    putEvent("e-rental", "business_operations", rental, {{"kind", "rental_create"}, {"point_id", kIntentPoint}},
             "DeadLetter", 1);
    EXPECT_DOUBLE_EQ(
        readServerDrawerForCommand(cache(), RentalPoint{1, "Центр", kIntentPoint}).current_amount.roubles(), 3000);
}

// A business operation's deposit rows are looked up only under an id that
// reads, lower-cased and trimmed, as a dashed UUID: its other spellings (no
// dashes, braces, a local id) leave the drawer as it is and refuse nothing.
TEST_F(StageCashCommandTest, RentalDepositsAreLookedUpOnlyUnderAUuidId) {
    saveServerDrawer(1000);
    const std::string rental = intentOperationId(5);
    putRow("cash_operations", nameBasedCashUuid(rental, "rental-deposit-cash:receive"),
           {{"type", "rental_deposit_receive"}, {"amount", 3000}, {"payment_method", "cash"}});
    // A drawer of 4000 means the 3000 deposit was found and added to the saved 1000; a drawer of
    // 1000 means the id led to no deposit row.
    const struct {
        std::string entityId;
        double drawer;
    } cases[] = {
        {rental, 4000},
        {" " + toUpperText(rental) + " ", 4000},
        {"c0c0c0c0000040008000000000000005", 1000},
        {"{" + rental + "}", 1000},
        {"rental-5", 1000},
    };
    for (const auto& c : cases) {
        // Events of the earlier case are removed so that deposits are not counted again. The
        // deposit row itself stays in the cache for all cases.
        db().execute("DELETE FROM next_outbox_events");
        putEvent("e-rental", "business_operations", c.entityId, {{"kind", "rental_create"}, {"point_id", kIntentPoint}},
                 "Pending", 1);
        EXPECT_DOUBLE_EQ(
            readServerDrawerForCommand(cache(), RentalPoint{1, "Центр", kIntentPoint}).current_amount.roubles(),
            c.drawer)
            << c.entityId;
    }
}

// Only cash rows (under either name, whatever their case and blanks) and
// business operations move the drawer; an event of another type with a cash
// income's payload leaves it as it is.
TEST_F(StageCashCommandTest, OnlyCashRowsAndBusinessOperationsMoveTheChain) {
    saveServerDrawer(1000);
    const Json income{{"type", "income"}, {"amount", 200}, {"payment_method", "cash"}, {"point_id", kIntentPoint}};
    // All four events share one payload, so only the entity type decides. The two spellings of
    // cash operations count, one of them already in Sending, which gives 1000 + 2 * 200 = 1400.
    putEvent("e-rental-row", "rentals", "r-1", income, "Pending", 1);
    putEvent("e-spaced", " Cash_Operations ", "i-1", income, "Pending", 2);
    putEvent("e-slashed", "cash/operations", "i-2", income, "Sending", 3);
    putEvent("e-client", "clients", "c-1", income, "Pending", 4);
    const CashDrawerSnapshot projected = readServerDrawerForCommand(cache(), RentalPoint{1, "Центр", kIntentPoint});
    EXPECT_DOUBLE_EQ(projected.current_amount.roubles(), 1400);
    // e-client comes later in the queue, but an event that moves nothing does not become the
    // projection's last operation.
    EXPECT_EQ(projected.optimistic_operation_id, "e-slashed");
}

// The chain reads each event's columns in place: upper-cased and spaced
// texts project the drawer as their plain forms do, and an unreadable or
// empty payload moves nothing.
TEST_F(StageCashCommandTest, TheChainReadsSpacedAndUnreadableEventsAsTheirPlainForms) {
    const RentalPoint point{1, "Центр", kIntentPoint};
    saveServerDrawer(1000);
    // The amount is text with a decimal comma, so 250,50 has to be read as 250.5 for the expected
    // total of 1250.5.
    const auto incomeAt = [](const std::string& pointId, const std::string& type, const std::string& method) {
        return Json{{"type", type}, {"amount", "250,50"}, {"payment_method", method}, {"point_id", pointId}};
    };
    putEvent(" E-Text ", " Cash_Operations ", " I-1 ",
             incomeAt(" " + toUpperText(kIntentPoint) + " ", " Income ", " Наличные "), "Pending", 1);
    putEvent("e-broken", "cash_operations", "i-2", incomeAt(kIntentPoint, "income", "cash"), "Pending", 2);
    // The payload is cut off in the middle by a direct update, because the helper writes whole
    // JSON values and cannot produce broken text.
    db().execute(
        "UPDATE next_outbox_events SET payload_json = '{\"type\": \"income\", \"amount\": ' WHERE "
        "event_id = 'e-broken'");
    putEvent("e-empty", "cash_operations", "i-3", incomeAt(kIntentPoint, "income", "cash"), "Pending", 3);
    db().execute("UPDATE next_outbox_events SET payload_json = '' WHERE event_id = 'e-empty'");
    const CashDrawerSnapshot messy = readServerDrawerForCommand(cache(), point);
    // The first projection has been taken by now. The outbox is emptied so that the plain income
    // replaces the messy one instead of adding to it.
    db().execute("DELETE FROM next_outbox_events");
    putEvent("e-text", "cash_operations", "i-1", incomeAt(kIntentPoint, "income", "cash"), "Pending", 1);
    const CashDrawerSnapshot plain = readServerDrawerForCommand(cache(), point);
    EXPECT_DOUBLE_EQ(plain.current_amount.roubles(), 1250.5);
    EXPECT_DOUBLE_EQ(messy.current_amount.roubles(), plain.current_amount.roubles());
    // The later broken and empty events do not take over the last operation either, and " E-Text "
    // is reported as e-text.
    EXPECT_EQ(messy.optimistic_operation_id, plain.optimistic_operation_id);
    EXPECT_EQ(messy.drawer_version, plain.drawer_version);
    EXPECT_EQ(messy.drawer_hash, plain.drawer_hash);
}

}  // namespace
}  // namespace nurv
