#include "cache/records/projections/cached_clients_map.h"
#include "cache/records/projections/client_projection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace nurv {
namespace {

CachedEntityRecord cachedClientsMapClientRow(std::string id, Json payload) {
    CachedEntityRecord row;
    row.entity_type = "clients";
    row.entity_id = std::move(id);
    row.payload = std::move(payload);
    return row;
}

// The fields the lists read of a client, and a few more.
void expectSameClient(const ClientRecord& actual, const ClientRecord& expected) {
    EXPECT_EQ(actual.id, expected.id);
    EXPECT_EQ(actual.local_client_id, expected.local_client_id);
    EXPECT_EQ(clientDisplayName(actual), clientDisplayName(expected));
    EXPECT_EQ(actual.phone, expected.phone);
    EXPECT_EQ(actual.phone_normalized, expected.phone_normalized);
    EXPECT_EQ(actual.balance, expected.balance);
}

std::shared_ptr<const std::vector<CachedEntityRecord>> seasonRows() {
    return std::make_shared<const std::vector<CachedEntityRecord>>(std::vector<CachedEntityRecord>{
        cachedClientsMapClientRow("cl-1", {{"full_name", "Иванов Иван Иванович"}, {"phone", "8 (916) 000-00-01"}}),
        cachedClientsMapClientRow("cl-2", {{"last_name", "Петрова"}, {"phone", "+79160000002"}, {"balance", "150,5"}}),
        cachedClientsMapClientRow("cl-1", {{"full_name", "Иванов Пётр"}, {"phone", "+79160000011"}}),
    });
}

TEST(CachedClientsMapTest, ALookedUpClientIsTheProjectionOfItsRow) {
    const auto rows = seasonRows();
    const CachedClientsMap clients(rows);
    EXPECT_EQ(clients.size(), 2u);

    const ClientRecord* petrova = clients.find("cl-2");
    ASSERT_NE(petrova, nullptr);
    expectSameClient(*petrova, projectClientRecord((*rows)[1]));
    // The later row of one id stands.
    const ClientRecord* ivanov = clients.find("cl-1");
    ASSERT_NE(ivanov, nullptr);
    expectSameClient(*ivanov, projectClientRecord((*rows)[2]));

    EXPECT_EQ(clients.find("cl-3"), nullptr);
    EXPECT_EQ(clients.find(" cl-2"), nullptr);  // exact ids only
    EXPECT_EQ(clients.find("cl-2"), petrova);   // projected once, kept in place
}

TEST(CachedClientsMapTest, AnInsertedClientStandsOverTheRowOfItsId) {
    CachedClientsMap clients(seasonRows());
    ClientRecord given;
    given.last_name = "Сидоров";
    clients.insert("cl-2", given);
    clients.insert("cl-9", given);
    EXPECT_EQ(clients.size(), 3u);
    ASSERT_NE(clients.find("cl-2"), nullptr);
    EXPECT_EQ(clients.find("cl-2")->last_name, "Сидоров");
    EXPECT_EQ(clients.find("cl-9")->last_name, "Сидоров");
    EXPECT_TRUE(CachedClientsMap().empty());
}

TEST(CachedClientsMapTest, AClientFoundBeforeAnInsertStaysInPlace) {
    CachedClientsMap clients(seasonRows());
    const ClientRecord* found = clients.find("cl-2");
    ASSERT_NE(found, nullptr);
    ClientRecord given;
    given.last_name = "Сидоров";
    clients.insert("cl-2", given);
    EXPECT_EQ(found->last_name, "Петрова");  // still readable
    EXPECT_EQ(clients.find("cl-2")->last_name, "Сидоров");
}

TEST(CachedClientsMapTest, CopiesAndMovesKeepEveryClient) {
    auto original = std::make_unique<CachedClientsMap>(seasonRows());
    const ClientRecord expected = *original->find("cl-2");
    ClientRecord given;
    given.last_name = "Сидоров";
    original->insert("cl-7", given);

    const CachedClientsMap copy = *original;
    CachedClientsMap assigned;
    assigned = *original;
    CachedClientsMap& same = assigned;
    assigned = same;  // self-assignment keeps the map
    CachedClientsMap moved = std::move(*original);
    EXPECT_TRUE(original->empty());
    EXPECT_EQ(original->find("cl-2"), nullptr);
    original.reset();  // the copies hold the rows themselves

    for (const CachedClientsMap* map : std::vector<const CachedClientsMap*>{&copy, &assigned, &moved}) {
        ASSERT_NE(map->find("cl-2"), nullptr);
        expectSameClient(*map->find("cl-2"), expected);
        EXPECT_EQ(map->find("cl-1")->first_name, "Пётр");
        EXPECT_EQ(map->find("cl-7")->last_name, "Сидоров");
        EXPECT_EQ(map->size(), 3u);
    }
    CachedClientsMap moveAssigned;
    moveAssigned = std::move(moved);
    EXPECT_EQ(moveAssigned.find("cl-1")->first_name, "Пётр");
    EXPECT_TRUE(moved.empty());  // NOLINT(bugprone-use-after-move): a moved-from map is empty
}

// Threads that race on the lazy projection: without the lock the table of
// projected records can be torn and the threads see different records.
TEST(CachedClientsMapTest, LookupsFromSeveralThreadsShareOneRecord) {
    std::vector<CachedEntityRecord> many;
    for (int i = 0; i < 200; ++i) {
        many.push_back(
            cachedClientsMapClientRow("cl-" + std::to_string(i), {{"full_name", "Клиент " + std::to_string(i)}}));
    }
    const CachedClientsMap clients(std::make_shared<const std::vector<CachedEntityRecord>>(std::move(many)));
    std::vector<std::vector<const ClientRecord*>> found(4);
    std::vector<std::thread> threads;
    for (auto& list : found) {
        threads.emplace_back([&clients, &list] {
            for (int i = 0; i < 200; ++i) list.push_back(clients.find("cl-" + std::to_string(i)));
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (const auto& list : found) EXPECT_EQ(list, found.front());
    EXPECT_EQ(found.front()[7]->first_name, "7");
}

}  // namespace
}  // namespace nurv
