// What the booking issue dialog and the new-rental form do after they
// open: the client's promo code looked up into an empty field only while
// the dialog is shown, and the new-rental form's follow-up run once after
// its first frame while the form is shown.

#include "rentals/screens/initial/client_promo_code.h"
#include "rentals/screens/initial/new_rental_form_first_frame.h"

#include "core/async/async_completion.h"
#include "core/base/errors.h"
#include "core/net/api_client.h"

#include <QTest>

#include <gtest/gtest.h>

#include "core/net/http_test_support.h"
#include "support/async_test.h"
#include "support/failure_text.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace nurv {
namespace {

using testing::FakeHttpServer;
using testing::FakeResponse;
using testing::runTask;
using testing::spinPending;
using testing::StartedTask;

const char* const kClient = "C1C1C1C1-0000-4000-8000-000000000001";

QCoro::Task<RuleCentreDeviceCredentials> deviceOf(RuleCentreDeviceCredentials device) { co_return device; }

class ClientPromoCodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        api = std::make_unique<ApiClient>(testing::configFor(server.baseUrl()), testing::fixedInstallationId, clock);
        client = std::make_unique<RentalPromotionsClient>(
            *api,
            [] {
                return deviceOf({"device-1", "device-key"});
            },
            [] { return std::string("token-1"); });
    }
    testing::FakeClock clock;
    FakeHttpServer server{&clock};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<RentalPromotionsClient> client;
};

TEST_F(ClientPromoCodeTest, FetchReadsTheCodeOfTheClient) {
    const std::string path = "/api/rental-promotions/clients/c1c1c1c1-0000-4000-8000-000000000001";
    server.route("GET", path, FakeResponse::json(200, Json::object({{"code", "SPRING24"}})));
    EXPECT_EQ(runTask(fetchClientPromoCode(client.get(), kClient)), "SPRING24");
    EXPECT_EQ(server.requests().back().header("x-device-key"), "device-key");
    server.route("GET", path, FakeResponse::json(200, Json::object({{"id", kClient}})));
    EXPECT_EQ(runTask(fetchClientPromoCode(client.get(), kClient)), "");
    server.route("GET", path, FakeResponse::json(404, Json::object()));
    EXPECT_THROW(runTask(fetchClientPromoCode(client.get(), kClient)), std::exception);
    // An id that is not a server UUID never reaches a path.
    server.clearRequests();
    EXPECT_EQ(testing::failureText([&] { runTask(fetchClientPromoCode(client.get(), "../reservations/pending")); }),
              "client must have a valid server UUID.");
    EXPECT_EQ(server.requestCount(), 0U);
}

TEST_F(ClientPromoCodeTest, FetchClientCodeSendsTheIdAsOneEncodedSegment) {
    struct Row {
        const char* name;
        std::string id;
        std::string target;
        Json answer;
        std::string code;
    };
    const std::string prefix = "/api/rental-promotions/clients/";
    const Row rows[] = {
        {"entity id", "c1c1-77", prefix + "c1c1-77", Json::object({{"code", "SPRING24"}}), "SPRING24"},
        {"numeric code", "c1c1-77", prefix + "c1c1-77", Json::object({{"code", 2024}}), "2024"},
        {"no code", "c1c1-77", prefix + "c1c1-77", Json::object({{"id", "c1c1-77"}}), ""},
        {"null code", "c1c1-77", prefix + "c1c1-77", Json::object({{"code", nullptr}}), ""},
        {"slash and query", "a/b?x=1", prefix + "a%2Fb%3Fx%3D1", Json::object({{"code", "X"}}), "X"},
    };
    for (const Row& row : rows) {
        server.clearRequests();
        server.route("GET", row.target, FakeResponse::json(200, row.answer));
        EXPECT_EQ(runTask(client->fetchClientCode(row.id)), row.code) << row.name;
        ASSERT_EQ(server.requestCount(), 1U) << row.name;
        EXPECT_EQ(server.requests().back().target, row.target) << row.name;
        EXPECT_EQ(server.requests().back().method, "GET") << row.name;
    }
    server.route("GET", prefix + "c1c1-77", FakeResponse::json(500, Json::object()));
    EXPECT_THROW(runTask(client->fetchClientCode("c1c1-77")), std::exception);
    // Ids that would leave the client's segment are refused unsent.
    server.clearRequests();
    for (const char* id : {"", ".", ".."})
        EXPECT_EQ(testing::failureText([&] { runTask(client->fetchClientCode(id)); }),
                  "Unsupported rental promotions route")
            << id;
    EXPECT_EQ(server.requestCount(), 0U);
}

QCoro::Task<std::string> answerAfter(Completion<std::string> answer, std::string* asked) {
    *asked = "asked";
    co_return co_await answer;
}

QCoro::Task<std::string> failedLookup(std::string) {
    throw std::runtime_error("offline");
    co_return std::string();
}

ClientRecord clientWithServerId(std::optional<std::string> id) {
    ClientRecord record;
    record.id = 3;
    record.local_client_id = std::move(id);
    return record;
}

TEST(BookingIssuePromoCode, FillsAnEmptyFieldOfAShownDialogOnly) {
    struct Row {
        const char* name;
        bool enabled;
        std::optional<std::string> serverId;
        std::string typedMeanwhile;
        bool closedMeanwhile;
        bool asked;
        std::string field;
    };
    const Row rows[] = {
        {"filled", true, std::string(kClient), "", false, true, "SPRING24"},
        {"switch off", false, std::string(kClient), "", false, false, ""},
        {"client without server id", true, std::string("  "), "", false, false, ""},
        {"typed before the answer", true, std::string(kClient), "MAY", false, true, "MAY"},
        {"dialog closed before the answer", true, std::string(kClient), "", true, true, ""},
    };
    for (const Row& row : rows) {
        Completion<std::string> answer;
        std::string asked;
        std::string field;
        bool shown = true;
        ClientPromoCodeLookup lookup{row.enabled, [&](std::string) { return answerAfter(answer, &asked); }};
        StartedTask<bool> prefill(prefillBookingIssuePromoCode(lookup, clientWithServerId(row.serverId),
                                                               [&] { return shown ? &field : nullptr; }));
        spinPending();
        field = row.typedMeanwhile;
        shown = !row.closedMeanwhile;
        answer.setValue("SPRING24");
        testing::spinUntil([&] { return prefill.done(); });
        ASSERT_TRUE(prefill.done()) << row.name;
        EXPECT_EQ(prefill.result(), field == "SPRING24") << row.name;
        EXPECT_EQ(asked == "asked", row.asked) << row.name;
        EXPECT_EQ(field, row.field) << row.name;
    }
}

TEST(BookingIssuePromoCode, AFailedLookupChangesNothing) {
    std::string field;
    ClientPromoCodeLookup lookup{true, failedLookup};
    EXPECT_FALSE(runTask(
        prefillBookingIssuePromoCode(lookup, clientWithServerId(std::string(kClient)), [&] { return &field; })));
    EXPECT_EQ(field, "");
    EXPECT_FALSE(runTask(prefillBookingIssuePromoCode(lookup, std::nullopt, [&] { return &field; })));
}

TEST(NewRentalFormFirstFrame, RunsOnceAfterTheFirstPaintWhileShown) {
    QWidget form;
    form.resize(200, 100);
    int prompts = 0;
    int followUps = 0;
    scheduleNewRentalFormFollowUp(&form, false, {[&] { ++prompts; }, [&] { ++followUps; }});
    spinPending();
    EXPECT_EQ(prompts, 0);  // nothing drawn yet
    form.show();
    form.repaint();
    form.repaint();
    spinPending();
    form.repaint();
    spinPending();
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(followUps, 0);

    // Opened for a client: the client follow-up instead.
    QWidget clientForm;
    scheduleNewRentalFormFollowUp(&clientForm, true, {[&] { ++prompts; }, [&] { ++followUps; }});
    clientForm.show();
    testing::spinUntil([&] { return followUps == 1; });
    EXPECT_EQ(followUps, 1);
    EXPECT_EQ(prompts, 1);
}

TEST(NewRentalFormFirstFrame, AFormGoneBeforeTheStepDropsIt) {
    int runs = 0;
    QWidget hidden;
    runAfterFirstFrame(&hidden, [&] { ++runs; });
    hidden.show();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(&hidden));
    hidden.repaint();
    hidden.hide();
    spinPending();
    EXPECT_EQ(runs, 0);
    {
        auto* destroyed = new QWidget();
        runAfterFirstFrame(destroyed, [&] { ++runs; });
        destroyed->show();
        destroyed->repaint();
        delete destroyed;
    }
    spinPending();
    EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace nurv
