/*
 * Drives the inventory category requests against a fake HTTP server and checks what goes out, what
 * is refused before sending and when a second attempt is made. The fixture signs in and registers
 * a device, so a test starts from a state where requests go through and then changes the method,
 * the user, the device or the server's answer. The last test needs no server and feeds refusal
 * texts and request bodies straight to the two predicates.
 */
#include "shell/categories/inventory_category_request.h"

#include "core/base/errors.h"
#include "session/signin/sync_device_registrar.h"

#include "shell_fixture.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv::testing {

namespace {

// Builds a refusal body with one detail entry: loc names the query parameter and ctx.le carries
// the highest accepted value. With le = 2 it says that version 3 is too high and 2 would pass.
Json versionRefusal(int le) {
    return Json{{"detail", Json::array({Json{{"loc", Json::array({"query", "equipment_version"})},
                                             {"msg", "too high"},
                                             {"ctx", Json{{"le", le}}}}})}};
}

}  // namespace

class InventoryCategoryRequestTest : public ShellTest {
protected:
    void SetUp() override {
        // The base set-up has to run first, because the registrar is built from its api and
        // sessions objects.
        ShellTest::SetUp();
        registrar = std::make_unique<SyncDeviceRegistrar>(*api, *sessions, clock);
        inputs.registrar = registrar.get();
        // Both lambdas read the fixture's fields when they are called, so a test can change actor
        // or role after set-up and the next request sees the new value.
        inputs.actorUserId = [this]() { return actor; };
        inputs.signedInRole = [this]() { return role; };
        signIn();
        registerDevice();
    }
    void TearDown() override {
        // Released before the base tear-down, while the objects it was built from still exist.
        registrar.reset();
        ShellTest::TearDown();
    }
    std::vector<std::string> sentTargets() const {
        std::vector<std::string> targets;
        for (const RecordedRequest& request : server.requests())
            targets.push_back(request.method + " " + request.target);
        return targets;
    }

    std::unique_ptr<SyncDeviceRegistrar> registrar;
    InventoryCategoryRequestInputs inputs;
    std::optional<std::string> actor = "u1";
    std::optional<std::string> role = "admin";
};

TEST_F(InventoryCategoryRequestTest, SendsWithTokenDeviceAndVersion) {
    server.route("GET", kInventoryCategoryPath, FakeResponse::json(200, {{"categories", Json::array()}}));
    const Json answer = settle(requestInventoryCategories(inputs, "GET", std::nullopt, 1));
    EXPECT_TRUE(answer.contains("categories"));
    ASSERT_EQ(server.requestCount(), 1u);
    const RecordedRequest& sent = server.requests().front();
    EXPECT_EQ(sent.target, "/api/inventory-categories?equipment_version=1");
    EXPECT_EQ(sent.header("authorization"), "Bearer access-1");
    EXPECT_EQ(sent.header("x-device-id"), "dev-1");
    EXPECT_EQ(sent.header("x-device-key"), "device-secret-1");
}

TEST_F(InventoryCategoryRequestTest, OtherMethodsRefusedUnsent) {
    // The lowercase "get" shows that the method is compared with case, and the empty string that
    // no default method is filled in.
    for (const char* method : {"POST", "DELETE", "get", ""}) {
        try {
            settle(requestCurrentInventoryCategories(inputs, method, std::nullopt));
            // Reached only if nothing was thrown. An exception of another type is not caught here
            // and fails the test.
            ADD_FAILURE() << method;
        } catch (const ArgumentError& error) {
            EXPECT_STREQ(error.what(), kUnsupportedCategoryMethodText);
        }
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(InventoryCategoryRequestTest, RefusesWithoutStaffSignIn) {
    struct Row {
        std::optional<std::string> actor;
        std::optional<std::string> role;
    };
    // Each row breaks one condition: no user id, no role, then a role that is present but is not
    // accepted as staff.
    for (const Row& row : std::vector<Row>{{std::nullopt, "admin"}, {"u1", std::nullopt}, {"u1", "partner"}}) {
        actor = row.actor;
        role = row.role;
        try {
            settle(requestCurrentInventoryCategories(inputs, "GET", std::nullopt));
            ADD_FAILURE();
        } catch (const StateError& error) {
            EXPECT_STREQ(error.what(), kCategoriesNeedStaffSignInText);
        }
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(InventoryCategoryRequestTest, RefusesWhenTheDeviceIsGone) {
    // Actor and role keep their accepted values, so only the device can cause the refusal. The
    // sign-in refusal is a StateError too, which is why the text is compared.
    sessions->deleteDeviceSession();
    try {
        settle(requestCurrentInventoryCategories(inputs, "GET", std::nullopt));
        ADD_FAILURE();
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), kCategoryAccountOrDeviceChangedText);
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(InventoryCategoryRequestTest, VersionThreeRefusedRetriesOnceWithTwo) {
    // No version is passed, so the first attempt uses 3. The server refuses that with a limit of 2
    // and answers 200 to any other target, so the attempt with 2 succeeds.
    server.setFallback([](const RecordedRequest& request) {
        if (request.target.ends_with("equipment_version=3")) return FakeResponse::json(422, versionRefusal(2));
        return FakeResponse::json(200, {{"categories", Json::array({Json{{"code", "bike"}}})}});
    });
    const Json body = {{"categories", Json::array({Json{{"code", "bike"}, {"name", "Велосипед"}}})}};
    const Json answer = settle(requestCurrentInventoryCategories(inputs, "PUT", body));
    EXPECT_EQ(answer["categories"][0]["code"], "bike");
    EXPECT_EQ(sentTargets(), (std::vector<std::string>{"PUT /api/inventory-categories?equipment_version=3",
                                                       "PUT /api/inventory-categories?equipment_version=2"}));
    // The second attempt must carry the body unchanged, or a PUT would store something other than
    // what the caller gave.
    EXPECT_EQ(server.requests().back().json(), body);
}

TEST_F(InventoryCategoryRequestTest, OtherFailuresPassOn) {
    struct Row {
        const char* name;
        int status;
        Json refusal;
        std::optional<Json> body;
        std::optional<int> version;
    };
    const Json withVariants = {
        {"categories", Json::array({Json{{"code", "bike"}, {"price_variants", Json::array()}}})}};
    // Each row misses one condition for the second attempt: the body uses price variants, the
    // limit is 1 instead of 2, the status is not 422, detail is not a list, or the caller chose
    // the version.
    const std::vector<Row> rows = {
        {"price variants", 422, versionRefusal(2), withVariants, std::nullopt},
        {"other bound", 422, versionRefusal(1), std::nullopt, std::nullopt},
        {"other status", 400, versionRefusal(2), std::nullopt, std::nullopt},
        {"plain 422", 422, Json{{"detail", "bad"}}, std::nullopt, std::nullopt},
        {"given version 1", 422, versionRefusal(2), std::nullopt, 1},
    };
    for (const Row& row : rows) {
        // Forgets the previous row's requests, so the count below belongs to this row alone.
        server.clearRequests();
        server.setFallback([&row](const RecordedRequest&) { return FakeResponse::json(row.status, row.refusal); });
        try {
            settle(requestCurrentInventoryCategories(inputs, "PUT", row.body, row.version));
            ADD_FAILURE() << row.name;
        } catch (const ApiHttpError& error) {
            EXPECT_EQ(error.status(), row.status) << row.name;
        }
        EXPECT_EQ(server.requestCount(), row.status >= 500 ? 2u : 1u) << row.name;
    }
}

TEST(InventoryCategoryRefusal, ReadsOnlyTheEquipmentVersionBound) {
    EXPECT_TRUE(refusesEquipmentVersionAboveTwo(versionRefusal(2).dump()));
    // The matching entry comes second, after one without ctx, so the whole detail list has to be
    // searched.
    EXPECT_TRUE(refusesEquipmentVersionAboveTwo(
        Json{{"detail", Json::array({Json{{"loc", Json::array({"body", "x"})}}, versionRefusal(2)["detail"][0]})}}
            .dump()));
    EXPECT_FALSE(refusesEquipmentVersionAboveTwo("not json"));
    // The limit is 2 but belongs to another parameter; the next check has the right parameter and
    // no limit. Neither is enough alone.
    EXPECT_FALSE(refusesEquipmentVersionAboveTwo(
        Json{{"detail", Json::array({Json{{"loc", Json::array({"query", "other"})}, {"ctx", Json{{"le", 2}}}}})}}
            .dump()));
    EXPECT_FALSE(refusesEquipmentVersionAboveTwo(
        Json{{"detail", Json::array({Json{{"loc", Json::array({"query", "equipment_version"})}}})}}.dump()));
    EXPECT_FALSE(categoryBodyUsesPriceVariants(std::nullopt));
    // The key counts even when its value is null, and the body may be a bare array instead of an
    // object with categories.
    EXPECT_TRUE(categoryBodyUsesPriceVariants(Json::array({Json{{"price_variants", nullptr}}})));
    EXPECT_FALSE(categoryBodyUsesPriceVariants(Json{{"categories", Json::array({Json{{"code", "x"}}})}}));
}

}  // namespace nurv::testing
