#pragma once
// One page shown to one client in a browser window of its own, preferably
// on a second display: the page is rendered to an HTML file in a temporary
// folder of ours and the app-mode browser is started on it, with its profile
// in the same folder. Every state change rewrites the file (by a rename, so
// the page's 2 s reload never sees half a file); closing ends the browser,
// leaves the closed page and deletes the folder 5 s later. A window is never
// reopened once closed; a browser that ends on its own while the window is
// open leaves it not opened (the next open starts one again) and is told to
// the owner.

#include "core/async/async_completion.h"
#include "core/base/clock.h"
#include "core/base/json.h"
#include "core/platform/customer_display_platform.h"

#include <QCoroTask>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct CustomerWindowGeometry {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::string displayId;
    bool operator==(const CustomerWindowGeometry&) const = default;
};

// Client name, client phone, page state, closed → the whole HTML page.
using CustomerPageRenderer = std::function<std::string(const std::string&, const std::string&, const Json&, bool)>;

// The replaceable steps of a customer window.
struct CustomerWindowOperations {
    std::function<std::filesystem::path()> createCustomerWindowFolder;
    std::function<QCoro::Task<std::optional<StartedProcess>>(std::string, std::optional<CustomerWindowGeometry>,
                                                             std::optional<std::filesystem::path>)>
        launchBrowser;
    std::function<std::optional<CustomerWindowGeometry>()> chooseCustomerWindowGeometry;
    std::function<void(StartedProcess)> endBrowserProcessTree;
    // Watches a started browser: the callback gets how it ended on its own.
    std::function<void(StartedProcess, std::function<void(std::string)>)> watchBrowserProcess;
    // Why the last browser did not start (empty when unknown), and the log
    // it and a browser's own end are written to; either may be empty.
    std::function<std::string()> lastStartFailure;
    std::function<void(const std::string&)> log;
    // The folder a work folder must lie in to be deleted.
    std::filesystem::path temporaryFolder;
    Clock* clock = &Clock::system();
};

// The steps over the platform: the folder name under its temporary folder,
// its browser (else its URL handler), its displays.
CustomerWindowOperations customerWindowOperationsOf(CustomerDisplayPlatform& platform, Clock& clock);

// The first display that is not the primary one, its work area centred
// window of at most 680 × 820; none with fewer than two displays or without
// a usable work area.
std::optional<CustomerWindowGeometry> pickSecondaryDisplayGeometry(const CustomerDisplayScreens& screens);
std::vector<std::string> buildAppModeBrowserArguments(const std::string& pageUri, const std::string& profilePath,
                                                      const std::optional<CustomerWindowGeometry>& geometry);
// True when `path` lies strictly inside `folder`, compared by their
// normalised path components (so "/tmp2" is not inside "/tmp").
bool isPathInsideFolder(const std::filesystem::path& path, const std::filesystem::path& folder);

class CustomerWindow {
public:
    CustomerWindow(CustomerPageRenderer renderer, std::string pageFileName, CustomerWindowOperations operations);

    bool opened() const { return opened_; }
    bool closed() const { return closed_; }
    const std::optional<StartedProcess>& process() const { return process_; }
    const std::optional<std::filesystem::path>& workFolder() const { return workFolder_; }
    const std::optional<std::filesystem::path>& pageFile() const { return pageFile_; }
    // Told how the browser ended when it ends on its own while open.
    void setBrowserEndedHandler(std::function<void(const std::string&)> ended) { browserEnded_ = std::move(ended); }

private:
    friend QCoro::Task<void> openCustomerWindow(std::shared_ptr<CustomerWindow> window, std::string clientName,
                                                std::string clientPhone, std::optional<CustomerWindowGeometry> geometry,
                                                Json state);
    friend QCoro::Task<void> runCustomerWindowOpen(std::shared_ptr<CustomerWindow> window,
                                                   std::optional<CustomerWindowGeometry> geometry, Json state);
    friend QCoro::Task<void> updateCustomerWindow(std::shared_ptr<CustomerWindow> window, Json state);
    friend QCoro::Task<bool> openCustomerWindowOnSecondScreen(std::shared_ptr<CustomerWindow> window,
                                                              std::string clientName, std::string clientPhone,
                                                              Json state);
    friend QCoro::Task<void> openCustomerWindowWithDisplayChoice(std::shared_ptr<CustomerWindow> window,
                                                                 std::string clientName, std::string clientPhone,
                                                                 Json state);
    friend void closeCustomerWindow(const std::shared_ptr<CustomerWindow>& window);
    friend void watchCustomerWindowBrowser(const std::shared_ptr<CustomerWindow>& window, StartedProcess process);

    void writeCustomerWindowPage(const Json& state);

    CustomerPageRenderer renderer_;
    std::string pageFileName_;
    CustomerWindowOperations operations_;
    std::optional<std::filesystem::path> workFolder_;
    std::optional<std::filesystem::path> pageFile_;
    std::optional<Completion<void>> openInFlight_;
    std::optional<StartedProcess> process_;
    bool opened_ = false;
    bool closed_ = false;
    std::string clientName_;
    std::string clientPhone_;
    std::function<void(const std::string&)> browserEnded_;
};

// Shows the page, starting the browser on the first call; StateError "Окно
// подтверждения уже закрыто." once closed; a launch failure reaches the
// caller and leaves the window not opened.
QCoro::Task<void> openCustomerWindow(std::shared_ptr<CustomerWindow> window, std::string clientName,
                                     std::string clientPhone, std::optional<CustomerWindowGeometry> geometry,
                                     Json state);
// The open an employee asks for: also on one display (no geometry).
QCoro::Task<void> openCustomerWindowWithDisplayChoice(std::shared_ptr<CustomerWindow> window, std::string clientName,
                                                      std::string clientPhone, Json state);
// The automatic open: only onto a second display; false (nothing done) when
// closed, with one display or when the displays cannot be read.
QCoro::Task<bool> openCustomerWindowOnSecondScreen(std::shared_ptr<CustomerWindow> window, std::string clientName,
                                                   std::string clientPhone, Json state);
// Rewrites the page of an opened, not closed window that has a page file.
QCoro::Task<void> updateCustomerWindow(std::shared_ptr<CustomerWindow> window, Json state);
// Watches the started browser of an open window (see CustomerWindow).
void watchCustomerWindowBrowser(const std::shared_ptr<CustomerWindow>& window, StartedProcess process);
// Ends the browser and retires the folder; once; never fails.
void closeCustomerWindow(const std::shared_ptr<CustomerWindow>& window);

}  // namespace nurv
