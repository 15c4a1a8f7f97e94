#pragma once
// The v3 wire of the command pipeline: submit, receipt probe, change pull and
// acknowledgement. Each operation builds its request (argument errors before
// anything is sent), sends it with one attempt, decodes the answer strictly
// and checks that it answers this very request; failures are mapped as
// v3_request_runner.h says.

#include "commands/transport/v3_request_runner.h"
#include "commands/wire/change_pull.h"
#include "commands/wire/command_submit.h"
#include "commands/wire/receipt_probe.h"
#include "core/base/clock.h"
#include "core/net/api_client.h"

#include <QCoroTask>

#include <cstdint>
#include <string>
#include <utility>

namespace nurv {

inline constexpr Duration kV3RequestTimeout = std::chrono::seconds(25);

class V3HttpTransport {
public:
    explicit V3HttpTransport(ApiClient& api) : api_(&api) {}

    // The answer's schema_version is the wire version used, one receipt per
    // command of the batch, none twice, each with its command's envelope
    // SHA-256.
    QCoro::Task<CommandSubmitResponse> sendCommandSubmit(CommandSubmitModes modes, CommandSubmitCredentials credentials,
                                                         CommandSubmitBatch batch,
                                                         Duration timeout = kV3RequestTimeout);

    // The answer's schema_version is the wire version used; a receipt names
    // the probed operation and the lower-cased request hash.
    QCoro::Task<ReceiptProbeAnswer> requestReceiptProbe(ReceiptProbeModes modes, std::string deviceId,
                                                        std::string deviceKey, std::string operationId,
                                                        std::string requestHash, Duration timeout = kV3RequestTimeout);

    // expectedOrganizationId must be a lowercase UUID (ArgumentError); the
    // answer is schema 2 when wire 2 was asked for, and every change belongs
    // to the expected organization.
    QCoro::Task<V3ChangePullResponse> pullChanges(std::string accessToken, ChangePullModes modes, std::int64_t cursor,
                                                  std::string deviceId, std::string deviceKey,
                                                  std::string expectedOrganizationId, int limit = kChangePullLimit,
                                                  Duration timeout = kV3RequestTimeout);

    // The organization and device must be lowercase UUIDs (ArgumentError);
    // the receipt names them and the acknowledged cursor.
    QCoro::Task<ChangeAckReceipt> requestChangeAck(std::string accessToken, std::string deviceId, std::string deviceKey,
                                                   std::string expectedOrganizationId, std::int64_t cursor,
                                                   Duration timeout = kV3RequestTimeout);

private:
    ApiClient* api_;
};

// A submit answer of the right wire version whose receipts do not answer the
// batch one to one (a receipt missing or extra, another operation, a hash
// off): the protocol-contract error, carrying the decoded answer so that
// the delivery step can record which of its receipts was not to be trusted.
class V3SubmitReceiptsMismatch : public V3ProtocolContractError {
public:
    explicit V3SubmitReceiptsMismatch(CommandSubmitResponse response) : response_(std::move(response)) {}
    const CommandSubmitResponse& response() const { return response_; }

private:
    CommandSubmitResponse response_;
};

// The checks above, on decoded answers (V3ProtocolContractError; a submit's
// receipts that do not answer its batch: V3SubmitReceiptsMismatch).
void checkSubmitResponse(const CommandSubmitResponse& response, bool wire2, const CommandSubmitBatch& batch);
void checkReceiptProbeResponse(const ReceiptProbeAnswer& answer, bool wire2, const std::string& operationId,
                               const std::string& requestHash);
void checkChangePullResponse(const V3ChangePullResponse& response, bool wire2,
                             const std::string& expectedOrganizationId);
void checkChangeAckResponse(const ChangeAckReceipt& receipt, const std::string& expectedOrganizationId,
                            const std::string& deviceId, std::int64_t cursor);

}  // namespace nurv
