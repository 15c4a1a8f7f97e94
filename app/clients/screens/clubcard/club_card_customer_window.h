#pragma once
// The club card page on a customer window of its own: one window, work
// folder and browser profile per activation. The first page handed in opens
// the window on a second display, when there is one, without waiting (a
// failure goes to the debug log only); the employee's open puts it on the
// client's screen also with one display and reports its failure; every later
// page rewrites the window; closing ends the browser and retires the folder.
// A browser that ends on its own is written to the debug log and told to
// the employee with what to do.

#include "clients/screens/clubcard/club_card_customer_page.h"
#include "rentals/screens/customer_display/customer_window.h"

#include <functional>
#include <memory>
#include <string>

namespace nurv {

class ClubCardCustomerWindow final : public CustomerPageDisplay {
public:
    ClubCardCustomerWindow(CustomerWindowOperations operations, std::function<void(const std::string&)> debugLog);

    void showCustomerPage(const std::string& fileName, const std::string& html) override;
    QCoro::Task<void> presentCustomerPage(std::string fileName, std::string html) override;
    void closeCustomerPage(const std::string& fileName) override;
    void watchPageLoss(std::function<void(std::string)> lost) override { *lost_ = std::move(lost); }

    const std::shared_ptr<CustomerWindow>& window() const { return window_; }

private:
    // The page last handed in, which the window writes.
    std::shared_ptr<std::string> page_;
    std::shared_ptr<CustomerWindow> window_;
    std::function<void(const std::string&)> debugLog_;
    std::shared_ptr<std::function<void(std::string)>> lost_;
    bool autoOpenStarted_ = false;
};

}  // namespace nurv
