#pragma once
// The agreement dialogs' names of the partner stores: the reader of signed
// agreement copies is the copy store, the saved online operations are the
// pending partner operations. Each name forwards to the one implementation.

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

inline std::string partnerAgreementCacheKeyPrefix(const PartnerAgreementReader& reader) {
    return partnerAgreementCopyKeyPrefix(reader);
}
inline std::vector<PartnerAgreementRecord> readCachedPartnerAgreements(const PartnerAgreementReader& reader) {
    return listSavedPartnerAgreements(reader);
}
inline void forgetCachedPartnerAgreements(const PartnerAgreementReader& reader) {
    deleteSavedPartnerAgreements(reader);
}

inline std::string partnerOnlineOperationKey(const PartnerRentalsApiClient& client, const std::string& partnerId,
                                             const std::string& kind) {
    return partnerOperationKey(client, partnerId, kind);
}
inline std::optional<Json> readSavedOnlineOperation(const PartnerOnlineOperationStore& store, const std::string& kind) {
    return store.readPendingPartnerOperation(kind);
}
inline QCoro::Task<Json> submitSavedOnlineOperation(const PartnerOnlineOperationStore& store, std::string kind,
                                                    std::string method, std::string path, Json body,
                                                    PartnerOnlineOperationStore::Acceptance accept) {
    return store.submitPartnerOperation(std::move(kind), std::move(method), std::move(path), std::move(body),
                                        std::move(accept));
}
inline void archiveRejectedOnlineOperation(const PartnerOnlineOperationStore& store, const std::string& kind) {
    store.discardRejectedPartnerOperation(kind);
}

}  // namespace nurv
