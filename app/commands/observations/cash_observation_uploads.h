#pragma once
// Uploading the queued cash payout observations of the current authority,
// at most 20 a run, each outcome recorded on its row. Uploads are merged per
// host: a call with the arguments of the running upload (under the same
// generation and epoch) shares it; a call with other arguments waits for it
// to end and then runs; a call under a new generation or epoch starts anew.

#include "commands/host/runtime/client_pilot_runtime_host.h"
#include "commands/observations/session_access_token.h"
#include "core/net/api_client.h"

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

inline constexpr std::size_t kCashObservationUploadBatch = 20;

struct CashObservationUploadResult {
    // Rows of the authority still without receipt after the run.
    std::int64_t withoutReceipt = 0;
    // The code of the run's last failed observation; none when none failed.
    std::optional<std::string> lastFailureCode;

    bool operator==(const CashObservationUploadResult&) const = default;
};

// The server and the session the uploads go through.
struct CashObservationWire {
    ApiClient* api = nullptr;
    std::shared_ptr<SessionAccessTokenSource> session;
};

class CashObservationUploads {
public:
    CashObservationUploads(std::shared_ptr<ClientPilotRuntimeHost> host, CashObservationWire wire);

    // `observationSha256` keeps only that observation; `force` also sends
    // those marked "report_rejected" or "invalid_receipt". A failed upload is
    // recorded and ends the run, whose result the caller receives;
    // NurvV3CashObservationAccessException ends it without recording.
    QCoro::Task<CashObservationUploadResult> uploadCashObservations(std::optional<std::string> observationSha256,
                                                                    bool force);
    bool uploadRunning() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace nurv
