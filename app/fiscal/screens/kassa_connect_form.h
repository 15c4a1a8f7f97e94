#pragma once
// The form in which the account data of one register provider is typed: its
// inputs come from the provider's fields (drop-downs for choices, hidden
// single-line inputs for secrets, multi-line inputs where asked). "Сохранить
// и проверить" saves the data (enabled) and checks the connection; the form
// closes with the check's result. Secrets are never pre-filled: an empty
// input keeps the value stored on the server.

#include "fiscal/screens/kassa_connections_screen.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <map>
#include <optional>
#include <string>

class QLabel;
class QPushButton;

namespace nurv {

struct KassaOrganizationFormState {
    KassaProvider provider;
    std::optional<KassaConnection> connection;
    std::map<std::string, std::string> texts;
    bool saving = false;
    std::optional<std::string> error;
};

class KassaConnectForm : public QWidget {
    Q_OBJECT
public:
    KassaConnectForm(KassaOrganizationFormState state, KassaConnectionsCatalog catalog, QPushButton* save,
                     QPushButton* cancel, int windowWidth, QWidget* parent = nullptr);

    const KassaOrganizationFormState& state() const { return state_; }
    void setFieldText(const std::string& name, const std::string& text);
    // Saves and checks; the result once both succeeded, else the error
    // stays in the form.
    QCoro::Task<std::optional<KassaConnectionCheck>> saveAndCheckKassaConnection();
    QCoro::Task<std::optional<KassaConnectionCheck>> saveAndCheckConnection() { return saveAndCheckKassaConnection(); }

private:
    // The input of one field: a drop-down for choices, a multi-line input
    // where asked, else one line (hidden for a secret).
    QWidget* buildKassaFieldInput(const KassaProviderField& field, QWidget* parent);
    void refresh();

    KassaOrganizationFormState state_;
    KassaConnectionsCatalog catalog_;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* error_ = nullptr;
    std::vector<QWidget*> inputs_;
};

// The form over its state (inputs from the fields, one or two columns by
// the window's width); the buttons are the dialog's.
KassaConnectForm* buildKassaConnectForm(KassaOrganizationFormState state, KassaConnectionsCatalog catalog,
                                        QPushButton* save, QPushButton* cancel, int windowWidth);

// Shows the form over the context's window; the check result after a
// successful save and check, none after "Отмена".
QCoro::Task<std::optional<KassaConnectionCheck>> openKassaConnectForm(QPointer<QWidget> context, KassaProvider provider,
                                                                      std::optional<KassaConnection> connection,
                                                                      KassaConnectionsCatalog catalog);

}  // namespace nurv
