#pragma once
// «Подключение касс»: the register providers the server offers, each with
// the state of the organisation's account data, its check, switch and
// removal, and the provider's connection steps. Account data lives on the
// server; nothing secret is shown or kept here.

#include "fiscal/settings/kassa_connections.h"

#include <QCoroTask>
#include <QWidget>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class QVBoxLayout;

namespace nurv {

// The five server calls of the screen.
struct KassaConnectionsCatalog {
    std::function<QCoro::Task<std::vector<KassaProvider>>()> fetchKassaProviders;
    std::function<QCoro::Task<std::vector<KassaConnection>>()> fetchKassaConnections;
    // Provider, keys, enabled, expected revision.
    std::function<QCoro::Task<KassaConnection>(std::string, std::map<std::string, std::string>, bool, std::int64_t)>
        saveKassaConnection;
    std::function<QCoro::Task<KassaConnectionCheck>(std::string)> checkKassaConnection;
    // Provider, expected revision.
    std::function<QCoro::Task<KassaConnection>(std::string, std::int64_t)> deleteKassaConnection;
};

struct KassaConnectionsSettingsState {
    bool loading = true;
    std::vector<KassaProvider> providers;
    std::map<std::string, KassaConnection> connections;  // by provider code
    std::exception_ptr failure;
    std::map<std::string, std::string> notes;  // the last message per provider
    std::set<std::string> busy;
    int generation = 0;
};

class KassaConnectionsScreen : public QWidget {
    Q_OBJECT
public:
    explicit KassaConnectionsScreen(KassaConnectionsCatalog catalog, QWidget* parent = nullptr);

    const KassaConnectionsSettingsState& state() const { return state_; }
    QCoro::Task<void> reloadKassaConnections();
    // Runs one card action for the provider: check, switch or remove.
    QCoro::Task<void> runKassaConnectionAction(std::string code, std::string action);
    QCoro::Task<void> runRegisterProviderAction(std::string code, std::string action) {
        return runKassaConnectionAction(std::move(code), std::move(action));
    }
    // The three actions; each gives the card's message.
    QCoro::Task<std::string> checkKassaConnectionAction(std::string code);
    QCoro::Task<std::string> toggleKassaConnectionAction(KassaConnection connection);
    QCoro::Task<std::string> removeKassaConnectionAction(KassaConnection connection, std::size_t fieldCount);
    void showKassaHowTo(const std::string& code);
    // The connect form of the provider; its check result becomes the note.
    QCoro::Task<void> openProviderConnectionDialog(std::string code);

private:
    void buildKassaConnectionsView();
    QWidget* buildKassaConnectionCard(const KassaProvider& provider);

    KassaConnectionsCatalog catalog_;
    KassaConnectionsSettingsState state_;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
};

// The providers, then the connections.
QCoro::Task<std::pair<std::vector<KassaProvider>, std::vector<KassaConnection>>> loadKassaConnectionsScreen(
    KassaConnectionsCatalog catalog);

inline QCoro::Task<std::pair<std::vector<KassaProvider>, std::vector<KassaConnection>>> loadRegisterConnections(
    KassaConnectionsCatalog catalog) {
    return loadKassaConnectionsScreen(std::move(catalog));
}

QWidget* makeKassaConnectionsScreen(KassaConnectionsCatalog catalog);

}  // namespace nurv
