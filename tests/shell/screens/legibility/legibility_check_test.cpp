// Every section of every login, in the light and dark themes, at 1280×800
// and 1600×1000: the window is rendered once for each and every shown text
// widget checked in its pixels (support/legibility_check.h). A failure names
// the section, the widget, what was measured, and where it was seen.

#include "navigation/sections/workspace_sections.h"
#include "settings/screens/control_centre/control_centre_screen.h"

#include "every_section_fixture.h"
#include "support/legibility_check.h"
#include "ui/ui_screenshots.h"

#include <QAbstractButton>
#include <QDialog>
#include <QPropertyAnimation>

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
    // The shown view at both sizes, named by the login, the view and the theme.
    void checkBothSizes(const QString& shownView, bool dark) {
        for (const WindowSize size : kSizes) {
            host->resize(size.width, size.height);
            checkShown(QStringLiteral("%1_%2_%3_%4x%5")
                           .arg(QString::fromLatin1(GetParam().name), shownView,
                                dark ? QStringLiteral("dark") : QStringLiteral("light"))
                           .arg(size.width)
                           .arg(size.height));
        }
    }
    // Each page of the control centre but its overview (checked as the
    // section), chosen as its navigation chooses it.
    void checkControlCentrePages(bool dark) {
        // The section's screen is laid out on the turns after it opens.
        ControlCentreScreen* centre = nullptr;
        runWhileServed(
            [&] {
                for (ControlCentreScreen* shown : host->findChildren<ControlCentreScreen*>())
                    if (shown->isVisible()) centre = shown;
                return centre != nullptr;
            },
            50);
        ASSERT_NE(centre, nullptr);
        EXPECT_GT(centre->offeredSections().size(), 1u);
        for (const ControlCentreSection page : centre->offeredSections()) {
            if (page == ControlCentreSection::overview) continue;
            centre->switchControlCentreSection(page);
            static_cast<void>(runWhileServed([] { return AppHttpClient::requestsInFlightInProcess() == 0; }, 50));
            // The page is checked as it stands after its cross-fade.
            for (QPropertyAnimation* fade : centre->findChildren<QPropertyAnimation*>(QStringLiteral("cross-fade")))
                fade->setCurrentTime(fade->duration());
            const std::string_view key = enumValueName(page);
            checkBothSizes(QStringLiteral("centre-") + QString::fromLatin1(key.data(), key.size()), dark);
        }
        centre->switchControlCentreSection(ControlCentreSection::overview);
    }
    std::string reportOfFindings() const {
        std::ostringstream report;
        for (const auto& [finding, seen] : findings)
            report << "\n  " << finding << "  [" << seen.front()
                   << (seen.size() > 1 ? " +" + std::to_string(seen.size() - 1) : "") << "]";
        return report.str();
    }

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
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        if (cabinet) checkBothSizes(QStringLiteral("cabinet"), dark);
        for (const AppSection section : sections) {
            if (!openAndSettle(section)) {
                ADD_FAILURE() << appSectionKey(section) << " did not settle: " << view->state().statusMessage();
                continue;
            }
            checkBothSizes(QString::fromStdString(appSectionKey(section)), dark);
        }
    }
    EXPECT_TRUE(findings.empty()) << findings.size() << " findings:" << reportOfFindings();
}

// The control centre's pages of the super-administrator, each as it stands
// after its cross-fade.
TEST_P(LegibilityCheckTest, EveryControlCentrePageReadsInBothThemesAtBothSizes) {
    if (std::string(GetParam().name) != "super") GTEST_SKIP() << "the control centre is the super-administrator's";
    host->resize(kSizes[0].width, kSizes[0].height);
    ASSERT_NO_FATAL_FAILURE(signInBy(QString::fromLatin1(GetParam().name), QString::fromLatin1(GetParam().password)));
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        ASSERT_TRUE(openAndSettle(AppSection::superAdminCenter));
        ASSERT_NO_FATAL_FAILURE(checkControlCentrePages(dark));
    }
    EXPECT_TRUE(findings.empty()) << findings.size() << " findings:" << reportOfFindings();
}

// The dialogs the sections' toolbars open, by the button's objectName; each
// is opened and checked in either theme.
struct ToolbarDialog {
    AppSection section;
    const char* button;
};

constexpr ToolbarDialog kToolbarDialogs[] = {
    {AppSection::parts, "parts_history"}, {AppSection::parts, "parts_new"},
    {AppSection::shop, "shop-sell-bike"}, {AppSection::shop, "shop-sell-goods"},
    {AppSection::shop, "shop-add-bike"},  {AppSection::shop, "shop-receive-bikes"},
};

class LegibilityDialogsTest : public EverySectionStandinTest {};

TEST_F(LegibilityDialogsTest, TheDialogsOfTheSectionsToolbarsReadInBothThemes) {
    host->resize(kSizes[0].width, kSizes[0].height);
    ASSERT_NO_FATAL_FAILURE(signInBy(QStringLiteral("super"), QStringLiteral("velo-super")));
    std::ostringstream report;
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        for (const ToolbarDialog& entry : kToolbarDialogs) {
            SCOPED_TRACE(entry.button);
            ASSERT_TRUE(openAndSettle(entry.section));
            // The section's screen is laid out on the turns after it opens.
            QAbstractButton* button = nullptr;
            runWhileServed(
                [&] {
                    for (QAbstractButton* named :
                         host->findChildren<QAbstractButton*>(QString::fromLatin1(entry.button)))
                        if (named->isVisible() && named->isEnabled()) button = named;
                    return button != nullptr;
                },
                50);
            if (button == nullptr) {
                ADD_FAILURE() << entry.button << " is not shown";
                continue;
            }
            QTest::mouseClick(button, Qt::LeftButton);
            QDialog* dialog = nullptr;
            runWhileServed(
                [&] {
                    for (QWidget* top : QApplication::topLevelWidgets())
                        if (auto* shown = qobject_cast<QDialog*>(top); shown != nullptr && shown->isVisible())
                            dialog = shown;
                    return dialog != nullptr;
                },
                100);
            if (dialog == nullptr) {
                ADD_FAILURE() << entry.button << " opened no dialog";
                continue;
            }
            for (int turn = 0; turn < 3; ++turn) spinPending();
            const QImage image = dialog->grab().toImage();
            const QString where =
                QStringLiteral("legibility_dialog_%1_%2")
                    .arg(QString::fromLatin1(entry.button), dark ? QStringLiteral("dark") : QStringLiteral("light"));
            EXPECT_TRUE(image.save(screenshotPath(where)));
            for (const LegibilityFinding& finding : legibilityFindings(*dialog, image))
                report << "\n  " << entry.button << " | " << finding << "  [" << where.toStdString() << "]";
            dialog->reject();
            spinPending();
        }
    }
    const std::string findings = report.str();
    EXPECT_TRUE(findings.empty()) << findings;
}

INSTANTIATE_TEST_SUITE_P(Logins, LegibilityCheckTest,
                         ::testing::Values(Login{"kassir", "velo-kassa"}, Login{"admin", "velo-admin"},
                                           Login{"super", "velo-super"}, Login{"partner", "velo-partner"}),
                         [](const ::testing::TestParamInfo<Login>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nurv::testing
