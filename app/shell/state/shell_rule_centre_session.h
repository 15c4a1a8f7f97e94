#pragma once
// The rule-centre credentials of the shell (the shared access token and the
// stored device session), which the promotions requests send.

#include "rentals/operations/promotions/rental_promotions_client.h"

#include <QCoroTask>

namespace nurv {

class AuthSessionStore;
class ShellSignIn;

QCoro::Task<RuleCentreDeviceCredentials> shellRuleCentreDeviceSession(ShellSignIn* signIn, AuthSessionStore* sessions);

}  // namespace nurv
