#pragma once
// The club card activation over the application shell: the session's token,
// the main API, the shell's client list and status line, the background
// refresh after a change. Each activation shows its page on a customer
// window of its own over the shell's customer display services.

#include "clients/screens/clubcard/club_card_activation.h"
#include "clients/screens/clubcard/club_card_customer_window.h"

#include <functional>

class QWidget;

namespace nurv {

class AppShellRuntime;

class ShellClubCardActivationHost final : public ClubCardActivationHost {
public:
    ShellClubCardActivationHost(AppShellRuntime& runtime, QWidget* view);

    // The customer display lookup; empty: the current activation's window.
    std::function<CustomerPageDisplay*()> customerDisplay;

    // The customer window of one activation, from its start to its end.
    void beginActivationWindow();
    void endActivationWindow();

    bool shellMounted() override;
    bool isNextBackend() override;
    bool isSuperAdministrator() override;
    QCoro::Task<Json> withSessionToken(std::function<QCoro::Task<Json>(std::string token)> call) override;
    ApiClient& api() override;
    Clock& clock() override;
    QPointer<QWidget> dialogContext() override;
    std::vector<ClientRecord> loadedClients() override;
    void selectClientWithNotice(ClientRecord client, std::string notice) override;
    void startClubCardBackgroundRefresh(ClientRecord client) override;
    CustomerPageDisplay* findCustomerDisplay() override;
    void appendDebugLog(const std::string& line) override;

private:
    QCoro::Task<void> refreshAfterClubCardChange(ClientRecord client);

    AppShellRuntime& runtime_;
    QPointer<QWidget> view_;
    std::unique_ptr<ClubCardCustomerWindow> activationWindow_;
};

// Sets the runtime's club card activation hook over a host of its own.
std::shared_ptr<ShellClubCardActivationHost> installClubCardActivation(AppShellRuntime& runtime, QWidget* view);

}  // namespace nurv
