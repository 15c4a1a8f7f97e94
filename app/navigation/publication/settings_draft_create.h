#pragma once
// A settings draft's creation whose answer may be lost after the server made
// it. Its operation id and first moment are kept until the server answers
// (kept_create.h): the same draft asked again goes under the same operation
// id with the same effective time, so a server that takes one draft per
// operation id leaves one draft to review. A lost answer raises
// UnconfirmedCreateError with kSettingsDraftUnconfirmedText.

#include "core/base/clock.h"
#include "core/base/json.h"
#include "navigation/publication/settings_control_client.h"

#include <QCoroTask>

#include <functional>
#include <string>

namespace nurv {

class MainDatabase;

inline constexpr char kSettingsDraftUnconfirmedText[] =
    "Черновик отправлен, но сервер не подтвердил его создание. Обновите список черновиков и проверьте, появился ли "
    "он: если его нет, отправьте черновик снова с теми же настройками, второй черновик не создастся.";

struct SettingsDraftAsk {
    // The profile's words: one kept draft per profile.
    std::string profile;
    // What the person asked, without ids or moments (settings, reason, the
    // head they saw): a repeat asks the same.
    Json asked;
    // The draft's body for its first moment and its operation id.
    std::function<Json(Instant firstAt, const std::string& operationId)> body;
    Instant at;
};

// POST the draft under its kept ids; the decoded answer. Without a database
// every attempt goes under a new operation id.
QCoro::Task<Json> createKeptSettingsDraft(SettingsControlClient* client, MainDatabase* database,
                                          SettingsControlCredentials credentials, SettingsDraftAsk ask);

}  // namespace nurv
