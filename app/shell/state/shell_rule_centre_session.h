#pragma once
// The rule-centre credentials of the shell (the shared access token, with
// its refresh, and the stored device session): the one source of what the
// promotions, settings control and layout publication requests send.

#include "rentals/operations/promotions/rental_promotions_client.h"

#include <QCoroTask>

namespace nurv {

class AuthSessionStore;
class ShellSignIn;
struct SettingsControlCredentials;

QCoro::Task<RuleCentreDeviceCredentials> shellRuleCentreDeviceSession(ShellSignIn* signIn, AuthSessionStore* sessions);
// The same credentials in the settings control client's form.
QCoro::Task<SettingsControlCredentials> shellSettingsControlCredentials(ShellSignIn* signIn,
                                                                        AuthSessionStore* sessions);

}  // namespace nurv
