#pragma once
// The register API of the server: every register action (a card payment on
// the terminal, a receipt, a refund, the register shift) is one request under
// /api/v3/kassa, made with the access token and a single attempt.

#include "core/base/json.h"
#include "core/net/http_types.h"
#include "fiscal/api/kassa_operation.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>

namespace nurv {

class ApiClient;

class KassaApiClient {
public:
    using AccessToken = std::function<QCoro::Task<std::string>()>;
    KassaApiClient(ApiClient& api, AccessToken accessToken);
    virtual ~KassaApiClient() = default;

    // POST /api/v3/kassa/operations.
    virtual QCoro::Task<Json> createKassaOperation(Json body);
    // GET /api/v3/kassa/operations/<id> for the empty action, else POST
    // .../<id>/<action> with the body ({} when null). The id must be a
    // lower-case UUID and the action "", "receipt", "cancel" or
    // "receipt-dismiss": else ArgumentError naming operationId, before
    // anything is sent.
    virtual QCoro::Task<Json> kassaOperationAction(std::string operationId, std::string action, Json body);
    // POST /api/v3/kassa/refunds.
    virtual QCoro::Task<Json> createKassaRefund(Json body);
    // GET /api/v3/kassa/payments?subject_kind=…&subject_id=… (both trimmed,
    // refused when blank).
    virtual QCoro::Task<Json> listKassaPayments(std::string subjectKind, std::string subjectId);
    // POST /api/v3/kassa/shift.
    virtual QCoro::Task<Json> kassaShift(Json body);

private:
    QCoro::Task<Json> send(std::string method, std::string path, std::optional<Json> body, QueryParameters query,
                           bool shift);
    ApiClient& api_;
    AccessToken accessToken_;
};

// Awaits the call and parses its answer; a failure that mapServerError maps
// is thrown as that KassaApiRefusal, any other is rethrown unchanged.
QCoro::Task<Json> withServerErrorMapping(QCoro::Task<Json> call);
// withServerErrorMapping, parsed by parseKassaOperation.
QCoro::Task<KassaOperation> requestKassaOperation(QCoro::Task<Json> call);

bool isKassaOperationId(const std::string& id);

}  // namespace nurv
