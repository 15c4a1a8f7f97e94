// Every section of every login, in the light and dark themes, at 1280×800
// and 1600×1000: the window is rendered once for each and every shown text
// widget checked in its pixels (support/legibility_check.h). A failure names
// the section, the widget, what was measured, and where it was seen.

#include "navigation/sections/workspace_sections.h"

#include "every_section_fixture.h"
#include "support/legibility_check.h"
#include "ui/ui_screenshots.h"

#include <map>
#include <sstream>

namespace nurv::testing {
namespace {

struct Login {
    const char* name;
    const char* password;
};

struct WindowSize {
    int width;
    int height;
};

constexpr WindowSize kSizes[] = {{1280, 800}, {1600, 1000}};

class LegibilityCheckTest : public EverySectionStandinTest, public ::testing::WithParamInterface<Login> {
protected:
    // The findings by their text, each with the views it was seen in.
    std::map<std::string, std::vector<std::string>> findings;

    void checkShown(const QString& where) {
        for (int turn = 0; turn < 3; ++turn) spinPending();
        host->repaint();
        const QImage image = host->grab().toImage();
        EXPECT_TRUE(image.save(screenshotPath(QStringLiteral("legibility_") + where)));
        for (const LegibilityFinding& finding : legibilityFindings(*host, image)) {
            std::ostringstream text;
            text << where.section(u'_', 1, 1).toStdString() << " | " << finding;
            findings[text.str()].push_back(where.toStdString());
        }
    }
};

TEST_P(LegibilityCheckTest, EverySectionReadsInBothThemesAtBothSizes) {
    host->resize(kSizes[0].width, kSizes[0].height);
    ASSERT_NO_FATAL_FAILURE(signInBy(QString::fromLatin1(GetParam().name), QString::fromLatin1(GetParam().password)));
    // The partner has his cabinet and no workspace sections.
    const bool cabinet = view->workspaceFrame() == nullptr;
    const std::vector<AppSection> sections = cabinet ? std::vector<AppSection>{} : sectionsOfLogin();
    ASSERT_TRUE(cabinet || !sections.empty());
    const auto checkAtBothSizes = [this](const QString& shownView, bool dark) {
        for (const WindowSize size : kSizes) {
            host->resize(size.width, size.height);
            checkShown(QStringLiteral("%1_%2_%3_%4x%5")
                           .arg(QString::fromLatin1(GetParam().name), shownView,
                                dark ? QStringLiteral("dark") : QStringLiteral("light"))
                           .arg(size.width)
                           .arg(size.height));
        }
    };
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        if (cabinet) checkAtBothSizes(QStringLiteral("cabinet"), dark);
        for (const AppSection section : sections) {
            if (!openAndSettle(section)) {
                ADD_FAILURE() << appSectionKey(section) << " did not settle: " << view->state().statusMessage();
                continue;
            }
            checkAtBothSizes(QString::fromStdString(appSectionKey(section)), dark);
        }
    }
    std::ostringstream report;
    for (const auto& [finding, seen] : findings)
        report << "\n  " << finding << "  [" << seen.front()
               << (seen.size() > 1 ? " +" + std::to_string(seen.size() - 1) : "") << "]";
    EXPECT_TRUE(findings.empty()) << findings.size() << " findings:" << report.str();
}

INSTANTIATE_TEST_SUITE_P(Logins, LegibilityCheckTest,
                         ::testing::Values(Login{"kassir", "velo-kassa"}, Login{"admin", "velo-admin"},
                                           Login{"super", "velo-super"}, Login{"partner", "velo-partner"}),
                         [](const ::testing::TestParamInfo<Login>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nurv::testing
