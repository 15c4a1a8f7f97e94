/*
 * Turns each v3 operation into one HTTP exchange and accepts the answer only if it belongs to that
 * request. An operation builds its request, wraps it in a send step, and pairs it with a decode
 * step that parses the JSON and then runs the matching check function. runV3Request runs the two
 * in that order and maps their failures. The decode steps capture copies of the expected values,
 * so they do not depend on the method's parameters or on the built request, parts of which are
 * moved away.
 */
#include "commands/transport/v3_http_transport.h"

#include "commands/transport/v3_request_runner.h"
#include "commands/wire/wire_readers.h"
#include "core/base/text.h"

#include <functional>
#include <map>
#include <set>

namespace nurv {

namespace {

// Shared by submit and receipt probe. A null JSON body leaves request.body unset, so that no body
// is handed on instead of a literal null.
V3WireRequest v3TransportWireRequest(const std::map<std::string, std::string>& query,
                                     std::map<std::string, std::string> headers, Json body, Duration timeout) {
    V3WireRequest request;
    request.query.assign(query.begin(), query.end());
    request.headers = std::move(headers);
    if (!body.is_null()) request.body = std::move(body);
    request.timeout = timeout;
    return request;
}

}  // namespace

void checkSubmitResponse(const CommandSubmitResponse& response, bool wire2, const CommandSubmitBatch& batch) {
    if (response.schemaVersion != (wire2 ? 2 : 1)) throwV3ProtocolContractError();
    // Keyed by operation id, so the receipts can come back in another order than the commands and
    // still be matched.
    std::map<std::string, std::string> hashes;
    for (const CommandEnvelope& command : batch.commands())
        hashes[command.operationId()] = commandEnvelopeSha256(command);
    // Equal counts, together with known and unrepeated ids in the loop below, make the match one
    // to one. For commands A and B, receipts A and A pass this count, but the second A fails the
    // insert into seen.
    if (response.receipts.size() != hashes.size()) throw V3SubmitReceiptsMismatch(response);
    std::set<std::string> seen;
    for (const CommandReceipt& receipt : response.receipts) {
        const auto found = hashes.find(receipt.operationId);
        // The end test must stay first, since the last condition dereferences found. The mismatch
        // type derives from V3ProtocolContractError, so decodeV3Answer rethrows it unchanged and
        // the response it carries reaches the caller.
        if (found == hashes.end() || !seen.insert(receipt.operationId).second || found->second != receipt.requestHash)
            throw V3SubmitReceiptsMismatch(response);
    }
}

void checkReceiptProbeResponse(const ReceiptProbeAnswer& answer, bool wire2, const std::string& operationId,
                               const std::string& requestHash) {
    if (answer.schemaVersion != (wire2 ? 2 : 1)) throwV3ProtocolContractError();
    // An answer without a receipt passes once its schema version fits. Only the expected hash is
    // lower-cased: a receipt hash in upper case is refused even if the digits agree.
    if (answer.receipt &&
        (answer.receipt->operationId != operationId || answer.receipt->requestHash != toLowerText(requestHash)))
        throwV3ProtocolContractError();
}

void checkChangePullResponse(const V3ChangePullResponse& response, bool wire2,
                             const std::string& expectedOrganizationId) {
    // For wire 1 the schema version is not compared here, unlike in the submit and probe checks.
    // The organization check below applies to both wires.
    if (wire2 && response.schemaVersion != 2) throwV3ProtocolContractError();
    for (const PulledChange& change : response.changes) {
        if (change.organizationId != expectedOrganizationId) throwV3ProtocolContractError();
    }
}

void checkChangeAckResponse(const ChangeAckReceipt& receipt, const std::string& expectedOrganizationId,
                            const std::string& deviceId, std::int64_t cursor) {
    // The cursor must be equal, not merely as high: after acknowledging 40, a receipt for 41 is
    // refused too.
    if (receipt.organizationId != expectedOrganizationId || receipt.deviceId != deviceId || receipt.cursor != cursor)
        throwV3ProtocolContractError();
}

QCoro::Task<CommandSubmitResponse> V3HttpTransport::sendCommandSubmit(CommandSubmitModes modes,
                                                                      CommandSubmitCredentials credentials,
                                                                      CommandSubmitBatch batch, Duration timeout) {
    std::vector<Json> commands;
    for (const CommandEnvelope& command : batch.commands()) commands.push_back(commandEnvelopeToJson(command));
    CommandSubmitRequest built = buildCommandSubmitRequest(modes, credentials, commands);
    V3SendOperation send =
        v3ApiSend(*api_, "POST", std::string("/") + kCommandSubmitPath,
                  v3TransportWireRequest(built.query, std::move(built.headers), built.body, timeout));
    // The batch is captured by value because checkSubmitResponse computes the envelope hashes from
    // it again once the answer has arrived.
    std::function<CommandSubmitResponse(const Json&)> decode = [wire2 = modes.wire2, batch](const Json& answer) {
        CommandSubmitResponse response = decodeCommandSubmitResponse(answer, wire2);
        checkSubmitResponse(response, wire2, batch);
        return response;
    };
    co_return co_await runV3Request(std::move(send), std::move(decode));
}

QCoro::Task<ReceiptProbeAnswer> V3HttpTransport::requestReceiptProbe(ReceiptProbeModes modes, std::string deviceId,
                                                                     std::string deviceKey, std::string operationId,
                                                                     std::string requestHash, Duration timeout) {
    ReceiptProbeRequest built = buildReceiptProbeRequest(modes, deviceId, deviceKey, operationId, requestHash);
    // The expected values are read back from the built body, so the answer is compared with what
    // was actually sent, whatever form the arguments had.
    const std::string probedId = built.body.at("operation_id").get<std::string>();
    const std::string probedHash = built.body.at("request_hash").get<std::string>();
    V3SendOperation send =
        v3ApiSend(*api_, "POST", std::string("/") + kReceiptProbePath,
                  v3TransportWireRequest(built.query, std::move(built.headers), built.body, timeout));
    std::function<ReceiptProbeAnswer(const Json&)> decode = [wire2 = modes.wire2, probedId,
                                                             probedHash](const Json& answer) {
        ReceiptProbeAnswer decoded = decodeReceiptProbeAnswer(answer, wire2);
        checkReceiptProbeResponse(decoded, wire2, probedId, probedHash);
        return decoded;
    };
    co_return co_await runV3Request(std::move(send), std::move(decode));
}

QCoro::Task<V3ChangePullResponse> V3HttpTransport::pullChanges(std::string accessToken, ChangePullModes modes,
                                                               std::int64_t cursor, std::string deviceId,
                                                               std::string deviceKey,
                                                               std::string expectedOrganizationId, int limit,
                                                               Duration timeout) {
    // Checked before the request is built, so a bad id costs no exchange. As this is a coroutine,
    // the ArgumentError reaches the caller when the task is awaited. The organization is not
    // passed to the request builder; it serves to check the changes that come back.
    const std::string organization = requireLowercaseUuidArgument(expectedOrganizationId, "expectedOrganizationId");
    ChangeFeedRequest built = buildChangePullRequest(accessToken, modes, cursor, deviceId, deviceKey, limit);
    V3WireRequest request;
    request.query = std::move(built.query);
    request.headers = std::move(built.headers);
    request.timeout = timeout;
    V3SendOperation send = v3ApiSend(*api_, "GET", std::string("/") + kChangePullPath, std::move(request));
    std::function<V3ChangePullResponse(const Json&)> decode = [wire2 = modes.wire2, organization](const Json& answer) {
        V3ChangePullResponse response = decodeChangePullResponse(answer, wire2);
        checkChangePullResponse(response, wire2, organization);
        return response;
    };
    co_return co_await runV3Request(std::move(send), std::move(decode));
}

QCoro::Task<ChangeAckReceipt> V3HttpTransport::requestChangeAck(std::string accessToken, std::string deviceId,
                                                                std::string deviceKey,
                                                                std::string expectedOrganizationId, std::int64_t cursor,
                                                                Duration timeout) {
    const std::string organization = requireLowercaseUuidArgument(expectedOrganizationId, "expectedOrganizationId");
    const std::string device = requireLowercaseUuidArgument(deviceId, "deviceId");
    // The request carries the device and cursor but is given no organization. The receipt has to
    // name the expected one, which shows a token or device that belongs to another organization.
    ChangeFeedRequest built = buildChangeAckRequest(accessToken, cursor, device, deviceKey);
    V3WireRequest request;
    request.headers = std::move(built.headers);
    request.body = std::move(built.body);
    request.timeout = timeout;
    V3SendOperation send = v3ApiSend(*api_, "POST", std::string("/") + kChangeAckPath, std::move(request));
    // Captures the validated ids and the cursor, the three values that checkChangeAckResponse
    // compares with the receipt.
    std::function<ChangeAckReceipt(const Json&)> decode = [organization, device, cursor](const Json& answer) {
        ChangeAckReceipt receipt = decodeChangeAckReceipt(answer);
        checkChangeAckResponse(receipt, organization, device, cursor);
        return receipt;
    };
    co_return co_await runV3Request(std::move(send), std::move(decode));
}

}  // namespace nurv
