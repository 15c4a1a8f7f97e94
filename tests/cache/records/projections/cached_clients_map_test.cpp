/*
 * Checks the map from entity id to client that is built from cached rows: what a lookup returns,
 * which record stands for a repeated id, and how long a returned pointer stays good. Looked-up
 * records are compared with the full projection of the same row, so the short and full forms
 * cannot drift apart. Inserted clients stand over the rows, and copies share the decoded records.
 * The last test reads one const map from several threads.
 */
#include "cache/records/projections/cached_clients_map.h"
#include "cache/records/projections/client_projection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace nurv {
namespace {

// The payloads used here carry no id of their own, so a client is known only by the entity id set
// on its row.
CachedEntityRecord cachedClientsMapClientRow(std::string id, Json payload) {
    CachedEntityRecord row;
    row.entity_type = "clients";
    row.entity_id = std::move(id);
    row.payload = std::move(payload);
    return row;
}

// What the lookups read of a client, against the full projection of the row.
void expectLookupOf(const ClientLookupRecord& actual, const ClientRecord& expected) {
    EXPECT_EQ(actual.id, expected.id);
    // A client without a local id is expected to show an empty string in the lookup record.
    EXPECT_EQ(actual.local_client_id, expected.local_client_id.value_or(""));
    EXPECT_EQ(actual.display_name, clientDisplayName(expected));
    EXPECT_EQ(actual.phone_normalized, expected.phone_normalized);
}

// Four rows over three ids. cl-1 comes first and third with different names and phones, so a test
// can tell which of its rows stood.
std::vector<CachedEntityRecord> seasonRows() {
    return {
        cachedClientsMapClientRow("cl-1", {{"full_name", "Иванов Иван Иванович"}, {"phone", "8 (916) 000-00-01"}}),
        cachedClientsMapClientRow("cl-2", {{"last_name", "Петрова"}, {"phone", "+79160000002"}, {"balance", "150,5"}}),
        cachedClientsMapClientRow("cl-1", {{"full_name", "Иванов Пётр"}, {"normalized_phone", " 89160000011 "}}),
        cachedClientsMapClientRow("cl-3", {{"first_name", "Анна"}, {"middle_name", " "}, {"full_name", "Не то"}}),
    };
}

TEST(CachedClientsMapTest, ALookedUpClientIsTheProjectionOfItsRow) {
    const std::vector<CachedEntityRecord> rows = seasonRows();
    const CachedClientsMap clients(rows);
    EXPECT_EQ(clients.size(), 3u);

    const ClientLookupRecord* petrova = clients.find("cl-2");
    ASSERT_NE(petrova, nullptr);
    expectLookupOf(*petrova, projectClientRecord(rows[1]));
    // Only the last name is given, and the missing parts leave no trailing space.
    EXPECT_EQ(petrova->display_name, "Петрова");
    // The later row of one id stands.
    const ClientLookupRecord* ivanov = clients.find("cl-1");
    ASSERT_NE(ivanov, nullptr);
    expectLookupOf(*ivanov, projectClientRecord(rows[2]));
    EXPECT_EQ(ivanov->display_name, "Иванов Пётр");
    ASSERT_NE(clients.find("cl-3"), nullptr);
    // The missing last name comes from the full name, the first name from its own key, and the
    // blank middle name drops out, which gives "Не Анна".
    expectLookupOf(*clients.find("cl-3"), projectClientRecord(rows[3]));

    EXPECT_EQ(clients.find("cl-4"), nullptr);
    EXPECT_EQ(clients.find(" cl-2"), nullptr);  // exact ids only
    EXPECT_EQ(clients.find("cl-2"), petrova);   // decoded once, kept in place
}

TEST(CachedClientsMapTest, TheMapNeedsNoRowOnceBuilt) {
    auto rows = std::make_unique<std::vector<CachedEntityRecord>>(seasonRows());
    // Projected before the rows are destroyed, since it is read from them.
    const ClientRecord expected = projectClientRecord((*rows)[1]);
    const CachedClientsMap clients(*rows);
    // Ends the life of the rows. A map that still pointed into them would read freed memory in the
    // lookups below.
    rows.reset();
    ASSERT_NE(clients.find("cl-2"), nullptr);
    expectLookupOf(*clients.find("cl-2"), expected);
}

TEST(CachedClientsMapTest, AnInsertedClientStandsOverTheRowOfItsId) {
    CachedClientsMap clients(seasonRows());
    ClientRecord given;
    given.id = 77;
    given.local_client_id = "cl-local";
    given.last_name = "Сидоров";
    given.first_name = "Олег";
    given.phone_normalized = "+79160000077";
    // The key is the id passed in, not the record's own 77 or cl-local. cl-2 is replaced and cl-9
    // is added, so three clients become four.
    clients.insert("cl-2", given);
    clients.insert("cl-9", given);
    EXPECT_EQ(clients.size(), 4u);
    for (const std::string id : {"cl-2", "cl-9"}) {
        ASSERT_NE(clients.find(id), nullptr);
        expectLookupOf(*clients.find(id), given);
    }
    EXPECT_EQ(clients.find("cl-9")->display_name, "Сидоров Олег");
    EXPECT_TRUE(CachedClientsMap().empty());
}

TEST(CachedClientsMapTest, AClientFoundBeforeAnInsertStaysInPlace) {
    CachedClientsMap clients(seasonRows());
    const ClientLookupRecord* found = clients.find("cl-2");
    ASSERT_NE(found, nullptr);
    ClientRecord given;
    given.last_name = "Сидоров";
    // The replacement must not write over the old record, because the pointer taken above still
    // refers to it.
    clients.insert("cl-2", given);
    EXPECT_EQ(found->display_name, "Петрова");  // still readable
    EXPECT_EQ(clients.find("cl-2")->display_name, "Сидоров");
    EXPECT_EQ(clients.size(), 3u);
}

TEST(CachedClientsMapTest, CopiesAndMovesKeepEveryClient) {
    auto original = std::make_unique<CachedClientsMap>(seasonRows());
    ClientRecord given;
    given.last_name = "Сидоров";
    original->insert("cl-7", given);

    // Copied after the insert, so the copy holds the three clients of the rows and cl-7, four in
    // all.
    const CachedClientsMap copy = *original;
    EXPECT_EQ(copy.find("cl-1"), original->find("cl-1"));  // the decoded records are shared
    CachedClientsMap moved = std::move(*original);
    // The source object is gone before the reads below, so neither the copy nor the moved map may
    // depend on it.
    original.reset();
    for (const CachedClientsMap* map : std::vector<const CachedClientsMap*>{&copy, &moved}) {
        ASSERT_NE(map->find("cl-1"), nullptr);
        EXPECT_EQ(map->find("cl-1")->display_name, "Иванов Пётр");
        EXPECT_EQ(map->find("cl-7")->display_name, "Сидоров");
        EXPECT_EQ(map->size(), 4u);
    }
}

// Lookups from several threads see one record per client.
TEST(CachedClientsMapTest, LookupsFromSeveralThreadsShareOneRecord) {
    std::vector<CachedEntityRecord> many;
    for (int i = 0; i < 200; ++i) {
        many.push_back(
            cachedClientsMapClientRow("cl-" + std::to_string(i), {{"full_name", "Клиент " + std::to_string(i)}}));
    }
    const CachedClientsMap clients(many);
    // All four lists exist before a thread starts. Each thread holds a reference to its own list,
    // which would dangle if the outer vector grew.
    std::vector<std::vector<const ClientLookupRecord*>> found(4);
    std::vector<std::thread> threads;
    for (auto& list : found) {
        threads.emplace_back([&clients, &list] {
            for (int i = 0; i < 200; ++i) list.push_back(clients.find("cl-" + std::to_string(i)));
        });
    }
    // The lists may be read only after the joins. A std::thread destroyed while still joinable
    // would also end the program.
    for (std::thread& thread : threads) thread.join();
    // These are lists of pointers, so they are equal only if the threads got the very same record
    // object for each id.
    for (const auto& list : found) EXPECT_EQ(list, found.front());
    EXPECT_EQ(found.front()[7]->display_name, "Клиент 7");
}

}  // namespace
}  // namespace nurv
