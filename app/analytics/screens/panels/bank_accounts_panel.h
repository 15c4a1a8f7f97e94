#pragma once
// The half-width block of one bank link's business accounts: totals, one
// row per account, how fresh the list is, and the link's refresh and
// connect buttons. The accounts are the company's, never a point's.

#include "core/base/instant.h"

#include <QFrame>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QPushButton;
class QToolButton;

namespace nurv {

struct BankAccountLine {
    std::string display_number = "Счёт";
    std::string name = "Расчётный счёт";
    double closing_balance = 0;
    double credit_turnover = 0;
    double debit_turnover = 0;
};

// What the panel shows of a link's last known accounts.
struct BankAccountsView {
    bool connected = false;
    std::vector<BankAccountLine> accounts;
    std::optional<Instant> last_updated_at;  // local
    bool stale = false;
    std::string last_error;
};

struct BankAccountsPanelInputs {
    QString title;  // "СберБизнес" or "Т-Бизнес"
    QString metricsGroupId;
    std::optional<BankAccountsView> state;
    bool busy = false;
    std::function<void()> connect;
    std::function<void()> refresh;
};

struct BankAccountTotals {
    double balance = 0;
    double income = 0;
    double expense = 0;
};

BankAccountTotals bankAccountTotals(const BankAccountsView& state);
// "Время обновления неизвестно", or "Обновлено" / "Сохранённые данные" +
// ": DD.MM HH:MM".
std::string bankAccountsUpdateLine(const BankAccountsView& state);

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
