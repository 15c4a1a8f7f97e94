#pragma once
// A real main database in a temporary folder with the business operation
// store, the client identity service over it and a few sqlite3 reads.

#include "clients/identity/client_identity_service.h"
#include "core/base/json.h"

#include <memory>
#include <string>

#include "rentals/operations/operations_fixture.h"

namespace nurv::testing {

class ClientsDatabaseTest : public OperationsDatabaseTest {
protected:
    void SetUp() override {
        OperationsDatabaseTest::SetUp();
        identity = std::make_unique<ClientIdentityService>(*store);
    }
    void TearDown() override {
        identity.reset();
        OperationsDatabaseTest::TearDown();
    }
    std::string sql(const std::string& query) { return sqlite3Output(file(), query); }
    // Rows of the cache and the outbox together: a write that should leave
    // nothing behind leaves both unchanged.
    std::string rowCounts() {
        return sql(
            "SELECT (SELECT COUNT(*) FROM next_entity_cache) || '/' || (SELECT COUNT(*) FROM "
            "next_outbox_events)");
    }
    ClientIdentityInput newClient(const std::string& phone, const std::string& last = "Иванов") {
        ClientIdentityInput input;
        input.lastName = last;
        input.firstName = " Иван ";
        input.phone = phone;
        input.referralSource = "Сайт";
        return input;
    }
    std::unique_ptr<ClientIdentityService> identity;
};

}  // namespace nurv::testing
