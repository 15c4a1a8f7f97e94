#pragma once
// The business operation store of a section of the shell: over the shell's
// database, signed-in actor and clock, its entity cache projecting every
// analytics source row into analytics as the shell's own cache does, so a
// sale, rental or cash row keeps the projection current.

#include "rentals/operations/store/business_operation_store.h"

#include <memory>

namespace nurv {

class AppShellRuntime;

std::unique_ptr<BusinessOperationStore> shellBusinessOperationStore(AppShellRuntime& runtime);

}  // namespace nurv
