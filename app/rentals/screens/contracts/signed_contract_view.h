#pragma once
// The electronic contract a client signed for a rental: the terms and items
// fixed at signing, the contract text and the signature receipt; the saved
// copy first, then the server's. Because it holds personal data, the view
// asks its access condition every 250 ms and blanks itself for good the
// moment access is lost; a load that ends afterwards shows nothing.

#include "core/base/clock.h"
#include "rentals/screens/contracts/rental_contract_loader.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QVBoxLayout;

namespace nurv {

inline constexpr auto kContractAccessCheckInterval = std::chrono::milliseconds(250);

struct SignedContractViewInputs {
    std::function<QCoro::Task<std::optional<LoadedRentalContract>>(bool online)> load;
    std::function<bool()> accessAllowed;
    Clock* clock = &Clock::system();
    // A failure the view tells by its fixed sentence, with its own text.
    FailureLogLine log;
};

// "dd.MM.yyyy HH:mm" local, "—" when it does not read.
std::string formatContractTime(const Json& value);
// "1 234 567,50 ₽", "1 500 ₽"; "—" when it is no finite number.
std::string formatContractMoney(const Json& value);

class SignedContractView : public QDialog {
    Q_OBJECT
public:
    explicit SignedContractView(SignedContractViewInputs inputs, QWidget* parent = nullptr);
    ~SignedContractView() override;

    // The first load (saved copy, then server).
    void start();
    bool checkContractViewAccess();
    void refreshSignedContractView();

    const std::optional<LoadedRentalContract>& contract() const { return contract_; }
    const std::optional<std::string>& errorText() const { return error_; }
    bool busy() const { return busy_; }
    bool accessLost() const { return accessLost_; }

private:
    friend QCoro::Task<void> loadSignedContractView(QPointer<SignedContractView> view);
    friend QCoro::Task<void> runSignedContractRefresh(QPointer<SignedContractView> view);
    void scheduleAccessCheck();
    void render();

    SignedContractViewInputs inputs_;
    ScheduledCall accessTimer_;
    std::optional<LoadedRentalContract> contract_;
    std::optional<std::string> error_;
    bool busy_ = false;
    bool accessLost_ = false;
    bool savedCopyShown_ = false;

    QLabel* signedAt_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QVBoxLayout* notices_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QLabel* placeholder_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QPushButton* refresh_ = nullptr;
};

QCoro::Task<void> showSignedContractView(QPointer<QWidget> context, SignedContractViewInputs inputs);

}  // namespace nurv
