/*
 * Shows a page to the customer in a separate browser window by writing it as a file into a folder
 * of its own and opening that file. Opening writes the page and starts the browser, updating
 * writes the file again, and closing ends the browser, blanks the page and later deletes the
 * folder. The flags closed_ and opened_, the process and the open in flight are shared by these
 * functions and are tested again after a wait, since a close may come in between. closed_ is
 * final: a closed window cannot be opened again.
 */
#include "rentals/screens/customer_display/customer_window.h"

#include "core/base/errors.h"
#include "core/files/atomic_file.h"

#include <QUrl>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

namespace nurv {

namespace {

constexpr int kCustomerWindowWidth = 680;
constexpr int kCustomerWindowHeight = 820;
constexpr auto kCustomerFolderDeletionDelay = std::chrono::seconds(5);
constexpr const char* kCustomerWindowOpenRefused = "Не удалось открыть отдельное окно для клиента.";

// Throws unless the whole text reached the disk. fflush hands the stdio buffer to the system and
// fsync then has the system write it out, so the order matters. The file is closed even after a
// failed write, so no handle is left open.
void writeCustomerPageFlushed(const std::filesystem::path& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) throw OperatingSystemError("Не удалось записать страницу для клиента.", errno);
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool flushed = std::fflush(file) == 0 && ::fsync(fileno(file)) == 0;
    const bool closedOk = std::fclose(file) == 0;
    if (!written || !flushed || !closedOk) {
        throw OperatingSystemError("Не удалось записать страницу для клиента.", errno);
    }
}

std::string customerPageUri(const std::filesystem::path& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path.string())).toString(QUrl::FullyEncoded).toStdString();
}

// Tries a browser with an app mode first and then the system's URL handler. An empty result means
// the handler took the page: there is then no process to watch or end, and geometry and profile
// had no effect. It throws only when both ways fail.
QCoro::Task<std::optional<StartedProcess>> launchCustomerWindowBrowser(CustomerDisplayPlatform* platform,
                                                                       std::string pageUri,
                                                                       std::optional<CustomerWindowGeometry> geometry,
                                                                       std::optional<std::filesystem::path> profile) {
    if (const std::optional<std::string> browser = platform->findAppModeBrowser()) {
        const std::vector<std::string> arguments =
            buildAppModeBrowserArguments(pageUri, profile ? profile->string() : std::string(), geometry);
        if (std::optional<StartedProcess> started = platform->startBrowser(*browser, arguments)) co_return started;
    }
    if (platform->openUrlExternally(pageUri)) co_return std::nullopt;
    throw StateError(kCustomerWindowOpenRefused);
}

// Why the browser did not start, when the platform knows (the page went to
// the URL handler, or nowhere).
void logBrowserStartFailure(const CustomerWindowOperations& operations) {
    if (!operations.log || !operations.lastStartFailure) return;
    if (const std::string why = operations.lastStartFailure(); !why.empty())
        operations.log("customer display: the browser did not start, " + why);
}

}  // namespace

// Centres the window on the first display that is not the primary one, or gives none. For a
// visible area of 1920 by 1040 at left 1920, top 0, the size is 680 by 820, left is 1920 + 620 =
// 2540 and top is 220 / 2 = 110. An area of 600 by 500 is filled completely.
std::optional<CustomerWindowGeometry> pickSecondaryDisplayGeometry(const CustomerDisplayScreens& screens) {
    if (screens.displays.size() < 2) return std::nullopt;
    const auto secondary =
        std::find_if(screens.displays.begin(), screens.displays.end(),
                     [&](const CustomerDisplayInfo& display) { return display.id != screens.primaryId; });
    if (secondary == screens.displays.end()) return std::nullopt;
    // The visible size counts only when both its sides are known; otherwise both come from the
    // full size, so the two are never mixed.
    const int areaWidth =
        secondary->visibleWidth && secondary->visibleHeight ? *secondary->visibleWidth : secondary->width;
    const int areaHeight =
        secondary->visibleWidth && secondary->visibleHeight ? *secondary->visibleHeight : secondary->height;
    if (!secondary->visibleLeft || !secondary->visibleTop) return std::nullopt;
    if (areaWidth <= 0 || areaHeight <= 0) return std::nullopt;
    CustomerWindowGeometry geometry;
    geometry.width = std::clamp(std::min(areaWidth, kCustomerWindowWidth), 1, kCustomerWindowWidth);
    geometry.height = std::clamp(std::min(areaHeight, kCustomerWindowHeight), 1, kCustomerWindowHeight);
    geometry.left = *secondary->visibleLeft + static_cast<int>(std::lround((areaWidth - geometry.width) / 2.0));
    geometry.top = *secondary->visibleTop + static_cast<int>(std::lround((areaHeight - geometry.height) / 2.0));
    geometry.displayId = secondary->id;
    return geometry;
}

// The page opens as an app window. Without a geometry only the default size of 680 by 820 is
// passed and the position is left to the browser; with one, the position goes first, such as
// "--window-position=2540,110".
std::vector<std::string> buildAppModeBrowserArguments(const std::string& pageUri, const std::string& profilePath,
                                                      const std::optional<CustomerWindowGeometry>& geometry) {
    std::vector<std::string> arguments{"--app=" + pageUri, "--new-window", "--no-first-run",
                                       "--no-default-browser-check", "--disable-session-crashed-bubble"};
    const auto blank = std::all_of(profilePath.begin(), profilePath.end(),
                                   [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
    // A profile folder of its own makes a Chromium browser run as a separate instance. Otherwise
    // it may pass the page to one already running and exit, and the started process would not be
    // the one showing the window. An empty or blank path leaves the argument out.
    if (!blank) arguments.push_back("--user-data-dir=" + profilePath);
    if (!geometry) {
        arguments.push_back("--window-size=" + std::to_string(kCustomerWindowWidth) + "," +
                            std::to_string(kCustomerWindowHeight));
    } else {
        arguments.push_back("--window-position=" + std::to_string(geometry->left) + "," +
                            std::to_string(geometry->top));
        arguments.push_back("--window-size=" + std::to_string(geometry->width) + "," +
                            std::to_string(geometry->height));
    }
    return arguments;
}

// Guards the recursive deletion at close. Both paths are made absolute and resolved, then compared
// component by component: "/data/a" is inside "/data", but "/data2/a" is not, though the text
// begins the same. The folder itself does not count as inside, and a path that cannot be resolved
// gives false.
bool isPathInsideFolder(const std::filesystem::path& path, const std::filesystem::path& folder) {
    std::error_code error;
    const std::filesystem::path inner = std::filesystem::weakly_canonical(std::filesystem::absolute(path), error);
    if (error) return false;
    const std::filesystem::path outer = std::filesystem::weakly_canonical(std::filesystem::absolute(folder), error);
    if (error) return false;
    auto innerPart = inner.begin();
    for (auto outerPart = outer.begin(); outerPart != outer.end(); ++outerPart, ++innerPart) {
        if (outerPart->empty()) continue;  // a trailing separator
        if (innerPart == inner.end() || *innerPart != *outerPart) return false;
    }
    // Strictly inside: at least one non-empty component more.
    for (; innerPart != inner.end(); ++innerPart) {
        if (!innerPart->empty()) return true;
    }
    return false;
}

// The functions keep plain pointers to the platform and the clock, so both have to outlive the
// operations and each window that uses them.
CustomerWindowOperations customerWindowOperationsOf(CustomerDisplayPlatform& platform, Clock& clock) {
    CustomerDisplayPlatform* host = &platform;
    Clock* time = &clock;
    CustomerWindowOperations operations;
    operations.temporaryFolder = platform.temporaryFolder();
    operations.clock = &clock;
    operations.createCustomerWindowFolder = [host, time] {
        // Process id and current microseconds together keep the folders of two programs, or of two
        // windows opened one after the other, apart.
        const std::string name = "nurv_customer_display_" + std::to_string(host->currentProcessId()) + "_" +
                                 std::to_string(time->now().microsSinceEpoch());
        return host->temporaryFolder() / name;
    };
    operations.launchBrowser = [host](std::string uri, std::optional<CustomerWindowGeometry> geometry,
                                      std::optional<std::filesystem::path> profile) {
        return launchCustomerWindowBrowser(host, std::move(uri), std::move(geometry), std::move(profile));
    };
    operations.lastStartFailure = [host] { return host->lastStartFailure(); };
    operations.watchBrowserProcess = [host](StartedProcess process, std::function<void(std::string)> ended) {
        host->watchBrowser(process, std::move(ended));
    };
    operations.chooseCustomerWindowGeometry = [host] { return pickSecondaryDisplayGeometry(host->screens()); };
    operations.endBrowserProcessTree = [host](StartedProcess process) {
        // On POSIX a pid of zero or below does not name a single process, so such a value is not
        // passed on.
        if (process.pid > 0) host->endBrowserProcessTree(process);
    };
    return operations;
}

CustomerWindow::CustomerWindow(CustomerPageRenderer renderer, std::string pageFileName,
                               CustomerWindowOperations operations)
    : renderer_(std::move(renderer)), pageFileName_(std::move(pageFileName)), operations_(std::move(operations)) {}

// Used for the first page and for updates. Folder and file path are chosen once and kept, so the
// address the browser opened stays valid. The name and phone come from the fields, so they must be
// set before the call.
void CustomerWindow::writeCustomerWindowPage(const Json& state) {
    if (!workFolder_) workFolder_ = operations_.createCustomerWindowFolder();
    // Only this user reads the page (it names the client and shows the PIN).
    ensureFolder(*workFolder_);
    if (!pageFile_) pageFile_ = *workFolder_ / pageFileName_;
    const std::string html = renderer_(clientName_, clientPhone_, state, false);
    // The new page is written in full beside the old one, in the same folder, so that the rename
    // stays on one file system. If writing fails, the exception leaves before the old page is
    // touched.
    std::filesystem::path temporary = *pageFile_;
    temporary += ".tmp";
    writeCustomerPageFlushed(temporary, html);
    std::filesystem::remove(*pageFile_);
    std::filesystem::rename(temporary, *pageFile_);
}

void watchCustomerWindowBrowser(const std::shared_ptr<CustomerWindow>& window, StartedProcess process) {
    // The callback holds a weak pointer, so watching a browser does not keep the window alive.
    std::weak_ptr<CustomerWindow> weak = window;
    window->operations_.watchBrowserProcess(process, [weak, process](std::string how) {
        const std::shared_ptr<CustomerWindow> shown = weak.lock();
        // Does nothing if the window is gone or was closed on purpose, or if the report is about
        // an earlier process and another one has been started since.
        if (!shown || shown->closed_ || shown->process_ != process) return;
        shown->process_.reset();
        // With opened_ cleared, the next openCustomerWindow() starts a browser again instead of
        // only rewriting the page.
        shown->opened_ = false;
        if (shown->operations_.log) shown->operations_.log("customer display: the browser ended on its own, " + how);
        if (shown->browserEnded_) shown->browserEnded_(how);
    });
}

QCoro::Task<void> runCustomerWindowOpen(std::shared_ptr<CustomerWindow> window,
                                        std::optional<CustomerWindowGeometry> geometry, Json state) {
    // The page has to exist before the browser is given its address.
    window->writeCustomerWindowPage(state);
    if (window->closed_) co_return;
    // Set before the wait, so an update that arrives while the browser is starting already writes
    // its state to the page.
    window->opened_ = true;
    try {
        const std::filesystem::path profile = *window->workFolder_ / "browser_profile";
        std::optional<StartedProcess> started =
            co_await window->operations_.launchBrowser(customerPageUri(*window->pageFile_), geometry, profile);
        window->process_ = started;
        if (!started) logBrowserStartFailure(window->operations_);
        // A close during the start found no process to end, so the browser that has just started
        // is ended here.
        if (window->closed_ && started) {
            window->process_.reset();
            window->operations_.endBrowserProcessTree(*started);
        } else if (started && window->operations_.watchBrowserProcess) {
            watchCustomerWindowBrowser(window, *started);
        }
    } catch (...) {
        logBrowserStartFailure(window->operations_);
        // Cleared so that a later call may try the start again; the caller still gets the error.
        window->opened_ = false;
        throw;
    }
}

// Lets one start run at a time. A second caller waits for the first, then puts its own client and
// state on the page; its geometry is not used, as the window already exists. When the window is
// already open, only the page is rewritten.
QCoro::Task<void> openCustomerWindow(std::shared_ptr<CustomerWindow> window, std::string clientName,
                                     std::string clientPhone, std::optional<CustomerWindowGeometry> geometry,
                                     Json state) {
    if (window->closed_) throw StateError("Окно подтверждения уже закрыто.");
    if (window->openInFlight_) {
        // A copy is needed because the first caller empties openInFlight_ before it completes the
        // wait.
        Completion<void> inFlight = *window->openInFlight_;
        co_await inFlight;
        if (window->closed_) co_return;
        window->clientName_ = std::move(clientName);
        window->clientPhone_ = std::move(clientPhone);
        window->writeCustomerWindowPage(state);
        co_return;
    }
    window->clientName_ = std::move(clientName);
    window->clientPhone_ = std::move(clientPhone);
    if (window->opened_) {
        window->writeCustomerWindowPage(state);
        co_return;
    }
    Completion<void> inFlight;
    window->openInFlight_ = inFlight;
    try {
        co_await runCustomerWindowOpen(window, std::move(geometry), std::move(state));
    } catch (...) {
        window->openInFlight_.reset();
        inFlight.setError(std::current_exception());
        throw;
    }
    // Emptied before completion, so a waiter that resumes at once no longer sees an open in
    // flight.
    window->openInFlight_.reset();
    inFlight.setValue();
}

// The choice of display is optional here: if it fails or finds no second display, the window opens
// at the default size.
QCoro::Task<void> openCustomerWindowWithDisplayChoice(std::shared_ptr<CustomerWindow> window, std::string clientName,
                                                      std::string clientPhone, Json state) {
    std::optional<CustomerWindowGeometry> geometry;
    try {
        geometry = window->operations_.chooseCustomerWindowGeometry();
    } catch (...) {
        geometry.reset();
    }
    co_await openCustomerWindow(window, std::move(clientName), std::move(clientPhone), std::move(geometry),
                                std::move(state));
}

// Opens only on a second display. A closed window, a failed choice or no such display gives false
// with nothing written or started; a failure of the opening itself is thrown.
QCoro::Task<bool> openCustomerWindowOnSecondScreen(std::shared_ptr<CustomerWindow> window, std::string clientName,
                                                   std::string clientPhone, Json state) {
    if (window->closed_) co_return false;
    std::optional<CustomerWindowGeometry> geometry;
    try {
        geometry = window->operations_.chooseCustomerWindowGeometry();
    } catch (...) {
        co_return false;
    }
    if (!geometry) co_return false;
    co_await openCustomerWindow(window, std::move(clientName), std::move(clientPhone), std::move(geometry),
                                std::move(state));
    co_return true;
}

QCoro::Task<void> updateCustomerWindow(std::shared_ptr<CustomerWindow> window, Json state) {
    if (!window->opened_ || window->closed_ || !window->pageFile_) co_return;
    std::error_code error;
    // Without this test, writing would create the folder again after it had been removed.
    if (!std::filesystem::exists(*window->pageFile_, error)) co_return;
    window->writeCustomerWindowPage(state);
}

void closeCustomerWindow(const std::shared_ptr<CustomerWindow>& window) {
    if (window->closed_) return;
    // Set first, so that an open still waiting and a late report from the browser both see the
    // close. A second close returns above and does not schedule another deletion.
    window->closed_ = true;
    if (std::optional<StartedProcess> process = window->process_) {
        window->process_.reset();
        try {
            window->operations_.endBrowserProcessTree(*process);
        } catch (...) {
        }
    }
    // The page was never written, so there is nothing to blank or delete.
    if (!window->pageFile_ || !window->workFolder_) return;
    try {
        // Rendered with an empty name, phone and state and written straight over the page, so the
        // file stops carrying the client's data before the folder is deleted. A failure is
        // swallowed, and the deletion is still scheduled.
        writeCustomerPageFlushed(*window->pageFile_,
                                 window->renderer_(std::string(), std::string(), Json::object(), true));
    } catch (...) {
    }
    const std::filesystem::path folder = *window->workFolder_;
    const std::filesystem::path temporary = window->operations_.temporaryFolder;
    // The callback captures copies of both paths and not the window, so the cleanup does not
    // depend on the window still existing. After five seconds it checks again that the folder lies
    // inside the temporary one, and a failed removal is ignored rather than thrown from the timer.
    window->operations_.clock->callAfter(kCustomerFolderDeletionDelay, [folder, temporary] {
        std::error_code error;
        if (!isPathInsideFolder(folder, temporary) || !std::filesystem::exists(folder, error)) return;
        std::filesystem::remove_all(folder, error);
    });
}

}  // namespace nurv
