#pragma once
// A runtime host switched on with payout intents of its binding's device,
// point and actor seeded into the pilot file (the binding naming their
// checkpoint and anchored), the fake server answering observation uploads
// with receipts, a session that counts its refreshes, and the cash
// observation operations over them.

#include "commands/observations/cash_observation_submit.h"
#include "commands/observations/client_pilot_cash_observations.h"
#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"
#include "core/net/http_test_support.h"
#include "host/runtime_host_fixture.h"
#include "support/fake_http_server.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv::testing {

inline constexpr const char* kObservationReceivedAt = "2026-07-18T09:45:00Z";

class CountingSessionTokens final : public SessionAccessTokenSource {
public:
    QCoro::Task<std::optional<std::string>> currentAccessToken() override;
    QCoro::Task<std::optional<std::string>> refreshAccessToken() override;

    std::optional<std::string> token = "session-token";
    int refreshes = 0;
};

// "ok", the code of a coded failure, or the text of another error.
std::string observationOutcomeOf(const std::function<void()>& action);

class CashObservationHostTest : public RuntimeHostTest {
public:
    void SetUp() override;

    // Intent n of the binding's device, point and actor, its intent text the
    // close intent of its operation; `permitEdit` changes the permit first.
    Json payoutRow(int n, const std::function<void(Json&)>& permitEdit = {}) const;
    static std::string operationOf(int n) { return pilotTestUuid(300 + n); }
    // Inserts the rows, stores a fresh binding naming the history's
    // checkpoint and anchors it.
    void seed(const std::vector<Json>& rows);
    std::shared_ptr<ClientPilotCashObservations> operations(
        std::shared_ptr<LocalReadRunner> runner = unavailableLocalReadRunner());

    std::string queue(int n) { return runTask(observations->queueCashObservation(operationOf(n))); }
    CashObservationUploadResult upload(std::optional<std::string> sha256 = std::nullopt, bool force = false) {
        return runTask(observations->uploadCashObservations(std::move(sha256), force));
    }
    std::vector<std::string> rows(const std::string& sql) { return sqlite3Lines(file, sql); }
    std::string column(const std::string& column, const std::string& sha256) {
        const std::vector<std::string> found = rows("SELECT ifnull(" + column +
                                                    ", 'null') FROM nurv_v3_cash_observation_outbox WHERE "
                                                    "observation_sha256 = '" +
                                                    sha256 + "'");
        return found.empty() ? "missing" : found.front();
    }
    // The receipt the server gives for an upload body, `replayed` true.
    static Json receiptFor(const Json& body);

    FakeHttpServer server{&clock};
    std::unique_ptr<ApiClient> api;
    std::shared_ptr<CountingSessionTokens> session = std::make_shared<CountingSessionTokens>();
    std::shared_ptr<ClientPilotRuntimeHost> host;
    std::shared_ptr<ClientPilotCashObservations> observations;
    // Answers for the upload of an observation digest, used in turn; the
    // receipt once they are used up.
    std::map<std::string, std::vector<FakeResponse>> scripted;
    Duration answerDelay = Duration::zero();
    std::int64_t anchorVersion = 10;
};

}  // namespace nurv::testing
