/*
 * Checks how cached client rows become a list with one entry per person, and how debts are
 * filtered, ordered and summed for it. The rule tests work on records built in memory: the
 * identity key says which rows are one person, and the preference says which of them is kept. The
 * cache tests then run the whole path on a seeded store with a fixed clock: rows and debts are
 * read, copies merged, open debts added and the result sorted. The list built in slices over the
 * event loop is held against the one built in one go.
 */
#include "cache/lists/cached_client_lists.h"
#include "cache/lists/client_list_rules.h"
#include "cache/records/projections/client_projection.h"
#include "seeded_entity_cache.h"

#include <gtest/gtest.h>

#include "support/async_test.h"

#include <QCoreApplication>

#include <algorithm>

namespace nurv {
namespace {

// Builds a row in memory without writing it to a store. The defaults, revision 1 and no change
// time, are the same for both sides of a comparison, so a case needs to set only what should
// decide it.
CachedEntityRecord clientRow(std::string id, Json payload, std::int64_t revision = 1,
                             std::optional<std::string> changedAt = std::nullopt) {
    CachedEntityRecord row;
    row.entity_type = "clients";
    row.entity_id = std::move(id);
    row.payload = std::move(payload);
    row.revision = revision;
    row.changed_at = std::move(changedAt);
    return row;
}

TEST(ClientListRulesTest, IdentityKeysAndCompleteness) {
    struct Case {
        Json payload;
        const char* id;
        const char* key;
        int completeness;
    };
    // The key is taken from the normalized phone, then from the phone, then from the id. "8 (916)
    // 123-45-67" becomes +79161234567, while "12-34" cannot be brought to that form and is used as
    // it stands, trimmed. A phone adds nothing to completeness and a name adds 1, so the first
    // case scores 1 and the second 0. Blank texts score nothing.
    const Case cases[] = {
        {{{"phone", "8 (916) 123-45-67"}, {"full_name", "Иванов"}}, "a", "phone:+79161234567", 1},
        {{{"normalized_phone", "+79161234567"}, {"phone", "junk"}}, "b", "phone:+79161234567", 0},
        {{{"phone", " 12-34 "}}, "c", "phone:12-34", 0},
        {{{"full_name", "Без Телефона"},
          {"document_note", "паспорт"},
          {"comment", "к"},
          {"photo_url", "p"},
          {"club_card", true}},
         " cl-x ",
         "id:cl-x",
         10},
        {{{"address", "  "}, {"photo_url", ""}}, "d", "id:d", 0},
    };
    for (const Case& c : cases) {
        const ClientRecord client = projectClientRecord(clientRow(c.id, c.payload));
        EXPECT_EQ(clientIdentityKey(client), c.key) << c.payload.dump();
        EXPECT_EQ(clientRecordCompleteness(client), c.completeness) << c.payload.dump();
    }
    // Without a local id the numeric one makes the key, and a blank local id counts as none;
    // otherwise such clients would share the key of an empty id and be merged.
    ClientRecord unnamed;
    unnamed.id = 4711;
    EXPECT_EQ(clientIdentityKey(unnamed), "id:4711");
    unnamed.local_client_id = "  ";
    EXPECT_EQ(clientIdentityKey(unnamed), "id:4711");
}

TEST(ClientListRulesTest, PreferenceDecidesByUpdateRevisionCompletenessThenCreation) {
    struct Case {
        const char* what;
        CachedEntityRecord chosen;
        CachedEntityRecord candidate;
        bool replaces;
    };
    const Json bare = {{"full_name", "Иванов"}};
    const Json full = {{"full_name", "Иванов"}, {"document_number", "1"}};
    // Each rule is asked only when those before it leave a tie. A change one second later beats
    // revision 9 against 1, and revision 2 beats a fuller record at revision 1. A time that cannot
    // be read counts as missing, and a missing time loses to a present one. The payload's
    // updated_at goes before the row's changed_at: in the fifth case 5 March stands against 4
    // March, and the row's January date is not used.
    const Case cases[] = {
        {"later update wins", clientRow("h", {{"updated_at", "2026-03-01T10:00:00Z"}}, 9),
         clientRow("n", {{"updated_at", "2026-03-01T10:00:01Z"}}), true},
        {"earlier update loses", clientRow("h", bare, 1, "2026-03-02T10:00:00Z"),
         clientRow("n", full, 9, "2026-03-01T10:00:00Z"), false},
        {"only the candidate has a time", clientRow("h", bare, 5), clientRow("n", bare, 1, "2026-03-01T10:00:00Z"),
         true},
        {"only the chosen has a time", clientRow("h", {{"updated_at", "2026-03-01"}}),
         clientRow("n", {{"updated_at", "недавно"}}, 5), false},
        {"payload time before row time", clientRow("h", {{"updated_at", "2026-03-05T00:00:00Z"}}, 1, "2026-01-01"),
         clientRow("n", bare, 1, "2026-03-04T00:00:00Z"), false},
        {"higher revision", clientRow("h", full, 1), clientRow("n", bare, 2), true},
        {"lower revision", clientRow("h", bare, 3), clientRow("n", full, 2), false},
        {"more complete", clientRow("h", bare, 2), clientRow("n", full, 2), true},
        {"less complete", clientRow("h", full, 2), clientRow("n", bare, 2), false},
        {"created later", clientRow("h", {{"full_name", "A"}, {"created_at", "2026-01-01"}}),
         clientRow("n", {{"full_name", "A"}, {"created_at", "2026-01-02"}}), true},
        {"created earlier", clientRow("h", {{"full_name", "A"}, {"created_at", "2026-01-02"}}),
         clientRow("n", {{"full_name", "A"}, {"created_at", "2026-01-01"}}), false},
        {"only the candidate's creation reads", clientRow("h", {{"full_name", "A"}, {"created_at", "?"}}),
         clientRow("n", {{"full_name", "A"}, {"created_at", "2026-01-01"}}), true},
        {"nothing decides", clientRow("h", bare), clientRow("n", bare), false},
    };
    for (const Case& c : cases) {
        // The rows go in beside the projected records because the revision and the fallback change
        // time are set on the row. On a full tie the answer is false, so the record chosen first
        // stays.
        EXPECT_EQ(preferClientCandidate(projectClientRecord(c.chosen), c.chosen, projectClientRecord(c.candidate),
                                        c.candidate),
                  c.replaces)
            << c.what;
    }
}

TEST(ClientListRulesTest, DebtFilterAndOrder) {
    ClientDebtRecord debt;
    debt.client_id = "cl-1";
    debt.status = "Open ";
    // 0.004 roubles is less than half a kopeck and rounds to zero, so the debt is not open despite
    // its status; 0.005 rounds up to one kopeck and is. The status is trimmed and its case
    // ignored.
    debt.outstanding_amount = Money::fromRoubles(0.004);
    EXPECT_TRUE(matchesClientDebtFilter(debt, "", false));
    EXPECT_FALSE(matchesClientDebtFilter(debt, "", true));
    debt.outstanding_amount = Money::fromRoubles(0.005);
    EXPECT_TRUE(matchesClientDebtFilter(debt, " cl-1 ", true));
    EXPECT_FALSE(matchesClientDebtFilter(debt, "cl-2", false));
    // The status must match as a whole word: "opened" does not pass for "open", even with an
    // amount outstanding.
    debt.status = "opened";
    EXPECT_FALSE(matchesClientDebtFilter(debt, "cl-1", true));

    ClientDebtRecord later = debt;
    later.occurred_at = debt.occurred_at + std::chrono::seconds(1);
    EXPECT_TRUE(compareClientDebtsNewestFirst(later, debt));
    EXPECT_FALSE(compareClientDebtsNewestFirst(debt, later));
}

class CachedClientListsTest : public testing::SeededEntityCacheTest {
protected:
    void SetUp() override {
        SeededEntityCacheTest::SetUp();
        // The clock is set to a fixed instant later than the dated debts, since a debt without a
        // date takes the current time and the tests compare with it.
        clock.setNow(*Instant::parseIso8601("2026-04-01T12:00:00Z"));
    }
    static std::vector<std::string> idsOf(const std::vector<ClientDebtRecord>& debts) {
        std::vector<std::string> ids;
        // A debt is labelled by its reason, or by its client when it has none, which is enough to
        // tell the seeded open debts apart.
        for (const ClientDebtRecord& debt : debts) ids.push_back(debt.reason.empty() ? debt.client_id : debt.reason);
        return ids;
    }
};

TEST_F(CachedClientListsTest, ClientsAreShownOncePerPersonWithTheirOpenDebts) {
    const std::vector<ClientRecord> clients = listCachedClients(*store, clock);
    std::vector<std::string> names;
    for (const ClientRecord& client : clients) names.push_back(clientDisplayName(client));
    // The client with only a phone has an empty name and sorts first. Merging goes by identity key
    // and not by name, so the two people called Сидоров Олег both stay.
    EXPECT_EQ(names, (std::vector<std::string>{"", "Иванов Пётр Сергеевич", "Петрова Анна", "Сидоров Олег",
                                               "Сидоров Олег", "Числов Ян"}));
    ASSERT_EQ(clients.size(), 6u);
    EXPECT_EQ(clients[0].local_client_id, "cl-phone-only");
    EXPECT_EQ(clients[1].local_client_id, "cl-ivanov");
    EXPECT_EQ(clients[2].local_client_id, "cl-petrova");
    EXPECT_NE(clients[3].local_client_id, clients[4].local_client_id);
    EXPECT_EQ(clients[5].local_client_id, "42");
    EXPECT_DOUBLE_EQ(clients[1].debt_balance.roubles(), 500);
    EXPECT_DOUBLE_EQ(clients[2].debt_balance.roubles(), 0.01);  // the stored 0.005 read to the kopeck
    EXPECT_DOUBLE_EQ(clients[0].debt_balance.roubles(), 0);
    EXPECT_DOUBLE_EQ(clients[5].debt_balance.roubles(), 75.5);

    // The limit is applied to the merged and sorted list: the second entry is the same client as
    // in the full one.
    const std::vector<ClientRecord> firstTwo = listCachedClients(*store, clock, 2);
    ASSERT_EQ(firstTwo.size(), 2u);
    EXPECT_EQ(firstTwo[1].local_client_id, "cl-ivanov");
}

TEST_F(CachedClientListsTest, APassReadsClientsAndDebtsOnceThroughItsMemo) {
    EntityQueryMemo memo(*store);
    const std::vector<ClientRecord> first = listCachedClients(*store, clock, 10000, &memo);
    EXPECT_EQ(memo.rowReadCount(), 2u);  // clients, client_debts
    // This write comes after the memo has read the clients, so the list made with the memo keeps
    // its old size and the one made without it is longer by one. Totals taken with the same memo
    // reuse its debts, which keeps the count of reads at two.
    store->runEntityCacheTransaction([&](SqliteDatabase& db) {
        store->upsertEntityCacheRow(db, std::nullopt, "cl-new", "clients", Json{{"full_name", "Новый Клиент"}},
                                    std::nullopt);
    });
    EXPECT_EQ(listCachedClients(*store, clock, 10000, &memo).size(), first.size());
    sumOpenClientDebts(*store, clock, std::nullopt, &memo);
    EXPECT_EQ(memo.rowReadCount(), 2u);
    EXPECT_EQ(listCachedClients(*store, clock).size(), first.size() + 1);
}

// What a list shows of each client, to compare two lists whole.
std::vector<std::string> summaries(const std::vector<ClientRecord>& clients) {
    std::vector<std::string> lines;
    // An unset id or creation time is written as a dash, so it differs from an empty one. The
    // balance is printed with six decimals, so a difference of one kopeck shows.
    for (const ClientRecord& c : clients)
        lines.push_back(std::to_string(c.id) + "|" + c.local_client_id.value_or("-") + "|" + clientDisplayName(c) +
                        "|" + c.phone + "|" + c.phone_normalized + "|" + std::to_string(c.debt_balance.roubles()) +
                        "|" + c.created_at.value_or("-") + "|" + (c.has_card ? "card" : "") + "|" + c.local_state);
    return lines;
}

TEST_F(CachedClientListsTest, AListBuiltInSlicesIsTheListBuiltInOneGo) {
    // More people, and a second copy of one of them, so that slices end
    // between the copies; people of one name, whose order is the order they
    // came in, so that slices of the sort end among them.
    store->runEntityCacheTransaction([&](SqliteDatabase& db) {
        // The phone ends in i modulo 9, so rows 0 and 9, 1 and 10, 2 and 11 share one: twelve rows
        // come to nine people.
        for (int i = 0; i < 12; ++i)
            store->upsertEntityCacheRow(db, std::nullopt, "cl-extra-" + std::to_string(i), "clients",
                                        Json{{"full_name", "Клиент " + std::to_string(12 - i)},
                                             {"phone", "+7900000" + std::to_string(1000 + i % 9)}},
                                        std::nullopt);
        // Each phone is new, so none of these merge. Rows 0 to 4 share one name, and 5 and 6 take
        // a name that one of the rows above also has. Even rows are dated, from 1 to 7 February,
        // and odd ones are not.
        for (int i = 0; i < 7; ++i)
            store->upsertEntityCacheRow(
                db, i % 2 == 0 ? std::optional<std::string>("2026-02-0" + std::to_string(i + 1)) : std::nullopt,
                "cl-namesake-" + std::to_string(i), "clients",
                Json{{"full_name", i < 5 ? "Тёзкин Иван" : "Клиент 3"},
                     {"phone", "+7900111" + std::to_string(2000 + i)}},
                std::nullopt);
    });
    struct Case {
        std::size_t limit;
        std::size_t rowsPerCheck;
        std::size_t itemsPerSlice;
    };
    // The time allowed for a slice is zero, so a check always finds it used up, and the two sizes
    // alone decide where the work pauses. Sizes of 1 pause as often as possible, large ones leave
    // a stage whole, and the limits 4 and 9 cut the list short.
    for (const Case& c : {Case{10000, 1, 1}, Case{10000, 3, 2}, Case{10000, 1000, 5}, Case{10000, 7, 10000},
                          Case{4, 1, 3}, Case{9, 2, 1}}) {
        SCOPED_TRACE(std::to_string(c.limit) + " per " + std::to_string(c.rowsPerCheck) + ", " +
                     std::to_string(c.itemsPerSlice) + " a slice");
        EntityQueryMemo whole(*store);
        const std::vector<ClientRecord> expected = listCachedClients(*store, clock, c.limit, &whole);
        // Guards against two nearly empty lists being equal; the smallest limit, 4, still passes.
        ASSERT_GT(expected.size(), 3u);
        // The sliced list gets a memo of its own, so it cannot borrow the rows just read for the
        // expected one, and the count below is of its own reads. Memo and turns are declared
        // before the task, which refers to them, and so outlive it.
        EntityQueryMemo memo(*store);
        EventLoopTurns turns;
        testing::StartedTask<std::optional<std::vector<ClientRecord>>> sliced(listCachedClientsInSlices(
            *store, clock, c.limit, memo, turns,
            ClientListSlices{std::chrono::steady_clock::duration::zero(), c.rowsPerCheck, c.itemsPerSlice}));
        EXPECT_FALSE(sliced.done());  // the first turn comes after the debts
        ASSERT_TRUE(testing::spinUntil([&] { return sliced.done(); }));
        const std::optional<std::vector<ClientRecord>> list = sliced.result();
        ASSERT_TRUE(list.has_value());
        EXPECT_EQ(summaries(*list), summaries(expected));
        EXPECT_EQ(memo.rowReadCount(), 2u);  // clients, client_debts: once each, as in one go
    }
    // People of one name stand in the order of the read: the newest change
    // first, the undated after, the later written first among them.
    EntityQueryMemo whole(*store);
    std::vector<std::string> namesakes;
    for (const ClientRecord& client : listCachedClients(*store, clock, 10000, &whole))
        if (clientDisplayName(client) == "Тёзкин Иван") namesakes.push_back(client.local_client_id.value_or("-"));
    // Rows 4, 2 and 0 are dated 5, 3 and 1 February; 3 and 1 have no date, and 3 was written after
    // 1.
    EXPECT_EQ(namesakes, (std::vector<std::string>{"cl-namesake-4", "cl-namesake-2", "cl-namesake-0", "cl-namesake-3",
                                                   "cl-namesake-1"}));
}

TEST_F(CachedClientListsTest, AListBuiltInSlicesGivesNoneWhenItsTurnsStop) {
    // With 0 the stop comes at once, while the first turn is still waiting; the larger numbers let
    // some slices run first.
    for (int hops : {0, 1, 3, 6}) {
        SCOPED_TRACE(hops);
        EntityQueryMemo memo(*store);
        EventLoopTurns turns;
        testing::StartedTask<std::optional<std::vector<ClientRecord>>> sliced(listCachedClientsInSlices(
            *store, clock, 10000, memo, turns, ClientListSlices{std::chrono::steady_clock::duration::zero(), 1}));
        // The stop comes after `hops` queued calls, each queued behind the
        // turn then pending: the list is stopped within its slices.
        std::function<void(int)> stopLater = [&](int left) {
            if (left == 0) {
                turns.stop();
                return;
            }
            // The call holds stopLater by reference, so the chain has to run out within this pass
            // of the loop. The wait below lasts until the list ends, which here the last call
            // brings about.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [&stopLater, left] { stopLater(left - 1); }, Qt::QueuedConnection);
        };
        stopLater(hops);
        ASSERT_TRUE(testing::spinUntil([&] { return sliced.done(); }));
        // A stopped list gives nothing at all, so a caller cannot take a half-built one for the
        // whole, and no turn is left waiting.
        EXPECT_FALSE(sliced.result().has_value());
        EXPECT_EQ(turns.pendingCount(), 0u);
    }
}

TEST_F(CachedClientListsTest, DebtsOfAllOrOneClientNewestFirst) {
    const std::vector<ClientDebtRecord> all = listCachedClientDebts(*store, clock, std::nullopt);
    ASSERT_EQ(all.size(), 6u);
    // The undated debt counts as occurring now.
    EXPECT_EQ(all[0].client_id, "cl-petrova");
    EXPECT_EQ(all[0].occurred_at, clock.now());
    EXPECT_EQ(all[1].reason, "царапина");
    EXPECT_EQ(all[5].client_id, "42");

    // A blank client id means every client, just as an unset one does. Two of the six debts are
    // not open and drop out.
    const std::vector<ClientDebtRecord> open = listCachedClientDebts(*store, clock, std::string(" "), true);
    EXPECT_EQ(idsOf(open), (std::vector<std::string>{"cl-petrova", "царапина", "cl-ivanov", "42"}));

    // Without the open-only flag the closed debt is listed too, in its place by date.
    const std::vector<ClientDebtRecord> ivanov = listCachedClientDebts(*store, clock, std::string(" cl-ivanov "));
    ASSERT_EQ(ivanov.size(), 3u);
    EXPECT_EQ(ivanov[0].reason, "царапина");
    EXPECT_DOUBLE_EQ(ivanov[0].amount.roubles(), 200);
    EXPECT_EQ(ivanov[1].source_type, "manual_damage");
    EXPECT_EQ(ivanov[1].rental_id, "rent-group");
    EXPECT_FALSE(ivanov[1].repair_id);
    EXPECT_EQ(ivanov[2].status, "closed");

    const std::vector<ClientDebtRecord> numeric = listCachedClientDebts(*store, clock, std::string("42"), true);
    ASSERT_EQ(numeric.size(), 1u);
    EXPECT_DOUBLE_EQ(numeric[0].outstanding_amount.roubles(), 75.5);
}

TEST_F(CachedClientListsTest, OpenDebtTotalsPerClient) {
    // The four open debts come to three totals, since two of them are cl-ivanov's; a client with
    // nothing open has no entry, not a zero one.
    const std::map<std::string, Money> totals = sumOpenClientDebts(*store, clock);
    EXPECT_EQ(totals.size(), 3u);
    EXPECT_DOUBLE_EQ(totals.at("cl-ivanov").roubles(), 500);
    // The stored 0.005 is read to the kopeck: 0,01 ₽.
    EXPECT_DOUBLE_EQ(totals.at("cl-petrova").roubles(), 0.01);
    EXPECT_DOUBLE_EQ(totals.at("42").roubles(), 75.5);
    const std::map<std::string, Money> one = sumOpenClientDebts(*store, clock, std::string("cl-ivanov"));
    EXPECT_EQ(one, (std::map<std::string, Money>{{"cl-ivanov", Money::fromRoubles(500)}}));
}

TEST_F(CachedClientListsTest, DebtRowsOfOneClientIncludeNumberIdsAndSkipTombstones) {
    std::vector<std::string> ids;
    for (const CachedEntityRecord& row : readClientDebtRows(*store, " cl-ivanov ")) ids.push_back(row.entity_id);
    std::sort(ids.begin(), ids.end());
    // This read is wider than the list of debts: for cl-ivanov it also gives debt-numeric, which
    // belongs to client 42, and debt-iv-deleted, while listCachedClientDebts gives three debts for
    // the same id. A caller still has to filter what it gets.
    EXPECT_EQ(
        ids, (std::vector<std::string>{"debt-iv-1", "debt-iv-2", "debt-iv-closed", "debt-iv-deleted", "debt-numeric"}));
    const std::vector<CachedEntityRecord> numeric = readClientDebtRows(*store, "42");
    ASSERT_EQ(numeric.size(), 1u);
    EXPECT_EQ(numeric[0].entity_id, "debt-numeric");
    // A blank id reads no rows here, unlike in the list of debts, where it stands for every
    // client.
    EXPECT_TRUE(readClientDebtRows(*store, "  ").empty());
}

}  // namespace
}  // namespace nurv
