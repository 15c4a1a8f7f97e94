// The organisation settings service: server answers taken or refused as
// they come (the stored row, the switch, the revision, the listeners), the
// stored copy read at start, and no listener told after disposal.

#include "rentals/operations/promotions/organization_settings_service.h"

#include "core/base/errors.h"
#include "rentals/operations/promotions/promotion_settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "operations_fixture.h"
#include "support/async_test.h"

namespace nurv {
namespace {

// The tests drive one service whose server call is a lambda that notes the request and replays a
// scripted answer, and whose stored copy lives in the fixture's database. They then compare the
// stored row, the switch, the revision and the number of listener calls. State builds up within a
// test: a later load starts from what the earlier ones left in the service. The answer has to be
// set before a load runs, because the lambda reads it when the service calls it.
class OrganizationSettingsServiceTest : public testing::OperationsDatabaseTest {
protected:
    void SetUp() override {
        OperationsDatabaseTest::SetUp();
        service = std::make_unique<OrganizationSettingsService>(
            *database, [this](std::string method, std::string path) -> QCoro::Task<Json> {
                // Noted before the answer is looked up, so a request that then fails is listed as
                // well.
                requests.push_back(method + " " + path);
                return answerNext();
            });
        service->addListener([this] { ++told; });
    }
    void TearDown() override {
        // The service works on *database and its lambdas use this fixture, so it has to go before
        // the base class takes the database down.
        service.reset();
        OperationsDatabaseTest::TearDown();
    }
    QCoro::Task<Json> answerNext() {
        // An empty answer plays a lost connection. The throw happens inside the coroutine, so the
        // error travels in the task and reaches whoever awaits it.
        if (!answer) throw ApiOfflineError();
        Json sent = *answer;  // the scripted answer stays for the checks
        co_return sent;
    }
    std::optional<std::string> storedRow() { return readAppMetaValue(*database, kPromotionSettingsKey); }

    // Declared ahead of the members its lambdas use, so plain member destruction would end it
    // last; the reset in TearDown ends it first.
    std::unique_ptr<OrganizationSettingsService> service;
    std::optional<Json> answer;
    std::vector<std::string> requests;
    int told = 0;
};

TEST_F(OrganizationSettingsServiceTest, ServerAnswersAreTakenAsTheyCome) {
    struct Case {
        const char* name;
        Json enabled;
        Json revision;
        bool enabledAfter;
        std::int64_t revisionAfter;
        bool fails;  // FormatError after the row and the switch were taken
    };
    // The order of the rows matters because they share one service. "a fraction is cut" leaves
    // revision 7, and the two failing rows after it expect that same 7: a revision that can't be
    // read keeps the old one and does not fall back to 0.
    const std::vector<Case> cases = {
        {"switched on", true, 7, true, 7, false},           {"switched off", false, 8, false, 8, false},
        {"a text is not true", "true", 9, false, 9, false}, {"a fraction is cut", true, 7.9, true, 7, false},
        {"no revision", true, nullptr, true, 7, true},      {"a text revision", false, "x", false, 7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int toldBefore = told;
        answer.emplace(Json{{"contract", "rental_promo.v1"}, {"enabled", c.enabled}, {"revision", c.revision}});
        if (c.fails) {
            // The revision is the last thing read. When it fails, the row and the switch are
            // already the new ones, the revision is the old one, and the listener has not been
            // called.
            EXPECT_THROW(testing::runTask(service->loadServerOrganizationSettings()), FormatError);
            EXPECT_EQ(told, toldBefore);
        } else {
            testing::runTask(service->loadServerOrganizationSettings());
            EXPECT_EQ(told, toldBefore + 1);
        }
        // The row keeps the answer as it was sent, not as it was understood: for 7.9 the row still
        // says 7.9 while the service reports 7.
        EXPECT_EQ(storedRow(), answer->dump());
        EXPECT_EQ(service->promotionsEnabled(), c.enabledAfter);
        EXPECT_EQ(service->settingsRevision(), c.revisionAfter);
    }
    EXPECT_EQ(requests.back(), "GET /settings");
}

TEST_F(OrganizationSettingsServiceTest, AnotherContractOrAFailedRequestChangesNothing) {
    // Sets a known state first: switch on, revision 3, one listener call.
    answer.emplace(Json{{"contract", "rental_promo.v1"}, {"enabled", true}, {"revision", 3}});
    testing::runTask(service->loadServerOrganizationSettings());
    const std::optional<std::string> kept = storedRow();
    // Both values differ from the kept ones, so taking even one of them from the refused answer
    // would show in the checks below.
    answer.emplace(Json{{"contract", "rental_promo.v2"}, {"enabled", false}, {"revision", 4}});
    try {
        testing::runTask(service->loadServerOrganizationSettings());
        ADD_FAILURE() << "another contract was taken";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Сервер не поддерживает текущие промокоды.");
    }
    // From here answerNext throws, and the load has to pass that error on unchanged.
    answer.reset();
    EXPECT_THROW(testing::runTask(service->loadServerOrganizationSettings()), ApiOfflineError);
    EXPECT_EQ(storedRow(), kept);
    EXPECT_TRUE(service->promotionsEnabled());
    EXPECT_EQ(service->settingsRevision(), 3);
    EXPECT_EQ(told, 1);
}

TEST_F(OrganizationSettingsServiceTest, TheStoredCopyIsReadAtStart) {
    struct Case {
        const char* name;
        std::optional<std::string> row;
        bool enabled;
        std::int64_t revision;
        bool told;
    };
    // Unlike a server answer, a stored row is taken whole or not at all: with "a text revision"
    // the switch stays off although the row says true. A missing or null revision counts as 0. The
    // "null revision" row has no contract and is still read, and its listener is told although
    // both values equal the starting ones.
    const std::vector<Case> cases = {
        {"none stored", std::nullopt, false, 0, false},
        {"switched on", R"({"contract":"rental_promo.v1","enabled":true,"revision":12})", true, 12, true},
        {"no revision", R"({"contract":"rental_promo.v1","enabled":true})", true, 0, true},
        {"null revision", R"({"enabled":false,"revision":null})", false, 0, true},
        {"not a map", R"([true])", false, 0, false},
        {"broken text", R"({"enabled":tru)", false, 0, false},
        {"a text revision", R"({"enabled":true,"revision":"x"})", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute("DELETE FROM app_meta WHERE key = ?", {kPromotionSettingsKey});
        if (c.row) writeAppMetaValue(*database, kPromotionSettingsKey, *c.row);
        // A new service for each row, since the switch and the revision live in the object and
        // would carry over. Its server call throws, so nothing here can come from an answer.
        OrganizationSettingsService fresh(*database, [](std::string, std::string) -> QCoro::Task<Json> {
            throw StateError("no server in this test");
        });
        int freshTold = 0;
        fresh.addListener([&freshTold] { ++freshTold; });
        fresh.loadStoredOrganizationSettings();
        EXPECT_EQ(fresh.promotionsEnabled(), c.enabled);
        EXPECT_EQ(fresh.settingsRevision(), c.revision);
        EXPECT_EQ(freshTold, c.told ? 1 : 0);
    }
}

TEST_F(OrganizationSettingsServiceTest, NoListenerIsToldAfterDisposal) {
    service->dispose();
    answer.emplace(Json{{"contract", "rental_promo.v1"}, {"enabled", true}, {"revision", 5}});
    // Both ways in are tried after disposal, a document applied directly and a stored row read.
    // The document is well formed, so the silence comes from the disposal and not from a refusal.
    service->applyOrganizationSettingsDocument(*answer);
    writeAppMetaValue(*database, kPromotionSettingsKey, answer->dump());
    service->loadStoredOrganizationSettings();
    EXPECT_EQ(told, 0);
}

}  // namespace
}  // namespace nurv
