/*
 * Tests run the odometer reading step against a fake context whose lambdas read the fixture's own
 * fields, so changing a field between calls changes what the step sees. An empty array means there
 * was nothing to ask, while nullopt means the step was cancelled. The dialog is stood in for by a
 * coroutine waiting on the reply completion, so a test can settle the answer before the call or
 * while the dialog is open.
 */
#include "rentals/operations/inputs/collect_odometer_readings.h"

#include "core/async/async_completion.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/async_test.h"

namespace nurv {
namespace {

QCoro::Task<std::optional<Json>> answer(Completion<std::optional<Json>> reply) { co_return co_await reply; }

class CollectOdometerReadingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        context.serverBaseAddress = "https://api.example.invalid";
        context.readAppMetaValue = [this](const std::string& key) -> std::optional<std::string> {
            const auto found = meta.find(key);
            if (found == meta.end()) return std::nullopt;
            return found->second;
        };
        context.hasWindowContext = [this] { return window; };
        context.showOdometerDialog = [this](Json shownItems, bool returnMode) {
            ++shown;
            lastItems = shownItems;
            lastReturnMode = returnMode;
            return answer(reply);
        };
        context.loginGeneration = [this] { return generation; };
    }
    std::optional<Json> collect(bool returnMode = false, Json list = Json::parse(R"([{"item_id":"i1","label":"A"}])")) {
        return testing::runTask(collectOdometerReadings(&context, list, returnMode));
    }

    OdometerReadingsContext context;
    std::map<std::string, std::string> meta;
    bool window = true;
    int shown = 0;
    Json lastItems;
    bool lastReturnMode = false;
    std::int64_t generation = 1;
    Completion<std::optional<Json>> reply;
};

TEST_F(CollectOdometerReadingsTest, WithoutTheCapabilityNothingIsAsked) {
    EXPECT_EQ(collect(), Json::array());
    meta[odometerCapabilityKey(context.serverBaseAddress)] = "0";
    EXPECT_EQ(collect(), Json::array());
    // With the capability on, it is now the empty item list alone that keeps the dialog closed.
    meta[odometerCapabilityKey(context.serverBaseAddress)] = "1";
    EXPECT_EQ(collect(false, Json::array()), Json::array());
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(odometerCapabilityKey("https://x"), "rental.odometer.capability.v1.https://x");
}

TEST_F(CollectOdometerReadingsTest, TheDialogAnswersOrCancels) {
    meta[odometerCapabilityKey(context.serverBaseAddress)] = "1";
    window = false;
    EXPECT_EQ(collect(), std::nullopt);
    window = true;
    reply.setValue(Json::parse(R"([{"item_id":"i1","start_km":"10.00","end_km":"12.00"}])"));
    EXPECT_EQ(collect(true)->at(0)["end_km"], "12.00");
    EXPECT_TRUE(lastReturnMode);
    EXPECT_EQ(lastItems[0]["label"], "A");

    // The first completion already holds a value, so a fresh one is needed before the second
    // answer can be set.
    reply = Completion<std::optional<Json>>();
    reply.setValue(std::nullopt);
    EXPECT_EQ(collect(), std::nullopt);
}

TEST_F(CollectOdometerReadingsTest, ALoginChangeWhileTheDialogIsOpenCancels) {
    meta[odometerCapabilityKey(context.serverBaseAddress)] = "1";
    std::optional<Json> result = Json::array();
    bool done = false;
    // The pointers are passed as parameters because a coroutine keeps those in its own frame,
    // while captures would stay in the closure object.
    auto run = [](const OdometerReadingsContext* shared, std::optional<Json>* out, bool* flag) -> QCoro::Task<void> {
        *out = co_await collectOdometerReadings(shared, Json::parse(R"([{"item_id":"i1"}])"), false);
        *flag = true;
    };
    QCoro::Task<void> task = run(&context, &result, &done);
    testing::spinPending();
    EXPECT_EQ(shown, 1);
    // The generation must change after the dialog has opened and before the reply arrives; the
    // valid reading is then dropped and nullopt returned.
    generation = 2;
    reply.setValue(Json::parse(R"([{"item_id":"i1","start_km":"1.00"}])"));
    testing::spinUntil([&] { return done; });
    EXPECT_EQ(result, std::nullopt);
}

}  // namespace
}  // namespace nurv
