#pragma once
// The half-width block of one bank link's business accounts: totals, one
// row per account, how fresh the list is, and the link's refresh and
// connect buttons. The accounts are the company's, never a point's.

#include "core/records/bank_accounts_state.h"
#include "core/text/money.h"

#include <QFrame>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QPushButton;
class QToolButton;

namespace nurv {

struct BankAccountsPanelInputs {
    QString title;  // "СберБизнес" or "Т-Бизнес"
    QString metricsGroupId;
    std::optional<BankAccountsState> state;
    bool busy = false;
    std::function<void()> connect;
    std::function<void()> refresh;
};

struct BankAccountTotals {
    Money balance;
    Money income;
    Money expense;
};

BankAccountTotals bankAccountTotals(const BankAccountsState& state);
// "Время обновления неизвестно", or "Обновлено" / "Сохранённые данные" +
// ": DD.MM HH:MM".
std::string bankAccountsUpdateLine(const BankAccountsState& state);

class BankAccountsPanel : public QFrame {
    Q_OBJECT
public:
    explicit BankAccountsPanel(BankAccountsPanelInputs inputs, QWidget* parent = nullptr);
    QToolButton* refreshButton() const { return refresh_; }
    QPushButton* connectButton() const { return connect_; }

private:
    QToolButton* refresh_ = nullptr;
    QPushButton* connect_ = nullptr;
};

}  // namespace nurv
