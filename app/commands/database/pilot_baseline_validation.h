#pragma once
// The open's check of one stored client mutation baseline, joined with its
// publication, scope, directory record and the device's cursors (the
// columns the schema checks select). Identity problems ("uuid_invalid") and
// a directory disagreement pass on as they are; every other failure becomes
// "client_mutation_baseline_corrupt" with the first error as its cause.

#include "core/base/json.h"

namespace nurv {

void validateClientMutationBaselineRow(const Json& row);

}  // namespace nurv
