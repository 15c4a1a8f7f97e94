/*
 * Checks the service set on its own, without the runtime around it: a single initialisation fills
 * it, joins the services to the right shared objects and sends or opens nothing. Wrong use, such
 * as a second initialisation, an early read or a missing input, must fail with a clear error. The
 * last test sends requests to the fake server and follows a response header into the shared epoch
 * object.
 */
#include "shell/state/app_shell_services.h"

#include "services_fixture.h"

#include <filesystem>

namespace nurv::testing {

TEST_F(AppShellServicesTest, CreatesEveryServiceWithoutTouchingTheDatabase) {
    services->initialize(inputs());
    EXPECT_TRUE(services->legacyApi.isSet());
    EXPECT_TRUE(services->syncCoalescer.isSet());
    // Each client is its own instance; the registrar and the learning store
    // use the main one.
    EXPECT_NE(&services->mainApi.get(), &services->photoApi.get());
    EXPECT_NE(&services->mainApi.get(), &services->healthApi.get());
    EXPECT_EQ(&services->deviceRegistrar.get().api(), &services->mainApi.get());
    EXPECT_EQ(&services->syncTransport.get().outbox(), &services->outbox.get());
    // The file path has no value until the database is opened, so this shows that building the
    // services did not open it.
    EXPECT_FALSE(database->filePath().has_value());
    EXPECT_FALSE(std::filesystem::exists(database->expectedFilePath()));
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(AppShellServicesTest, ServiceSetTwiceIsAProgrammingError) {
    services->initialize(inputs());
    ApiClient* first = &services->mainApi.get();
    try {
        services->initialize(inputs());
        ADD_FAILURE();
    } catch (const LateInitializationError& error) {
        // legacyApi is the field at which the second run stops, so the ones after it are not
        // replaced and mainApi is still the first object.
        EXPECT_STREQ(error.what(), "Field 'legacyApi' has already been initialized.");
    }
    EXPECT_EQ(&services->mainApi.get(), first);
}

TEST_F(AppShellServicesTest, ReadingBeforeInitialisationNamesTheField) {
    try {
        services->outbox.get();
        ADD_FAILURE();
    } catch (const LateInitializationError& error) {
        EXPECT_STREQ(error.what(), "Field 'outbox' has not been initialized.");
    }
}

TEST_F(AppShellServicesTest, InitialisationNeedsItsInputs) {
    AppShellServiceInputs in = inputs();
    in.runServices = nullptr;
    EXPECT_THROW(services->initialize(in), ArgumentError);
    // The inputs are checked before the first field is set, so a refused call leaves nothing half
    // filled.
    EXPECT_FALSE(services->legacyApi.isSet());
}

TEST_F(AppShellServicesTest, EveryClientWatchesTheDemoEpochHeader) {
    services->initialize(inputs());
    server.route("GET", "/health",
                 FakeResponse::json(200, Json::object()).withHeader(kDemoEpochHeader, "20260101-0123abcd"));
    settleOnClock(clock, services->healthApi.get().requestApiJson("GET", "/health"));
    EXPECT_EQ(epoch.currentDemoEpoch(), std::optional<std::string>("20260101-0123abcd"));
    // The first value seen only becomes the current epoch. The change is reported when the main
    // client later receives 20260102 after the health client's 20260101, so both feed one object.
    EXPECT_FALSE(epoch.demoEpochChanged().value());

    server.route("GET", "/api/ping",
                 FakeResponse::json(200, Json::object()).withHeader("X-Nurv-Demo-Epoch", "20260102-0123abcd"));
    settleOnClock(clock, services->mainApi.get().requestApiJson("GET", "/api/ping"));
    EXPECT_TRUE(epoch.demoEpochChanged().value());
}

}  // namespace nurv::testing
