#pragma once
// The dialog that asks why a client is put on the blacklist or taken off
// it. It confirms only a trimmed reason of 3 to 500 characters; a tap
// outside does not close it.

#include "cache/records/client_record.h"
#include "ui/dialogs/branded_dialog.h"

#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace nurv {

inline constexpr int kClientBlacklistReasonDialogWidth = 520;

class ClientBlacklistReasonDialog : public BrandedDialog {
public:
    // `putOnList`: the client is not on the list now and is put on it.
    ClientBlacklistReasonDialog(const ClientRecord& client, bool putOnList, QWidget* parent = nullptr);

    // The trimmed reason typed so far.
    QString reason() const;

private:
    void refresh();

    QPlainTextEdit* input_ = nullptr;
    QPushButton* confirm_ = nullptr;
};

// The bold first line: the display name, else "Клиент #" and the local id.
QString clientBlacklistDialogName(const ClientRecord& client);

}  // namespace nurv
