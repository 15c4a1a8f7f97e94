// The customer window with a real browser: an Xvfb server of 3840×1080 plays
// two displays side by side (the second's work area at 1920,0), and the
// machine's platform starts Chromium (from scripts/setup) with the signing
// page. The browser's window shows at 2540,110, 680×820, under the page's
// title; closing ends the browser's whole process group, and the folder goes
// 5 s later on the fake clock. Waits on the X server and the browser end
// with them: with what the test waits for, or with the processes' end.

#include "rentals/screens/customer_display/customer_window.h"

#include "core/platform/linux_customer_display_platform.h"
#include "rentals/screens/signing/contract_signing_window.h"
#include "support/async_test.h"
#include "support/child_process.h"
#include "support/customer_displays.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"
#include "support/xvfb_server.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace nurv {
namespace {

// The machine's browser and process group handling over two displays the
// test describes.
class TwoDisplayPlatform final : public CustomerDisplayPlatform {
public:
    explicit TwoDisplayPlatform(std::filesystem::path temporary) : temporary_(std::move(temporary)) {}
    CustomerDisplayScreens screens() override { return testing::deskAndCustomerDisplays(); }
    std::optional<std::string> findAppModeBrowser() override { return machine_.findAppModeBrowser(); }
    std::optional<StartedProcess> startBrowser(const std::string& program,
                                               const std::vector<std::string>& arguments) override {
        return machine_.startBrowser(program, arguments);
    }
    void endBrowserProcessTree(const StartedProcess& process) override { machine_.endBrowserProcessTree(process); }
    bool openUrlExternally(const std::string&) override { return false; }
    std::filesystem::path temporaryFolder() override { return temporary_; }
    std::int64_t currentProcessId() override { return machine_.currentProcessId(); }

private:
    // The tests may run as root, where Chromium needs "--no-sandbox".
    LinuxCustomerDisplayPlatform machine_{{"--no-sandbox", "--disable-gpu"}};
    std::filesystem::path temporary_;
};

// Whether a process of the group is still alive (zombies count as gone).
bool groupHasLiveProcess(std::int64_t group) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::stringstream fields(line.substr(close + 1));
        std::string state, parent, processGroup;
        fields >> state >> parent >> processGroup;
        if (processGroup == std::to_string(group) && state != "Z") return true;
    }
    return false;
}

class CustomerWindowBrowserTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
            << "chromium is installed by scripts/setup";
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
            << "xwininfo (x11-utils) is installed by scripts/setup";
        xvfb.emplace(QStringLiteral("3840x1080x24"));
        ASSERT_FALSE(xvfb->display().isEmpty()) << "Xvfb is installed by scripts/setup";
        display = QString::fromLatin1(xvfb->display());
        previousDisplay = qgetenv("DISPLAY");
        qputenv("DISPLAY", display.toUtf8());
    }
    void TearDown() override {
        if (previousDisplay.isEmpty())
            qunsetenv("DISPLAY");
        else
            qputenv("DISPLAY", previousDisplay);
        xvfb.reset();
        TempDirTest::TearDown();
    }
    // The X server's window tree, one window a line.
    QString windowTree() {
        QProcess tree;
        tree.start(QStringLiteral("xwininfo"),
                   {QStringLiteral("-display"), display, QStringLiteral("-root"), QStringLiteral("-tree")});
        if (!testing::waitUntilEnded(tree)) return {};
        return QString::fromUtf8(tree.readAllStandardOutput());
    }
    // The line of the page's window: its title and its geometry.
    QString pageWindowLine() {
        for (const QString& line : windowTree().split(QLatin1Char('\n'))) {
            if (line.contains(QStringLiteral("NURV"))) return line.trimmed();
        }
        return {};
    }

    std::optional<testing::XvfbServer> xvfb;
    QString display;
    QByteArray previousDisplay;
    testing::FakeClock clock;
};

TEST_F(CustomerWindowBrowserTest, TheBrowserWindowOpensOnTheSecondDisplayAndClosingEndsItsProcessGroup) {
    TwoDisplayPlatform platform(tempDir());
    std::shared_ptr<CustomerWindow> window = createContractSigningWindow(customerWindowOperationsOf(platform, clock));
    const Json state{{"status", "awaiting_signature"},
                     {"signing_url", "https://sign.example/c/1"},
                     {"pin", "4821"},
                     {"expires_at", 0}};
    ASSERT_TRUE(testing::runTask(openCustomerWindowOnSecondScreen(window, "Иван Петров", "", state)));
    ASSERT_TRUE(window->process().has_value());
    const std::int64_t browser = window->process()->pid;

    // Until the page's window shows, or the browser has ended.
    QString line;
    ASSERT_TRUE(testing::spinUntilOrEnded(
        [&] {
            line = pageWindowLine();
            return line.contains(QStringLiteral("680x820+2540+110"));
        },
        [&] { return !groupHasLiveProcess(browser); }))
        << line.toStdString() << "\n"
        << windowTree().toStdString();
    EXPECT_TRUE(groupHasLiveProcess(browser));

    const std::filesystem::path folder = *window->workFolder();
    closeCustomerWindow(window);
    EXPECT_FALSE(linuxProcessStartTime(browser).has_value());
    // The ended group's windows go with its connections to the X server.
    testing::spinUntilEnded([&] { return !groupHasLiveProcess(browser); });
    EXPECT_TRUE(testing::turnUntilOrEnded(xvfb->process(), [&] { return pageWindowLine().isEmpty(); }));
    EXPECT_TRUE(std::filesystem::exists(folder));
    clock.advance(std::chrono::seconds(5));
    EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace nurv
