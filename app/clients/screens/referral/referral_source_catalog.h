#pragma once
// The referral sources from the organisation's "referral_source" catalogue
// of the catalogue engine: the choices it gives, its reading (server first,
// the stored copy after a failure) and its editing in the catalogue editor,
// and the chooser's hooks built over them.

#include "clients/referral/referral_sources.h"
#include "navigation/catalog/catalog_engine_client.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kReferralSourceCatalogKind = "referral_source";
inline constexpr const char* kReferralSourceRecordPrefix = "rs";
inline constexpr const char* kReferralSourceCatalogTitle = "Откуда узнали";

// The catalogue editor: opened with a new-record id prefix, the revision
// operations of one kind and a title; the published document it ends with,
// or none.
using OpenCatalogRevisionsDialog = std::function<QCoro::Task<std::optional<CatalogDocument>>(
    std::string prefix, CatalogRevisionOperations operations, std::string title)>;

// The titles of the enabled records in order, the first one whose
// properties carry "free_text": true as the custom answer; none without an
// enabled record.
std::optional<ReferralSourceOptions> referralSourceOptionsFromCatalog(const CatalogDocument& document);

// None without a client.
QCoro::Task<std::optional<CatalogDelivery>> readReferralSourceCatalog(CatalogEngineClientPtr client);

// None without a client or an editor, or when the editor ends without a
// published catalogue.
QCoro::Task<std::optional<ReferralSourceOptions>> editReferralSourceCatalog(
    CatalogEngineClientPtr client, OpenCatalogRevisionsDialog openCatalogRevisionsDialog);

// The chooser's hooks: the catalogue reader over the current user's client,
// the administrator test, and the editor only when one is given.
ReferralSourceCatalogHooks referralSourceCatalogHooks(std::function<CatalogEngineClientPtr()> client,
                                                      std::function<bool()> isAdministrator,
                                                      OpenCatalogRevisionsDialog openCatalogRevisionsDialog = {});

}  // namespace nurv
