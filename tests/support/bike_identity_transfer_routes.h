#pragma once
// The number and QR transfer on the tests' fake server: POST
// api/bike-inventory-number-transfers/preview and .../execute over two
// cards the test names, and the change feed (GET api/sync/pull, POST
// api/sync/ack) that hands the swapped cards out once the execution went
// through. The test can add blockers to the preview.

#include "server_answers/bike_identity_transfer_answers.h"
#include "support/fake_http_server.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace nurv::testing {

class FakeBikeIdentityTransferRoutes {
public:
    static constexpr const char* kPreviewPath = "/api/bike-inventory-number-transfers/preview";
    static constexpr const char* kExecutePath = "/api/bike-inventory-number-transfers/execute";
    static constexpr const char* kToken = "4f1c9a7be2d3c5a6b7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f9a0b1c2d3e4";

    FakeBikeIdentityTransferRoutes(FakeHttpServer& server, serving::TransferBikeCard source,
                                   serving::TransferBikeCard target)
        : state_(std::make_shared<State>()) {
        state_->source = std::move(source);
        state_->target = std::move(target);
        server.route("POST", kPreviewPath, [state = state_](const RecordedRequest&) {
            return FakeResponse::json(
                200, serving::bikeIdentityPreviewAnswer(state->source, state->target, kToken, state->blockers));
        });
        server.route("POST", kExecutePath, [state = state_](const RecordedRequest& request) {
            const serving::BikeIdentityExecuteOutcome outcome =
                serving::bikeIdentityExecuteOutcome(request.json(), state->source, state->target, kToken);
            if (outcome.swapped) state->feedCursor += 1;
            return FakeResponse::json(outcome.status, outcome.answer);
        });
        // The feed holds the two cards once they were swapped.
        server.route("GET", "/api/sync/pull", [state = state_](const RecordedRequest& request) {
            const std::string marker = "cursor=";
            const std::size_t at = request.target.find(marker);
            const std::int64_t after = at == std::string::npos ? 0 : std::atoll(request.target.c_str() + at + 6);
            if (state->feedCursor == 0 || after >= state->feedCursor)
                return FakeResponse::json(200, serving::feedPageAnswer(after, {}));
            std::vector<serving::FeedChange> changes;
            for (const serving::TransferBikeCard* card : {&state->source, &state->target})
                changes.push_back({"bikes", card->id, card->revision, card->payload});
            return FakeResponse::json(200, serving::feedPageAnswer(state->feedCursor, changes));
        });
        server.route("POST", "/api/sync/ack", FakeResponse::json(200, serving::acknowledgementAnswer()));
    }
    FakeBikeIdentityTransferRoutes(const FakeBikeIdentityTransferRoutes&) = delete;
    FakeBikeIdentityTransferRoutes& operator=(const FakeBikeIdentityTransferRoutes&) = delete;

    void setBlockers(Json blockers) { state_->blockers = std::move(blockers); }
    const serving::TransferBikeCard& source() const { return state_->source; }
    const serving::TransferBikeCard& target() const { return state_->target; }
    bool swapped() const { return state_->feedCursor > 0; }

private:
    struct State {
        serving::TransferBikeCard source;
        serving::TransferBikeCard target;
        Json blockers = Json::array();
        std::int64_t feedCursor = 0;
    };
    // The routes keep the state: they may answer after this object went.
    std::shared_ptr<State> state_;
};

}  // namespace nurv::testing
