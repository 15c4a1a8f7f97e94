// The loading steps of the client shadow read over a scripted controller:
// last writer wins for both loads, a read model of another client or
// organization is dropped, and the object readers and the read model's
// error wrapping.

#include "commands/shadow/client_shadow_read_loading.h"

#include "core/async/async_completion.h"

#include <gtest/gtest.h>

#include "support/failure_text.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

// The two ids of each pair differ only in their last digit, aa from ab and bb from bc, so a
// comparison has to look at the whole id to tell them apart.
constexpr const char* kLoadOrg = "1a2b0000-0000-4000-8000-0000000000aa";
constexpr const char* kLoadOtherOrg = "1a2b0000-0000-4000-8000-0000000000ab";
constexpr const char* kLoadClient = "1a2b0000-0000-4000-8000-0000000000bb";
constexpr const char* kLoadOtherClient = "1a2b0000-0000-4000-8000-0000000000bc";

// Client and organization are parameters because they decide whether a loaded model is accepted.
ClientShadowReadModel loadedShadowModel(const std::string& client, const std::string& organization) {
    ClientShadowReadModel model;
    model.clientId = client;
    model.organizationId = organization;
    model.legacy.cardState = "legacy_inactive";
    return model;
}

// The controller's side as the loads see it; the answers are completed by
// the test.
class ScriptedShadowTarget final : public ClientShadowLoadTarget {
public:
    // Hands out a reference, so the loads write into the same state that the tests read and whose
    // generations they move.
    ClientShadowLoadState& shadowLoadState() override { return state; }
    QCoro::Task<ClientShadowReadBootstrap> fetchShadowBootstrap() override {
        // Earlier requests stay pending while this vector grows. That works because a Completion
        // is a handle on shared state, so a relocated entry still answers the task that waits on
        // it.
        bootstraps.emplace_back();
        return bootstraps.back().wait();
    }
    QCoro::Task<ClientShadowReadModel> fetchShadowReadModel(std::string clientId) override {
        // Recorded at the call, so a test can see which client was asked for before an answer
        // exists.
        readClients.push_back(clientId);
        reads.emplace_back();
        return reads.back().wait();
    }
    void publishShadowReadModel(ClientShadowReadModel model) override {
        // Publishing stores the model and clearing drops it, so state.model shows whether an old
        // model was left on view.
        state.model = std::move(model);
        ++published;
    }
    void clearClientShadowPendingResult() override {
        ++clears;
        state.model.reset();
    }
    // Only counts; no timer runs and no second load follows.
    void scheduleShadowRetry() override { ++retries; }

    ClientShadowLoadState state;
    std::vector<Completion<ClientShadowReadBootstrap>> bootstraps;
    std::vector<Completion<ClientShadowReadModel>> reads;
    std::vector<std::string> readClients;
    int published = 0;
    int clears = 0;
    int retries = 0;
};

std::exception_ptr shadowFetchFailure() { return std::make_exception_ptr(std::runtime_error("API 500: down")); }

// Each load carries the generation it was started with, and its answer counts only while the state
// still holds that number. The caller sets the number before starting the load.
TEST(ClientShadowLoading, ABootstrapAnsweredAfterANewerRefreshStartedIsIgnored) {
    auto target = std::make_shared<ScriptedShadowTarget>();
    target->state.loading = true;
    target->state.bootstrapGeneration = 1;
    // Dropping the task does not stop the load. It stays suspended at its completion and resumes
    // within setValue or setError, which is why the expectations can follow directly without an
    // event loop.
    static_cast<void>(loadShadowBootstrap(target, 1));
    target->state.bootstrapGeneration = 2;
    static_cast<void>(loadShadowBootstrap(target, 2));
    ASSERT_EQ(target->bootstraps.size(), 2u);

    // The newer request is answered first, so the older answer arrives when there is already a
    // result it could overwrite.
    target->bootstraps[1].setValue(ClientShadowReadBootstrap{kLoadOrg});
    EXPECT_TRUE(target->state.available);
    EXPECT_FALSE(target->state.loading);
    target->bootstraps[0].setValue(ClientShadowReadBootstrap{kLoadOtherOrg});
    EXPECT_EQ(target->state.organizationId, kLoadOrg) << "the late answer changes nothing";

    // A late shadowFetchFailure neither: the view stays available, no retry is armed.
    target->state.bootstrapGeneration = 3;
    // Started under generation 3, which becomes 4 before the error arrives, so the failure belongs
    // to a refresh that has been replaced.
    static_cast<void>(loadShadowBootstrap(target, 3));
    target->state.bootstrapGeneration = 4;
    target->bootstraps[2].setError(shadowFetchFailure());
    EXPECT_TRUE(target->state.available);
    EXPECT_EQ(target->retries, 0);
}

TEST(ClientShadowLoading, AnAcceptedBootstrapReadsTheSelectedClientUnderANewReadGeneration) {
    auto target = std::make_shared<ScriptedShadowTarget>();
    target->state.selectedClientId = kLoadClient;
    target->state.readGeneration = 3;
    // Zero matches the untouched bootstrapGeneration of a new state, so this answer is accepted.
    static_cast<void>(loadShadowBootstrap(target, 0));
    target->bootstraps[0].setValue(ClientShadowReadBootstrap{kLoadOrg});
    // The accepted bootstrap raises the number from 3 to 4 before reading, so a read started
    // earlier under 3 can no longer land.
    EXPECT_EQ(target->state.readGeneration, 4);
    EXPECT_EQ(target->readClients, std::vector<std::string>{kLoadClient});
    target->reads[0].setValue(loadedShadowModel(kLoadClient, kLoadOrg));
    EXPECT_EQ(target->published, 1);
    // A retry is scheduled after a successful read too. It comes from the read and not from the
    // bootstrap, as the idle target below shows: its bootstrap succeeds, nothing is read and the
    // count stays 0.
    EXPECT_EQ(target->retries, 1);

    // Without a selection nothing is read.
    auto idle = std::make_shared<ScriptedShadowTarget>();
    static_cast<void>(loadShadowBootstrap(idle, 0));
    idle->bootstraps[0].setValue(ClientShadowReadBootstrap{kLoadOrg});
    EXPECT_TRUE(idle->readClients.empty());
    EXPECT_EQ(idle->retries, 0);
}

TEST(ClientShadowLoading, AFailedBootstrapLeavesTheViewUnavailableAndTriesAgain) {
    auto target = std::make_shared<ScriptedShadowTarget>();
    // The view is filled in first, so that the expectations show the failure clearing each of
    // these fields and not merely leaving defaults.
    target->state.available = true;
    target->state.loading = true;
    target->state.organizationId = kLoadOrg;
    target->state.model = loadedShadowModel(kLoadClient, kLoadOrg);
    static_cast<void>(loadShadowBootstrap(target, 0));
    target->bootstraps[0].setError(shadowFetchFailure());
    EXPECT_FALSE(target->state.available);
    EXPECT_FALSE(target->state.loading);
    EXPECT_FALSE(target->state.organizationId);
    EXPECT_FALSE(target->state.model);
    EXPECT_EQ(target->retries, 1);
}

TEST(ClientShadowLoading, OnlyTheSelectedClientsModelOfTheBootstrapsOrganizationIsPublished) {
    // client and organization are those of the answer; the request itself is for kLoadClient in
    // every row. With fails set, the answer is an error and the two are not used.
    struct Row {
        const char* name;
        bool available;
        std::string client;
        std::string organization;
        bool fails;
        bool published;
    };
    // The first row alone meets every condition: a bootstrap is available, client and organization
    // match, and the read succeeds. Each other row breaks one of them.
    const std::vector<Row> rows{
        {"the selected client", true, kLoadClient, kLoadOrg, false, true},
        {"another client (switched while loading)", true, kLoadOtherClient, kLoadOrg, false, false},
        {"another organization", true, kLoadClient, kLoadOtherOrg, false, false},
        {"no bootstrap available", false, kLoadClient, kLoadOrg, false, false},
        {"a failed read", true, kLoadClient, kLoadOrg, true, false},
    };
    for (const Row& row : rows) {
        auto target = std::make_shared<ScriptedShadowTarget>();
        target->state.available = row.available;
        target->state.organizationId = kLoadOrg;
        target->state.model = loadedShadowModel(kLoadClient, kLoadOrg);  // an older one shown
        // The same number is passed to the load, so no row is dropped as outdated and each result
        // depends on the row's own facts.
        target->state.readGeneration = 7;
        static_cast<void>(loadShadowReadModel(target, 7, kLoadClient));
        if (row.fails) {
            target->reads[0].setError(shadowFetchFailure());
        } else {
            target->reads[0].setValue(loadedShadowModel(row.client, row.organization));
        }
        EXPECT_EQ(target->published, row.published ? 1 : 0) << row.name;
        // A rejected or failed answer also clears the older model, so the view does not go on
        // showing data that could not be confirmed.
        EXPECT_EQ(target->state.model.has_value(), row.published) << row.name << ": nothing stale stays";
        // The retry is scheduled whatever became of the answer.
        EXPECT_EQ(target->retries, 1) << row.name;
    }
}

TEST(ClientShadowLoading, AReadOfAnOlderGenerationOrAfterDisposalChangesNothing) {
    auto target = std::make_shared<ScriptedShadowTarget>();
    target->state.available = true;
    target->state.organizationId = kLoadOrg;
    target->state.readGeneration = 1;
    static_cast<void>(loadShadowReadModel(target, 1, kLoadClient));
    target->state.readGeneration = 2;
    target->reads[0].setValue(loadedShadowModel(kLoadClient, kLoadOrg));
    // The counters only grow, so a sum of 0 means that each of them is 0.
    EXPECT_EQ(target->published + target->clears + target->retries, 0);

    static_cast<void>(loadShadowReadModel(target, 2, kLoadClient));
    static_cast<void>(loadShadowBootstrap(target, 0));
    // Both loads still carry current generations, 2 for the read and 0 for the bootstrap, so
    // disposal alone must stop their answers.
    target->state.disposed = true;
    target->reads[1].setValue(loadedShadowModel(kLoadClient, kLoadOrg));
    target->bootstraps[0].setError(shadowFetchFailure());
    EXPECT_EQ(target->published + target->clears + target->retries, 0);
    // A failed bootstrap would normally turn this off; after disposal it stays as it was.
    EXPECT_TRUE(target->state.available);

    // A target gone before the answer: the answer lands nowhere.
    static_cast<void>(loadShadowReadModel(target, 2, kLoadClient));
    // The handle is copied out because target->reads cannot be reached after the reset. No
    // expectation follows: the step is that answering the read runs through with the test's target
    // gone.
    Completion<ClientShadowReadModel> late = target->reads[2];
    target.reset();
    late.setValue(loadedShadowModel(kLoadClient, kLoadOrg));
}

// The bootstrap reader has one fixed sentence, while the other puts the label it is given in front
// of its text. A list, a string and null are all refused.
TEST(ClientShadowObjectReaders, RefuseAnythingButAnObject) {
    const Json list = Json::array({1});
    EXPECT_EQ(failureText([&] { readShadowBootstrapObject(list); }), "Shadow-read bootstrap must be an object.");
    EXPECT_EQ(failureText([&] { readShadowBootstrapObject(Json("text")); }),
              "Shadow-read bootstrap must be an object.");
    EXPECT_EQ(failureText([&] { readShadowJsonObject(list, "blacklist.projection"); }),
              "blacklist.projection must be an object");
    EXPECT_EQ(failureText([&] { readShadowJsonObject(Json(nullptr), "client"); }), "client must be an object");
    const Json object{{"a", 1}};
    // Compares addresses: the readers return a reference to their argument and not a copy, so the
    // caller's object has to outlive the result.
    EXPECT_EQ(&readShadowJsonObject(object, "client"), &object);
    EXPECT_EQ(&readShadowBootstrapObject(object), &object);
}

TEST(ClientShadowReadModelParsing, WrapsEveryFailureOfTheReader) {
    struct Row {
        const char* name;
        std::function<void()> raise;
        std::string message;
    };
    // The first three kinds of error keep their message. The others, including the type error from
    // reading the string "7" as an int, are replaced by one fixed text, so callers have a single
    // exception type to handle.
    const std::vector<Row> rows{
        {"its own error", [] { throw ShadowReadModelFormatError("client.id must be a UUID"); },
         "client.id must be a UUID"},
        {"a format error", [] { throw FormatError("drift_codes must be an array"); }, "drift_codes must be an array"},
        {"an argument error", [] { throw ArgumentError("clientId: invalid UUID"); }, "clientId: invalid UUID"},
        {"a type error", [] { static_cast<void>(Json("7").get<int>()); }, "incompatible shadow read model"},
        {"any other shadowFetchFailure", [] { throw std::runtime_error("boom"); }, "incompatible shadow read model"},
    };
    for (const Row& row : rows) {
        // Stays "none" if nothing is thrown. An exception of another type would escape the catch
        // below and fail the test.
        std::string caught = "none";
        try {
            parseShadowReadModel(Json::object(), [&](const Json&) -> ClientShadowReadModel {
                // Always throws in these rows; the return after it only satisfies the declared
                // return type.
                row.raise();
                return {};
            });
        } catch (const ShadowReadModelFormatError& error) {
            caught = error.what();
        }
        EXPECT_EQ(caught, row.message) << row.name;
    }
    // Without a failure the reader's model is passed through.
    const ClientShadowReadModel read =
        parseShadowReadModel(Json::object(), [](const Json&) { return loadedShadowModel(kLoadClient, kLoadOrg); });
    EXPECT_EQ(read.clientId, kLoadClient);
}

}  // namespace
}  // namespace nurv::testing
