#pragma once
// partnerRouteRequest: the request function of the partner rentals client
// over the shell's runtime: the signed-in user's token (renewed once after
// a 401), the registered device's credentials for staff, and the partner
// routes only (requestPartnerRouteJson).

#include "core/base/json.h"

#include <QCoroTask>

#include <optional>
#include <string>

namespace nurv {

class AppShellRuntime;

// StateErrors "Для работы с партнёрами нужен вход.", "Учётная запись
// изменилась.", "Устройство ещё не зарегистрировано."; failures of the
// request pass unchanged.
QCoro::Task<Json> partnerRouteRequest(AppShellRuntime* runtime, std::string method, std::string path,
                                      std::optional<Json> body);

// "<user id>:<login generation>" of the signed-in user, "" without one.
std::string shellPartnerLoginScope(const AppShellRuntime& runtime);

// The signed-in user's name as the desk's cash rows carry it, "" without one.
std::string shellPartnerActorName(const AppShellRuntime& runtime);

}  // namespace nurv
