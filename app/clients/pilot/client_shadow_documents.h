#pragma once
// The strict readers of the two client shadow documents: the bootstrap
// ("nurv.client_shadow_read_bootstrap.v1") and one client's read model
// ("nurv.client_shadow_read_model.v1"). Every object must have exactly its
// listed keys; texts are trimmed (empty counts as none), enumerated values
// and UUIDs compared lower-cased, timestamps carry an explicit zone. A
// refusal is a FormatError naming the field.

#include "commands/shadow/client_shadow_read_loading.h"
#include "core/base/json.h"
#include "core/records/client_shadow_read_model.h"

namespace nurv {

inline constexpr const char* kClientShadowBootstrapFormat = "nurv.client_shadow_read_bootstrap.v1";
inline constexpr const char* kClientShadowReadModelFormat = "nurv.client_shadow_read_model.v1";

// The bootstrap's organization id, lower-cased.
ClientShadowReadBootstrap readClientShadowBootstrap(const Json& value);
// The working view, the shadow view (none when the server observed
// nothing) and the drift codes of one client.
ClientShadowReadModel readClientShadowReadModel(const Json& value);

}  // namespace nurv
