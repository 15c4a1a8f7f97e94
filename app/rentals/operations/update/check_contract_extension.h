#pragma once
// The terms of a contract extension: it only moves the planned end later and
// keeps every running item at no lower price, so it needs no new signature.

#include "core/base/json.h"

#include <vector>

namespace nurv {

// `activeRows` are the payloads of the rental's running items. StateError
// "Новое окончание проката должно быть позже прежнего." or "Продление не
// меняет состав проката и не снижает цену.".
void checkContractExtension(const Json& storedRental, const std::vector<Json>& activeRows, const Json& stagedPayload);

}  // namespace nurv
