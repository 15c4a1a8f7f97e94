#pragma once
// Two actions of the partner agreements list: the agreement editor, after
// which the list is reloaded, and the signature check of one agreement,
// whose read result opens in the agreement view. The list screen plugs in
// through PartnerAgreementsScreen; both actions check after every wait that
// the screen is still mounted and still shows the same partner.

#include "core/base/json.h"

#include <QCoroTask>

#include <string>

namespace nurv {

inline constexpr const char* kPartnerAgreementCheckFailedText =
    "Не удалось проверить подпись договора. Повтори при наличии связи.";
// The server read of one agreement gives up after this many seconds.
inline constexpr int kPartnerAgreementReadSeconds = 12;

// One read agreement: the raw document, whether it came from the server and
// the parsed agreement.
struct PartnerAgreementScreenRead {
    std::string rawDocument;
    bool fromServer = false;
    Json agreement;
};

// What the actions need of the partner agreements list screen.
class PartnerAgreementsScreen {
public:
    virtual ~PartnerAgreementsScreen() = default;
    virtual bool mounted() const = 0;
    // The partner record the screen shows now.
    virtual Json partner() const = 0;
    virtual bool offline() const = 0;
    virtual void setBusy(bool busy) = 0;
    virtual void setError(std::string text) = 0;
    // The agreement editor as a dialog that closes only through its
    // buttons, over the partner's id and name.
    virtual QCoro::Task<void> openAgreementEditorDialog(std::string partnerId, std::string partnerName) = 0;
    // The first page of the partner's agreements again.
    virtual QCoro::Task<void> loadPartnerAgreements() = 0;
    // Reads one listed agreement, from the server within
    // kPartnerAgreementReadSeconds when `fromServer`, else from the local
    // copy; throws when it cannot be read.
    virtual QCoro::Task<PartnerAgreementScreenRead> readPartnerAgreement(Json item, bool fromServer) = 0;
    // The agreement view of a read result, as a dialog.
    virtual QCoro::Task<void> showPartnerAgreementView(PartnerAgreementScreenRead result) = 0;
};

// The partner's key the actions compare before and after a wait: its id,
// trimmed.
std::string partnerAgreementsPartnerKey(const Json& partner);

// Opens the editor and, when the screen is still mounted and shows the same
// partner, reloads the agreements.
QCoro::Task<void> openPartnerAgreementEditor(PartnerAgreementsScreen* screen);

// Marks the screen busy, reads the agreement (from the server unless the
// screen is offline) and shows it while the screen still shows the same
// partner; a failed read sets kPartnerAgreementCheckFailedText. The busy
// mark is cleared at the end while the screen is mounted.
QCoro::Task<void> openSignedPartnerAgreement(PartnerAgreementsScreen* screen, Json item);

}  // namespace nurv
