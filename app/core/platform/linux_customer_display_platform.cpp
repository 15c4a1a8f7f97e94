#include "core/platform/linux_customer_display_platform.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace nurv {

std::optional<std::string> firstExistingCandidate(const std::vector<std::string>& candidates,
                                                  bool (*exists)(const std::string&)) {
    for (const std::string& candidate : candidates) {
        if (exists(candidate)) return candidate;
    }
    return std::nullopt;
}

namespace {

bool isExecutableFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

std::vector<std::string> browsersOnPath() {
    std::vector<std::string> candidates;
    const char* path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    for (const char* name : {"chromium", "google-chrome", "microsoft-edge"}) {
        std::stringstream list(folders);
        std::string folder;
        while (std::getline(list, folder, ':')) {
            if (!folder.empty()) candidates.push_back(folder + "/" + name);
        }
    }
    return candidates;
}

// How a reaped child ended, for the log.
std::string endOf(int status) {
    if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// Reaps the child once it has ended and reports how: woken by its process
// descriptor, or where the system has none, by a poll every second.
class BrowserWatch final : public QObject {
public:
    BrowserWatch(pid_t pid, std::function<void(std::string)> ended) : pid_(pid), ended_(std::move(ended)) {
        const long descriptor = ::syscall(SYS_pidfd_open, pid, 0);
        if (descriptor >= 0) {
            descriptor_ = static_cast<int>(descriptor);
            notifier_ = new QSocketNotifier(descriptor_, QSocketNotifier::Read, this);
            connect(notifier_, &QSocketNotifier::activated, this, [this] { check(); });
        } else {
            auto* poll = new QTimer(this);
            connect(poll, &QTimer::timeout, this, [this] { check(); });
            poll->start(1000);
        }
    }
    ~BrowserWatch() override {
        if (descriptor_ >= 0) ::close(descriptor_);
    }

private:
    void check() {
        if (done_) return;
        int status = 0;
        const pid_t reaped = ::waitpid(pid_, &status, WNOHANG);
        if (reaped == 0) return;
        done_ = true;
        if (notifier_ != nullptr) notifier_->setEnabled(false);
        // Reaped elsewhere (ended by its group) is not an end of its own.
        if (reaped == pid_ && ended_) ended_(endOf(status));
    }

    pid_t pid_;
    std::function<void(std::string)> ended_;
    int descriptor_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    bool done_ = false;
};

}  // namespace

std::optional<std::uint64_t> linuxProcessStartTime(std::int64_t pid) {
    if (pid <= 0) return std::nullopt;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!stat || !std::getline(stat, line)) return std::nullopt;
    // The command name is in parentheses and may hold blanks: fields are
    // counted after its closing parenthesis (field 3 comes first).
    const auto close = line.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::stringstream fields(line.substr(close + 1));
    std::string field;
    for (int index = 3; index <= 22; ++index) {
        if (!(fields >> field)) return std::nullopt;
    }
    try {
        return std::stoull(field);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

LinuxCustomerDisplayPlatform::LinuxCustomerDisplayPlatform(std::vector<std::string> extraArguments)
    : extraArguments_(std::move(extraArguments)) {}

CustomerDisplayScreens LinuxCustomerDisplayPlatform::screens() {
    if (qGuiApp == nullptr) throw std::runtime_error("no screen service");
    CustomerDisplayScreens result;
    for (const QScreen* screen : QGuiApplication::screens()) {
        CustomerDisplayInfo display;
        display.id = screen->name().toStdString();
        display.width = screen->geometry().width();
        display.height = screen->geometry().height();
        const QRect area = screen->availableGeometry();
        display.visibleLeft = area.x();
        display.visibleTop = area.y();
        display.visibleWidth = area.width();
        display.visibleHeight = area.height();
        result.displays.push_back(std::move(display));
    }
    if (const QScreen* primary = QGuiApplication::primaryScreen()) result.primaryId = primary->name().toStdString();
    return result;
}

std::optional<std::string> LinuxCustomerDisplayPlatform::findAppModeBrowser() {
    return firstExistingCandidate(browsersOnPath(), isExecutableFile);
}

std::optional<StartedProcess> LinuxCustomerDisplayPlatform::startBrowser(const std::string& program,
                                                                         const std::vector<std::string>& arguments) {
    std::vector<std::string> all{program};
    all.insert(all.end(), extraArguments_.begin(), extraArguments_.end());
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    for (const int stream : {0, 1, 2}) {
        posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", stream == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    // A group of its own: the browser's helpers join it, and ending the
    // group ends the whole tree.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    lastStartFailure_.clear();
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0 || pid <= 0) {
        lastStartFailure_ = program + ": " + std::strerror(failed != 0 ? failed : EINVAL);
        return std::nullopt;
    }
    const std::optional<std::uint64_t> started = linuxProcessStartTime(pid);
    if (!started) {
        // Gone already (the program could not run): reap it.
        ::waitpid(pid, nullptr, WNOHANG);
        lastStartFailure_ = program + ": ended before it could be recorded";
        return std::nullopt;
    }
    return StartedProcess{pid, *started};
}

void LinuxCustomerDisplayPlatform::watchBrowser(const StartedProcess& process, std::function<void(std::string)> ended) {
    if (process.pid <= 0) return;
    // The watch ends with the platform, or when the process is ended.
    watches_[process.pid] = std::make_unique<BrowserWatch>(static_cast<pid_t>(process.pid), std::move(ended));
}

void LinuxCustomerDisplayPlatform::endBrowserProcessTree(const StartedProcess& process) {
    if (process.pid <= 0) return;
    watches_.erase(process.pid);
    const auto pid = static_cast<pid_t>(process.pid);
    // Our unreaped child keeps its id, so the id cannot name another process
    // while it matches; a different start time means it is not ours.
    const std::optional<std::uint64_t> started = linuxProcessStartTime(process.pid);
    if (!started || *started != process.startTime) return;
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

bool LinuxCustomerDisplayPlatform::openUrlExternally(const std::string& uri) {
    if (qGuiApp == nullptr) return false;
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(uri)));
}

std::filesystem::path LinuxCustomerDisplayPlatform::temporaryFolder() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    return error ? std::filesystem::path("/tmp") : folder;
}

std::int64_t LinuxCustomerDisplayPlatform::currentProcessId() { return ::getpid(); }

}  // namespace nurv
