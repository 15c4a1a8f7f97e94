#pragma once
// The agreement dialogs' names of the partner stores: the reader of signed
// agreement copies is the copy store, the saved online operations are the
// pending partner operations.

#include "partners/client/partner_rentals_api_client.h"
#include "partners/stores/partner_agreement_copies.h"
#include "partners/stores/partner_operation_store.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

using PartnerAgreementReader = PartnerAgreementCopyStore;
using PartnerOnlineOperationStore = PartnerOperationStore;

// Eight, four, four, four and twelve hex digits of either case joined by
// "-", anchored at both ends.
inline constexpr const char* uuidTextPattern =
    "^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$";

}  // namespace nurv
