#include "fiscal/banks/bank_account_actions.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/state_refusal_text.h"

#include <QUrl>

#include <exception>
#include <utility>

namespace nurv {

namespace {

// The texts of one bank's refresh.
struct BankRefreshTexts {
    const char* refusedPrefix;
    const char* updated;
    const char* failedPrefix;
};

constexpr BankRefreshTexts kTBusinessTexts{"Т-Бизнес не обновил счета: ", "Счета Т-Бизнес обновлены",
                                           "Не удалось обновить счета Т-Бизнес: "};
constexpr BankRefreshTexts kSberBusinessTexts{"СберБизнес не обновил счета: ", "Счета СберБизнес обновлены",
                                              "Не удалось обновить счета СберБизнес: "};

bool mayUseBank(const BankAccountsShellPort& port, const bool* busy) {
    return port.superAdminSignedIn && port.superAdminSignedIn() && !*busy;
}

bool shown(const BankAccountsShellPort& port) { return port.mounted && port.mounted(); }

void setBusy(const BankAccountsShellPort& port, bool* busy, bool value) {
    if (!shown(port)) return;
    port.change([busy, value] { *busy = value; });
}

using BankFetch = std::function<QCoro::Task<std::optional<BankAccountsState>>()>;

QCoro::Task<void> refreshBank(const BankAccountsShellPort& port, std::optional<BankAccountsState>* target, bool* busy,
                              bool force, BankRefreshTexts texts, BankFetch fetch) {
    if (!mayUseBank(port, busy)) co_return;
    setBusy(port, busy, true);
    std::exception_ptr failure;
    try {
        std::optional<BankAccountsState> state = co_await fetch();
        if (shown(port)) {
            port.change([&port, target, &state, force, texts] {
                *target = state;
                if (!force) return;
                if (state && !state->lastError.empty())
                    port.postStatus(texts.refusedPrefix + state->lastError);
                else
                    port.postStatus(texts.updated);
            });
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && shown(port)) {
        const std::string text =
            texts.failedPrefix + personRefusalShown(failure, "bank accounts refresh failed:", port.log);
        port.change([&port, &text] { port.postStatus(text); });
    }
    setBusy(port, busy, false);
}

}  // namespace

bool isOpenableAuthorizationUrl(const std::string& url) {
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    return parsed.isValid() && !parsed.isRelative() && parsed.scheme() == QStringLiteral("https") &&
           !parsed.host().isEmpty();
}

QCoro::Task<void> BankAccountsActions::refreshTBusinessAccounts(bool force) {
    TBusinessLink* link = &tbank_;
    BankFetch fetch = [link, force] { return link->fetchTBusinessAccounts(force); };
    co_await refreshBank(port_, port_.tbankState, port_.tbankBusy, force, kTBusinessTexts, std::move(fetch));
}

QCoro::Task<void> BankAccountsActions::refreshSberBusinessAccounts(bool force) {
    SberBusinessLink* link = &sber_;
    BankFetch fetch = [link, force] { return link->fetchSberBusinessAccounts(force); };
    co_await refreshBank(port_, port_.sberState, port_.sberBusy, force, kSberBusinessTexts, std::move(fetch));
}

QCoro::Task<void> BankAccountsActions::connectTBusinessAccounts() {
    if (!mayUseBank(port_, port_.tbankBusy)) co_return;
    setBusy(port_, port_.tbankBusy, true);
    std::exception_ptr failure;
    try {
        std::optional<BankAccountsState> state = co_await tbank_.connectTBusiness();
        if (shown(port_)) {
            port_.change([this, &state] {
                *port_.tbankState = state;
                port_.postStatus(state && state->connected
                                     ? "Т-Бизнес подключён"
                                     : "Сначала выпустите read-only токен Т-Бизнеса и добавьте его на сервер");
            });
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && shown(port_)) {
        const std::string text =
            "Не удалось подключить Т-Бизнес: " + personRefusalShown(failure, "tbank connect failed:", port_.log);
        port_.change([this, &text] { port_.postStatus(text); });
    }
    setBusy(port_, port_.tbankBusy, false);
}

QCoro::Task<void> BankAccountsActions::startSberBusinessConnection() {
    if (!mayUseBank(port_, port_.sberBusy)) co_return;
    setBusy(port_, port_.sberBusy, true);
    std::exception_ptr failure;
    bool opened = false;
    try {
        const std::string url = co_await sber_.requestSberAuthorizationUrl();
        // Only an absolute https link goes to the browser or the clipboard.
        if (url.empty() || !isOpenableAuthorizationUrl(url)) throw StateError(kNoAuthorizationUrlText);
        opened = port_.openExternalUrl && port_.openExternalUrl(url);
        if (!opened && port_.copyToClipboard) port_.copyToClipboard(url);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!shown(port_)) co_return;
    port_.change([this, &failure, opened] {
        *port_.sberBusy = false;
        if (failure) {
            port_.postStatus("Не удалось начать подключение СберБизнес: " +
                             personRefusalShown(failure, "sber connect failed:", port_.log));
        } else {
            port_.postStatus(opened ? "Завершите вход в СберБизнес, затем нажмите «Обновить счета»"
                                    : "Ссылка подключения скопирована — откройте её в браузере");
        }
    });
}

void BankAccountsActions::bankAccountsTimerTick() {
    if (!shown(port_)) return;
    if (port_.syncRunning && port_.syncRunning()) return;
    if (!(port_.superAdminSignedIn && port_.superAdminSignedIn())) return;
    if (!(port_.analyticsSectionOpen && port_.analyticsSectionOpen())) return;
    static_cast<void>(refreshSberBusinessAccounts(true));
    static_cast<void>(refreshTBusinessAccounts(true));
}

}  // namespace nurv
