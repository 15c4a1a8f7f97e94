/*
 * Keeps one activation's confirmation page in step with the access state on the customer display.
 * `display_` stays null until the page has a display, and from then on each new state is rendered
 * again under the same file name. Opening automatically reports a missing display as false, while
 * the employee's button goes through `displayToPresent`, which throws the reason. `closed_` is
 * never reset, so nothing is opened or rewritten after closing. The display is not owned and must
 * remain valid until the page is closed.
 */
#include "clients/screens/clubcard/club_card_customer_page.h"

#include "clients/screens/clubcard/club_card_confirmation_page.h"
#include "core/base/errors.h"

#include <exception>

namespace nurv {

ClubCardConfirmationPage::ClubCardConfirmationPage(std::function<CustomerPageDisplay*()> findDisplay,
                                                   std::string clientName, std::string phone, Json state)
    : findDisplay_(std::move(findDisplay)),
      clientName_(std::move(clientName)),
      phone_(std::move(phone)),
      lastState_(std::move(state)) {}

bool ClubCardConfirmationPage::openConfirmationPageOnDisplay(const Json& state) {
    if (closed_) return false;
    CustomerPageDisplay* display = nullptr;
    try {
        display = findDisplay_ ? findDisplay_() : nullptr;
    } catch (const std::exception&) {
        display = nullptr;  // a failing lookup counts as no display
    }
    if (display == nullptr) return false;
    lastState_ = state;
    display->showCustomerPage(kClubCardPageFileName, renderClubCardConfirmationPage(clientName_, phone_, lastState_));
    // Remembered only after the page was shown: if showing throws, the page does not count as open
    // and later states are not sent to that display.
    display_ = display;
    // The handler may still be empty here, as the panel can register after the automatic open;
    // `watchDisplayLoss` then hands it over.
    display_->watchPageLoss(lost_);
    return true;
}

QCoro::Task<void> CustomerPageDisplay::presentCustomerPage(std::string fileName, std::string html) {
    showCustomerPage(fileName, html);
    co_return;
}

CustomerPageDisplay* ClubCardConfirmationPage::displayToPresent(const Json& state) {
    if (closed_) throw StateError("Окно подтверждения уже закрыто.");
    CustomerPageDisplay* display = nullptr;
    try {
        display = findDisplay_ ? findDisplay_() : nullptr;
    } catch (const std::exception&) {
        display = nullptr;
    }
    if (display == nullptr) throw StateError("Монитор клиента не подключён.");
    lastState_ = state;
    // Set before the page is presented, so a state that arrives while the presentation is awaited
    // is already written to this display.
    display_ = display;
    display_->watchPageLoss(lost_);
    return display;
}

std::string ClubCardConfirmationPage::currentPage() const {
    return renderClubCardConfirmationPage(clientName_, phone_, lastState_);
}

QCoro::Task<void> showCustomerConfirmationPage(std::shared_ptr<ClubCardConfirmationPage> page, Json state) {
    // Goes first because it stores the state that `currentPage` renders on the next line. The page
    // is taken as a shared pointer by value, which keeps it alive across the await.
    CustomerPageDisplay* display = page->displayToPresent(state);
    co_await display->presentCustomerPage(kClubCardPageFileName, page->currentPage());
}

void ClubCardConfirmationPage::updateConfirmationPage(const Json& state) {
    lastState_ = state;
    if (display_ != nullptr && !closed_) {
        display_->showCustomerPage(kClubCardPageFileName,
                                   renderClubCardConfirmationPage(clientName_, phone_, lastState_));
    }
}

void ClubCardConfirmationPage::watchDisplayLoss(std::function<void(std::string)> lost) {
    lost_ = std::move(lost);
    if (display_ != nullptr && !closed_) display_->watchPageLoss(lost_);
}

void ClubCardConfirmationPage::closeConfirmationPage() {
    if (closed_) return;
    // Set before the display is touched, so the destructor finds nothing to do after an explicit
    // close, even one that threw midway.
    closed_ = true;
    if (display_ == nullptr) return;
    display_->showCustomerPage(kClubCardPageFileName,
                               renderClubCardConfirmationPage(clientName_, phone_, lastState_, true));
    // The loss handler is cleared before the page is closed, so that the closing is not reported
    // to the employee as a lost window.
    display_->watchPageLoss({});
    display_->closeCustomerPage(kClubCardPageFileName);
    display_ = nullptr;
}

}  // namespace nurv
