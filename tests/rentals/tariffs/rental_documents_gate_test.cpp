// The gate of the rental documents requests: only a signed-in
// super-administrator on the next backend, and the account seen before the
// token await must still be the signed-in one (with a device session) when
// the request goes out.

#include "rentals/tariffs/documents/rental_documents_request.h"

#include "support/rental_documents_routes.h"

#include "session/session_store_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace nurv::testing {
namespace {

// Sends rental documents requests through the gate against a fake server and checks both the
// refusal text and whether a request arrived. The fixture signs in user 7 with a device session,
// and each test then varies the inputs or the stored session. The actor callback counts its reads,
// which lets a test change the account between the check before the token await and the one after
// it.
class RentalDocumentsGateTest : public ServerSessionTest {
protected:
    void SetUp() override {
        ServerSessionTest::SetUp();
        runTask(store->installationIdFuture());
        save("", tokens("old"), user("7", "anna"));
        DeviceSession device;
        device.deviceId = "desk-7";
        device.deviceKey = "device-key-7";
        device.pointId = "point-1";
        // The device belongs to the signed-in user 7, so the allowed cases can pass the device
        // check.
        device.ownerUserId = "7";
        store->writeDeviceSession(device);
    }
    RentalDocumentsRequestInputs inputs(bool next, std::optional<std::string> actor, std::optional<std::string> role) {
        RentalDocumentsRequestInputs in;
        in.registrar = registrar.get();
        in.nextMode = [next] { return next; };
        // The first read gives the actor of the case, and later reads give changedActor if it is
        // set. This plays an account switch during the await.
        in.actorUserId = [this, actor] {
            ++actorReads;
            return actorReads > 1 && changedActor ? changedActor : actor;
        };
        in.signedInRole = [role] { return role; };
        return in;
    }
    // Runs the request to its end and returns the failure's text, which is empty when it was
    // served.
    std::string failureOf(RentalDocumentsRequestInputs in) {
        const StartedTask<Json> task(requestRentalDocuments(std::move(in), "GET", std::nullopt));
        settle(task);
        return failureText(task);
    }

    FakeRentalDocumentsRoutes routes{server, Json{{"revision", 4}}};
    // Has to be 0 before a request, or its first read would already count as a later one.
    int actorReads = 0;
    std::optional<std::string> changedActor;
};

TEST_F(RentalDocumentsGateTest, OnlyASignedInSuperAdministratorOnTheNextBackendIsServed) {
    struct Case {
        bool next;
        std::optional<std::string> actor;
        std::optional<std::string> role;
        bool served;
    };
    // The role is compared without outer spaces and letter case. A missing and an empty actor both
    // count as not signed in.
    const Case cases[] = {
        {true, "7", "super_admin", true},   {true, "7", " Super_Admin ", true},
        {false, "7", "super_admin", false}, {true, std::nullopt, "super_admin", false},
        {true, "", "super_admin", false},   {true, "7", "admin", false},
        {true, "7", "partner", false},      {true, "7", std::nullopt, false},
    };
    for (const Case& c : cases) {
        actorReads = 0;
        // Served cases add up on the one server, so each case is judged by the difference: one
        // request if served, none if refused.
        const std::size_t before = server.requestCount("/api/rental-documents");
        const std::string failure = failureOf(inputs(c.next, c.actor, c.role));
        EXPECT_EQ(failure, c.served ? "" : kRentalDocumentsNeedSuperAdminText) << c.role.value_or("<none>");
        EXPECT_EQ(server.requestCount("/api/rental-documents") - before, c.served ? 1U : 0U);
    }
    // Refused cases sent nothing, so the last request comes from a served one. It carries the
    // stored access token and device key.
    EXPECT_EQ(server.requests().back().header("authorization"), "Bearer access-old");
    EXPECT_EQ(server.requests().back().header("x-device-key"), "device-key-7");
}

TEST_F(RentalDocumentsGateTest, AnAccountChangedDuringTheTokenAwaitOrAMissingDeviceRefusesTheRequest) {
    // The account is 7 at the first check and 8 afterwards, so the role check passes and the
    // second check refuses.
    changedActor = "8";
    EXPECT_EQ(failureOf(inputs(true, "7", "super_admin")), kRentalDocumentsAccountChangedText);
    // Brings back a steady account and a fresh read count, so that the next refusal can come only
    // from the missing device session.
    changedActor.reset();
    actorReads = 0;
    store->deleteDeviceSession();
    EXPECT_EQ(failureOf(inputs(true, "7", "super_admin")), kRentalDocumentsAccountChangedText);
    // Both refusals came before anything was sent.
    EXPECT_EQ(server.requestCount("/api/rental-documents"), 0U);
}

}  // namespace
}  // namespace nurv::testing
