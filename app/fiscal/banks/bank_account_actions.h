#pragma once
// The shell's operations on the two bank links: the refreshes (silent
// without force, with status texts when forced), the Т-Бизнес connect, the
// start of the СберБизнес connection in the browser, and the tick of the
// five-minute refresh while the analytics section is open. One busy flag per
// bank makes a second refresh or connect of that bank a no-op while one runs.

#include "core/base/clock.h"
#include "core/errors/state_refusal_text.h"
#include "core/records/bank_accounts_state.h"
#include "fiscal/banks/bank_account_links.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace nurv {

inline constexpr auto kBankAccountsRefreshPeriod = std::chrono::seconds(300);

// What the operations read and change in the shell.
struct BankAccountsShellPort {
    std::function<bool()> superAdminSignedIn;
    std::function<bool()> mounted;
    std::function<bool()> syncRunning;
    std::function<bool()> analyticsSectionOpen;
    // Runs the change and redraws the shell's view.
    std::function<void(const std::function<void()>&)> change;
    std::function<void(std::string)> postStatus;
    std::optional<BankAccountsState>* tbankState = nullptr;
    std::optional<BankAccountsState>* sberState = nullptr;
    bool* tbankBusy = nullptr;
    bool* sberBusy = nullptr;
    // Opens the address in the external browser; false when it could not.
    std::function<bool(const std::string&)> openExternalUrl;
    std::function<void(const std::string&)> copyToClipboard;
    // Where a shown failure's own text is written; none: nowhere.
    FailureLogLine log;
};

// An absolute https address with a host: the only kind of authorization
// link the browser is given.
bool isOpenableAuthorizationUrl(const std::string& url);

class BankAccountsActions {
public:
    BankAccountsActions(BankAccountsShellPort port, BankLinkSources sources)
        : port_(std::move(port)), tbank_(sources), sber_(sources) {}

    QCoro::Task<void> refreshTBusinessAccounts(bool force = false);
    QCoro::Task<void> refreshSberBusinessAccounts(bool force = false);
    QCoro::Task<void> connectTBusinessAccounts();
    QCoro::Task<void> startSberBusinessConnection();
    // Both refreshes, forced, when the analytics section is open for a
    // super-administrator outside a sync run.
    void bankAccountsTimerTick();

    TBusinessLink& tbank() { return tbank_; }
    SberBusinessLink& sber() { return sber_; }

private:
    BankAccountsShellPort port_;
    TBusinessLink tbank_;
    SberBusinessLink sber_;
};

}  // namespace nurv
