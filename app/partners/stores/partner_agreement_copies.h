#pragma once
// Verified copies of signed partner agreements: an agreement read from the
// server is checked (receipt, document digest) and kept once in app_meta
// under a key of one server, user and partner, never overwritten by another
// copy; the stored copy is shown when the server cannot be reached.

#include "core/base/clock.h"
#include "core/base/json.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nurv {

class MainDatabase;
class PartnerRentalsApiClient;

struct PartnerAgreementRecord {
    std::string contract_id;
    std::string partner_id;
    std::string document_sha256;
    std::string state;
    std::int64_t version = 0;
};

// FormatError "Некорректные реквизиты партнёрского договора." unless the
// type is partner_agreement.v1, both ids are UUIDs, the version is above 0
// and the digest is 64 lower-case hex digits.
PartnerAgreementRecord readPartnerAgreementRecord(const Json& object);

// The signed agreement as it is kept, checked against the requested record;
// FormatError "Не удалось подтвердить подпись и содержимое партнёрского
// договора." for any failed condition.
Json verifySignedPartnerAgreement(const PartnerAgreementRecord& requested, const Json& answer);

struct PartnerAgreementCopyStore {
    using Fetch = std::function<QCoro::Task<Json>(std::string contractId)>;

    MainDatabase* storage = nullptr;
    // The sorted JSON text of [base address, actor id at creation, partner id].
    std::string scope;
    std::string partnerId;
    std::function<std::string()> loginScope;
    Fetch fetch;
    Clock* clock = &Clock::system();
};

// The store of the client's signed-in user for the partner; `fetch` none:
// GET /api/partner-agreements/<contract id> through the client.
std::shared_ptr<PartnerAgreementCopyStore> makePartnerAgreementCopyStore(const PartnerRentalsApiClient* client,
                                                                         std::string partnerId,
                                                                         PartnerAgreementCopyStore::Fetch fetch = {});

// "partner.agreement.read.v1." + lower-case hex SHA-256 of the scope + ".".
std::string partnerAgreementCopyKeyPrefix(const PartnerAgreementCopyStore& store);

struct PartnerAgreementReadResult {
    Json document;
    bool fromSavedCopy = false;
    PartnerAgreementRecord agreement;
};

// Online: read (12 s at most), verified and kept once; 403 and 404 delete
// the copy ("Договор недоступен. Сохранённая копия удалена."), 500 and above,
// time-outs, connection failures and the request layer's offline window
// give the saved copy, other failures (401 among them) pass on. Offline: the saved copy, verified again.
QCoro::Task<PartnerAgreementReadResult> readPartnerAgreement(std::shared_ptr<PartnerAgreementCopyStore> store,
                                                             PartnerAgreementRecord record, bool online);
PartnerAgreementReadResult readSavedPartnerAgreementCopy(const PartnerAgreementCopyStore& store,
                                                         const PartnerAgreementRecord& record,
                                                         const std::string& loginScope);
// Every saved copy of the store, verified, highest version first.
std::vector<PartnerAgreementRecord> listSavedPartnerAgreements(const PartnerAgreementCopyStore& store);
void deleteSavedPartnerAgreements(const PartnerAgreementCopyStore& store);

}  // namespace nurv
