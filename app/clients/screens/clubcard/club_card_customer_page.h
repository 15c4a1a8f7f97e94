#pragma once
// The club card confirmation page of one activation on the customer
// display: opened on the display the shell finds, rewritten with every new
// access state while it is open, and written once more as finished before
// it is closed. A closed page cannot be opened again.

#include "core/base/json.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <string>

namespace nurv {

// The monitor that faces the client: it shows a named local page and
// replaces it when the same name is shown again.
class CustomerPageDisplay {
public:
    virtual ~CustomerPageDisplay() = default;
    virtual void showCustomerPage(const std::string& fileName, const std::string& html) = 0;
    // The page the employee asks to put on the client's screen; fails with
    // the reason it could not be shown. By default the same as showing it.
    virtual QCoro::Task<void> presentCustomerPage(std::string fileName, std::string html);
    virtual void closeCustomerPage(const std::string& fileName) = 0;
    // `lost` gets the notice for the employee when a shown page goes away
    // on its own (its window's browser ended); empty stops telling.
    virtual void watchPageLoss(std::function<void(std::string)> lost) { static_cast<void>(lost); }
};

inline constexpr const char* kClubCardPageFileName = "club_card_confirmation.html";

class ClubCardConfirmationPage {
public:
    // `findDisplay` answers none when no customer display is connected.
    ClubCardConfirmationPage(std::function<CustomerPageDisplay*()> findDisplay, std::string clientName,
                             std::string phone, Json state);
    ~ClubCardConfirmationPage() { closeConfirmationPage(); }
    ClubCardConfirmationPage(const ClubCardConfirmationPage&) = delete;
    ClubCardConfirmationPage& operator=(const ClubCardConfirmationPage&) = delete;

    // False when closed or without a display; otherwise shows the page.
    bool openConfirmationPageOnDisplay(const Json& state);
    // The display to present the page on for the panel's button, with the
    // page remembered as shown: a closed page or a missing display raise
    // their Russian text.
    CustomerPageDisplay* displayToPresent(const Json& state);
    std::string currentPage() const;
    // Remembers the state and rewrites the page while it is open.
    void updateConfirmationPage(const Json& state);
    // The finished page once, then the display lets it go.
    void closeConfirmationPage();
    bool isOpen() const { return display_ != nullptr; }
    // Where the notice goes when the shown page goes away on its own.
    void watchDisplayLoss(std::function<void(std::string)> lost);

private:
    std::function<CustomerPageDisplay*()> findDisplay_;
    std::string clientName_;
    std::string phone_;
    Json lastState_;
    CustomerPageDisplay* display_ = nullptr;
    std::function<void(std::string)> lost_;
    bool closed_ = false;
};

// The panel's button: the page on the client's screen, awaited; its
// failure reaches the panel.
QCoro::Task<void> showCustomerConfirmationPage(std::shared_ptr<ClubCardConfirmationPage> page, Json state);

}  // namespace nurv
