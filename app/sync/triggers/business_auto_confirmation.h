#pragma once
// The background confirmation of a staged business operation: one
// thorough sync run through the shell's coalescer (merged with any run
// already queued), whose outcome goes to the sync status fields, the dirty
// scopes and the debug log. Nothing is shown to the user and nothing fails.

#include "sync/triggers/sync_trigger_services.h"

#include <QCoroTask>

#include <string>

namespace nurv {

inline constexpr const char* kBusinessAutoConfirmationReason = "business_auto_confirmation";

QCoro::Task<void> runBusinessAutoConfirmation(SyncTriggerServices& services, std::string operationId);

}  // namespace nurv
