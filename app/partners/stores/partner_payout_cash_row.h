#pragma once
// The cash row of a partner payout the server confirmed, written into the
// desk's cache as the server files it (one expense of the point's open shift
// under the receipt's cash operation id): the paying desk's till shows the
// money gone at once, and the pulled row later replaces it.

#include "core/base/json.h"

#include <string>

namespace nurv {

class MainDatabase;

// Writes the payout's row unless a row of that id is already held; nothing
// is queued (the server holds the row already). The row names the user who
// paid (`actorUserId`, and `actorName`, the signed-in user's name) as the
// server's row does.
void applyPartnerPayoutCashRow(MainDatabase& database, const Json& body, const Json& receipt,
                               const std::string& actorUserId, const std::string& actorName);

}  // namespace nurv
