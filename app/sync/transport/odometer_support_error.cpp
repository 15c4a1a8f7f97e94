#include "sync/transport/odometer_support_error.h"

#include "core/base/json.h"

namespace nurv {

namespace {

std::string odometerRefusalBody() {
    Json detail = Json::object();
    detail["code"] = "odometer_server_upgrade_required";
    detail["message"] =
        "Поддержка одометра сервером не подтверждена. Операция сохранена и ожидает соединения с совместимым "
        "сервером.";
    Json body = Json::object();
    body["detail"] = std::move(detail);
    return body.dump(-1, ' ', false);
}

}  // namespace

OdometerSupportError::OdometerSupportError() : ApiHttpError(503, odometerRefusalBody()) {}

}  // namespace nurv
