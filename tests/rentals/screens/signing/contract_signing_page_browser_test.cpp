// The signing page in a real browser: headless Chromium (from scripts/setup)
// loads the written page, runs its script and gives back its DOM and a
// screenshot. The client's name with markup stays text, the timer is filled,
// the QR code in the screenshot scans as the signing URL, and the closed page
// shows its one card. The screenshots are written for people to look at.

#include "rentals/screens/signing/contract_signing_page.h"

#include "support/child_process.h"
#include "support/temp_dir.h"
#include "ui_screenshots.h"

#include <QDateTime>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace nurv {
namespace {

class ContractSigningPageBrowserTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        browser = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        ASSERT_FALSE(browser.isEmpty()) << "chromium is installed by scripts/setup";
        zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
        ASSERT_FALSE(zbarimg.isEmpty()) << "zbarimg (zbar-tools) is installed by scripts/setup";
    }

    std::string writePage(const std::string& name, const std::string& html) {
        const std::filesystem::path file = tempDir() / name;
        std::ofstream(file) << html;
        return file.string();
    }

    // Runs headless Chromium over the page with its own profile until it
    // ends. "--no-sandbox": the tests may run as root.
    std::string runBrowser(const std::string& page, const QStringList& what) {
        QStringList arguments{
            QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
            QStringLiteral("--hide-scrollbars"),
            QStringLiteral("--user-data-dir=") + QString::fromStdString((tempDir() / "profile").string())};
        arguments << what << QUrl::fromLocalFile(QString::fromStdString(page)).toString();
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), QString::fromStdString(tempDir().string()));
        process.setProcessEnvironment(environment);
        process.start(browser, arguments);
        if (!testing::waitUntilEnded(process)) return "<browser did not run>";
        return QString::fromUtf8(process.readAllStandardOutput()).toStdString();
    }

    std::string scan(const QString& png) {
        QProcess process;
        process.start(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), png});
        if (!testing::waitUntilEnded(process)) return "<zbarimg did not run>";
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed().toStdString();
    }

    QString browser;
    QString zbarimg;
};

bool domHas(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(ContractSigningPageBrowserTest, TheCodePageKeepsTheNameAsTextFillsTheTimerAndItsQrCodeScans) {
    const std::string url = "https://sign.example/c/5a5a5a5a?lang=ru";
    const std::int64_t expires = QDateTime::currentSecsSinceEpoch() + 3600;
    const Json state{{"status", "awaiting_signature"}, {"signing_url", url}, {"pin", "4821"}, {"expires_at", expires}};
    const std::string page =
        writePage("code.html", renderContractSigningPage("<b>Иван</b> Петров", "+79991234567", state, false));

    const std::string dom = runBrowser(page, {QStringLiteral("--dump-dom")});
    EXPECT_TRUE(domHas(dom, "&lt;b&gt;Иван&lt;/b&gt; Петров")) << dom;
    EXPECT_FALSE(domHas(dom, "<b>Иван</b>"));
    EXPECT_TRUE(domHas(dom, "Подпишите договор проката"));
    EXPECT_TRUE(domHas(dom, "4821"));
    // The page's script ran: the timer reads the time left.
    EXPECT_TRUE(domHas(dom, ">Код действует ещё ")) << dom;
    EXPECT_FALSE(domHas(dom, ">" + url + "<"));

    const QString shot = testing::screenshotPath(QStringLiteral("contract_signing_page_code_browser"));
    runBrowser(page, {QStringLiteral("--screenshot=") + shot, QStringLiteral("--window-size=680,820")});
    const QImage image(shot);
    ASSERT_FALSE(image.isNull()) << shot.toStdString();
    EXPECT_EQ(image.size(), QSize(680, 820));
    EXPECT_EQ(scan(shot), url);
}

TEST_F(ContractSigningPageBrowserTest, TheClosedPageShowsItsCardAndNoCode) {
    const Json state{{"status", "awaiting_signature"}, {"signing_url", "https://sign.example/c/1"}, {"pin", "4821"}};
    const std::string page = writePage("closed.html", renderContractSigningPage("Иван Петров", "", state, true));

    const std::string dom = runBrowser(page, {QStringLiteral("--dump-dom")});
    EXPECT_TRUE(domHas(dom, "Окно подписания договора закрыто")) << dom;
    EXPECT_FALSE(domHas(dom, "4821"));
    EXPECT_FALSE(domHas(dom, "http-equiv=\"refresh\""));

    const QString shot = testing::screenshotPath(QStringLiteral("contract_signing_page_closed_browser"));
    runBrowser(page, {QStringLiteral("--screenshot=") + shot, QStringLiteral("--window-size=680,820")});
    const QImage image(shot);
    ASSERT_FALSE(image.isNull()) << shot.toStdString();
    EXPECT_EQ(scan(shot), "");
}

}  // namespace
}  // namespace nurv
