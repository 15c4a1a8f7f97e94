/*
 * Carries a recorded operation from the local file to a server log that tests can read. The store
 * writes to the base fixture's database, the capability cache learns the transport from one fake
 * route, and the pusher submits to the other, which answers and logs the commands. These objects
 * lean on the base's database, clock, api and service, so they are built after its SetUp and
 * dropped before its TearDown. Seeding goes through the store and needs SetUp to have run.
 */
#pragma once
// The sync fixture with a store over its database and the fake server's
// command submit, which applies every command and keeps it in `sent`; the
// outbox pusher sends the staged operations there. Rows are seeded into
// the entity cache at revision 1.

#include "rentals/operations/store/business_operation_store.h"
#include "sync/transport/operation_capabilities.h"
#include "sync/transport/outbox_push.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sync_service_fixture.h"

namespace nurv::testing {

class ShopSaleServerTest : public SyncServiceTest {
protected:
    void SetUp() override {
        SyncServiceTest::SetUp();
        // The same id as the store's actor callback returns, so both sides act for one person.
        actor = "actor-1";
        store = std::make_unique<BusinessOperationStore>(
            *database, [] { return std::optional<std::string>("actor-1"); },
            BusinessOperationStore::PreOperationRefresh{}, clock);
        store->openPreparedDatabase();
        capabilities = std::make_unique<OperationCapabilityCache>(*api, clock);
        pusher = std::make_unique<OutboxPusher>(*service, *capabilities);
        server.route("GET", "/api/operations/v1/capabilities",
                     FakeResponse::json(200, {{"preferred_transport", "operations_v1"}}));
        // The answer echoes the ids, kind and payload hash of the command, so a result can be
        // matched to what was sent. Commands are logged in arrival order, across requests too.
        server.route("POST", "/api/operations/v1/commands/submit", [this](const RecordedRequest& request) {
            Json results = Json::array();
            const Json body = request.json();
            for (const Json& command : body["commands"]) {
                sent.push_back(command);
                results.push_back({{"outcome", "applied"},
                                   {"event_id", command["event_id"]},
                                   {"operation_id", command["operation_id"]},
                                   {"kind", command["kind"]},
                                   {"payload_hash", command["payload_hash"]},
                                   {"result", {{"ok", true}}},
                                   {"commit_state", "committed"}});
            }
            return FakeResponse::json(200, {{"results", results}});
        });
        admin.role = "super_admin";
        admin.login = "anna";
        employee.id = 7;
        employee.name = "Анна";
        employee.local_ref = "eeeeeeee-0000-4000-8000-000000000001";
    }
    void TearDown() override {
        // Reverse order of building: the pusher was made with a reference to the capability cache
        // and must go before it.
        pusher.reset();
        capabilities.reset();
        store.reset();
        SyncServiceTest::TearDown();
    }
    void seed(const std::string& type, const std::string& id, const Json& payload) {
        EntityCacheWriteOptions options;
        options.revision = 1;
        store->entityCache().writeEntityCacheRecord(db(), "2026-01-01T00:00:00.000Z", id, type, "upsert", payload,
                                                    options);
    }

    std::unique_ptr<BusinessOperationStore> store;
    std::unique_ptr<OperationCapabilityCache> capabilities;
    std::unique_ptr<OutboxPusher> pusher;
    std::vector<Json> sent;
    LoginRecord admin;
    EmployeeRecord employee;
};

}  // namespace nurv::testing
