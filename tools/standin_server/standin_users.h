#pragma once
// The stand-in's account requests of the users service: create, change and
// delete an account. Only an administrator or a super-administrator may
// call them; roles, rights and employee links are a super-administrator's
// (an administrator creates ordinary accounts only and changes their login
// data), as the organisation's server keeps them.

#include "server_answers/loopback_http_server.h"

#include "core/base/json.h"

#include <optional>
#include <string>

namespace nurv::standin {

class StandinState;

serving::ServerResponse standinCreateUser(StandinState& state, const Json& caller, const Json& body);
serving::ServerResponse standinUpdateUser(StandinState& state, const Json& caller, const std::string& userId,
                                          const Json& body);
serving::ServerResponse standinDeleteUser(StandinState& state, const Json& caller, const std::string& userId);

// The account side of a partner's account link: the account named by
// `userId` (none for an unlink) becomes the partner's and the one it
// replaces is the partner's no more, so the partner cabinet of the linked
// account finds its partner. The refusal when the named account is no
// partner account or is another partner's; nothing is changed then. The
// caller saves the state.
std::optional<std::string> standinRelinkPartnerAccount(StandinState& state, const std::string& partnerId,
                                                       const std::string& userId);

}  // namespace nurv::standin
