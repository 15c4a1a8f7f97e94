#pragma once
// The stand-in's organisation, fresh from its seed, behind the fake server
// of a test: every path as the stand-in answers it, the submit transport
// the test names in the capabilities, and the two submit paths (the
// operations_v1 commands and the legacy push) answering 500s and losing
// answers after they were handled as `failures` says. It keeps the events
// it applied, in the order it applied them, and the ones it refused.

#include "standin_operations.h"
#include "standin_routes.h"
#include "standin_state.h"

#include "core/base/text.h"
#include "sync/outbox/outbox_submission.h"
#include "sync/transport/operations_v1_submit.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_http_server.h"

namespace nurv::testing {

class FailingStandin {
public:
    struct Refusal {
        std::string eventId;
        std::string code;
    };

    // The seed's state under `folder`, its clock at `now`.
    FailingStandin(FakeHttpServer& server, Clock& clock, const std::filesystem::path& folder, Instant now)
        : server_(server),
          clock_(clock),
          folder_(folder),
          state_(standin::StandinState::create(folder / "standin.json",
                                               standin::stateFromSeed(readSeed(), now, "20270102-0a1b2c3d"))) {}

    // A device of the account's user; its id and key.
    std::pair<std::string, std::string> registerDevice(const std::string& login) {
        const Json account = *state_.accountByLogin(login);
        actor_ = standin::OperationActor{account.at("user").at("id").get<std::string>(),
                                         account.at("user").at("role").get<std::string>(),
                                         account.at("user").value("employee_id", std::string()),
                                         account.at("user").value("permissions", std::string())};
        device_ = state_.registerDevice(actor_.userId, "install-1", "", "");
        return device_;
    }

    // Every route; `transport` is the one the capabilities prefer.
    void install(const std::string& transport, RandomFailures failures = {}) {
        standin::installStandinRoutes(server_, state_, folder_ / "standin-requests.log", clock_);
        server_.route("GET", "/api/operations/v1/capabilities",
                      FakeResponse::json(200, {{"preferred_transport", transport}}));
        server_.routeFailingAtRandom(
            "POST", "/api/operations/v1/commands/submit",
            [this](const RecordedRequest& request) { return FakeResponse::json(200, submit(request.json())); },
            failures);
        failures.seed += 1;
        server_.routeFailingAtRandom(
            "POST", "/api/sync/push",
            [this](const RecordedRequest& request) { return FakeResponse::json(200, push(request.json())); }, failures);
    }

    // The claimed events handled as the transport sends them (a business
    // operation on operations_v1 as its command, anything else pushed),
    // their answer never read.
    void handle(const std::vector<OutboxEventRecord>& claimed, const std::string& transport) {
        for (const OutboxEventRecord& event : claimed) {
            const OutboxSubmission submission = OutboxSubmission::fromEvent(event);
            if (transport == "operations_v1" && submission.entity_type == "business_operations") {
                submit(buildOperationCommandBatch(device_.first, {submission}));
            } else {
                push({{"events", Json::array({submission.toJson()})}});
            }
        }
    }

    standin::StandinState& state() { return state_; }
    // The event ids applied, in the order they were applied, each once
    // (an event answered as a duplicate is not applied again).
    const std::vector<std::string>& applied() const { return applied_; }
    const std::vector<Refusal>& refused() const { return refused_; }
    int duplicates() const { return duplicates_; }

    // The seed the state starts from.
    static Json readSeed() {
        std::ifstream stream(NURV_STANDIN_SEED_FILE);
        const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        return Json::parse(text);
    }

private:
    Json submit(const Json& body) {
        const Json answer = standin::applySubmittedCommands(state_, body, actor_, clock_.now());
        for (const Json& result : answer.at("results")) {
            const std::string outcome = result.value("outcome", std::string());
            const std::string eventId = result.value("event_id", std::string());
            if (outcome == "applied") {
                applied_.push_back(eventId);
            } else if (outcome == "duplicate_applied") {
                ++duplicates_;
            } else {
                refused_.push_back({eventId, result.value("error", Json::object()).value("code", std::string())});
            }
        }
        return answer;
    }
    Json push(const Json& body) {
        const Json answer = standin::applyPushedEvents(state_, body, actor_, clock_.now());
        for (const Json& eventId : answer.value("applied", Json::array())) applied_.push_back(eventId);
        duplicates_ += static_cast<int>(answer.value("duplicates", Json::array()).size());
        for (const Json& error : answer.value("errors", Json::array())) {
            refused_.push_back({error.value("event_id", std::string()), error.value("reason", std::string())});
        }
        return answer;
    }

    FakeHttpServer& server_;
    Clock& clock_;
    std::filesystem::path folder_;
    standin::StandinState state_;
    standin::OperationActor actor_;
    std::pair<std::string, std::string> device_;
    std::vector<std::string> applied_;
    std::vector<Refusal> refused_;
    int duplicates_ = 0;
};

}  // namespace nurv::testing
