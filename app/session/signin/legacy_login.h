#pragma once
// Login on the legacy backend: the server login, and, when the server cannot
// be reached, a local login against the users this computer saw sign in.

#include "core/base/clock.h"
#include "core/database/main_database.h"
#include "core/net/legacy_api_client.h"
#include "core/secrets/dpapi_protector.h"
#include "session/records/login_record.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kCurrentUserKey = "current_user";
inline constexpr const char* kRememberedLoginKey = "remembered_login";

// Deletes the stored legacy current user, so that the next start asks for
// the password again.
void forgetLegacyCurrentUser(MainDatabase& database);

struct LegacyLoginResult {
    LoginRecord record;
    bool online = true;
    std::string message;  // "Вход выполнен" or "Вход выполнен локально"
};

class RememberedLoginStore {
public:
    RememberedLoginStore(MainDatabase& database, LegacyApiClient& api, Clock& clock = Clock::system(),
                         std::shared_ptr<DataProtector> protector = systemDataProtector());

    // The login remembered for the login window, or none. A value stored
    // without protection is rewritten protected; an unreadable one is
    // ignored and left in place.
    std::optional<std::string> loadRememberedLogin();
    // Keeps the trimmed login protected as {"username": login}; an empty
    // login forgets it.
    void saveRememberedLogin(const std::string& login);
    void forgetRememberedLogin();

    QCoro::Task<LegacyLoginResult> loginLegacyBackend(std::string login, std::string password);
    LegacyLoginResult loginAgainstLocalUsers(const std::string& login, const std::string& password,
                                             const std::string& errorText);

    // The users row of the record, with a new verifier of its username and
    // the password.
    void storeLegacyUserRow(const LoginRecord& record, const std::string& password);
    void storeCurrentUser(const LoginRecord& record);

private:
    // Clears the stored verifier of every users row of the login.
    void forgetLocalPassword(const std::string& login);

    MainDatabase& database_;
    LegacyApiClient& api_;
    Clock& clock_;
    DpapiProtector protector_;
};

}  // namespace nurv
