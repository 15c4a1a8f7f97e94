/*
 * Puts the confirmation page into a customer window run by a browser. Each page is stored in
 * `page_`, and the window's renderer returns that stored text, which is why the window calls pass
 * empty names and an empty state. `showCustomerPage` starts its work without awaiting it and keeps
 * failures from the caller, whereas `presentCustomerPage` is awaited and lets them through. The
 * shared pointers let work already started go on after this object is gone.
 */
#include "clients/screens/clubcard/club_card_customer_window.h"
#include "core/errors/person_error_text.h"

#include <exception>
#include <utility>

namespace nurv {

namespace {

// The automatic open, then the newest page: a page that came while the
// browser started is shown once it has.
QCoro::Task<void> autoOpenClubCardWindow(std::shared_ptr<CustomerWindow> window,
                                         std::function<void(const std::string&)> debugLog) {
    std::string failure;
    try {
        co_await openCustomerWindowOnSecondScreen(window, std::string(), std::string(), Json::object());
        co_await updateCustomerWindow(window, Json::object());
    } catch (const std::exception& error) {
        failure = personErrorText(error);
    }
    // Logged once the attempt is over and not raised, because nobody awaits this task.
    if (!failure.empty() && debugLog) debugLog("club-card customer display auto-open skipped: " + failure);
}

QCoro::Task<void> rewriteClubCardWindow(std::shared_ptr<CustomerWindow> window) {
    try {
        co_await updateCustomerWindow(std::move(window), Json::object());
    } catch (const std::exception&) {
        // The next page rewrites it again; the dialog goes on.
    }
}

}  // namespace

ClubCardCustomerWindow::ClubCardCustomerWindow(CustomerWindowOperations operations,
                                               std::function<void(const std::string&)> debugLog)
    : page_(std::make_shared<std::string>()),
      debugLog_(std::move(debugLog)),
      lost_(std::make_shared<std::function<void(std::string)>>()) {
    operations.log = debugLog_;
    // The renderer captures the shared string and not `this`, so a window still held by a running
    // task can render after this object is destroyed.
    std::shared_ptr<std::string> page = page_;
    // The page arrives rendered; the window writes what it was handed last,
    // the finished page on closing included.
    CustomerPageRenderer renderer = [page](const std::string&, const std::string&, const Json&, bool) { return *page; };
    window_ = std::make_shared<CustomerWindow>(std::move(renderer), kClubCardPageFileName, std::move(operations));
    // The holder is captured, not the handler in it: the handler is looked up when the browser
    // ends, so one set later is used and an emptied one keeps the notice quiet.
    window_->setBrowserEndedHandler([lost = lost_](const std::string&) {
        if (*lost)
            (*lost)(
                "Окно на мониторе клиента закрылось: браузер завершил работу. Нажмите «На\u00a0экран\u00a0клиента», "
                "чтобы открыть его снова.");
    });
}

void ClubCardCustomerWindow::showCustomerPage(const std::string&, const std::string& html) {
    *page_ = html;
    // The text is stored before the window's condition is looked at, so a page that arrives while
    // the browser is starting is not lost: the update that ends the automatic open writes the
    // newest one.
    if (window_->closed()) return;
    if (window_->opened()) {
        static_cast<void>(rewriteClubCardWindow(window_));
        return;
    }
    // The automatic open is tried once per object. After a failure later pages are only stored,
    // and the employee's button opens the window. The flag is set before the call because the
    // coroutine begins to run at once.
    if (autoOpenStarted_) return;
    autoOpenStarted_ = true;
    static_cast<void>(autoOpenClubCardWindow(window_, debugLog_));
}

QCoro::Task<void> ClubCardCustomerWindow::presentCustomerPage(std::string, std::string html) {
    *page_ = std::move(html);
    // The local copy keeps the window alive until the await ends, even if this object is destroyed
    // meanwhile.
    const std::shared_ptr<CustomerWindow> window = window_;
    co_await openCustomerWindowWithDisplayChoice(window, std::string(), std::string(), Json::object());
}

void ClubCardCustomerWindow::closeCustomerPage(const std::string&) { closeCustomerWindow(window_); }

}  // namespace nurv
