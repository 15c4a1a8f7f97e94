// Every section of every login, in the light and dark themes, at 1280×800
// and 1600×1000: the window is rendered once for each and every shown text
// widget checked in its pixels (support/legibility_check.h). A failure names
// the section, the widget, what was measured, and where it was seen.

#include "navigation/sections/workspace_sections.h"
#include "navigation/settings/catalogs_workspace.h"
#include "settings/screens/control_centre/control_centre_screen.h"

#include "dialog_walk_fixture.h"
#include "support/legibility_check.h"
#include "ui/kit/data_list_view.h"
#include "ui/theme/app_colors.h"
#include "ui/ui_screenshots.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QSet>
#include <QTimer>

#include <map>
#include <sstream>

namespace nurv::testing {
namespace {

// The walk of one login's views; `login` names the screenshots.
class LegibilityWalkTest : public EverySectionStandinTest {
protected:
    explicit LegibilityWalkTest(Login walked) : login(walked) {}

    // The shown view at both sizes, named by the login, the view and the theme.
    // `arrange` runs after each resize (to bring a part of the view into sight).
    void checkBothSizes(const QString& shownView, bool dark, const std::function<void()>& arrange = {}) {
        for (const WindowSize size : kLegibilitySizes) {
            host->resize(size.width, size.height);
            if (arrange) {
                for (int turn = 0; turn < 3; ++turn) spinPending();
                arrange();
            }
            checkShown(QStringLiteral("%1_%2_%3_%4x%5")
                           .arg(QString::fromLatin1(login.name), shownView,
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
            const QString pageName = QStringLiteral("centre-") + QString::fromLatin1(key.data(), key.size());
            checkBothSizes(pageName, dark);
            checkCatalogueEntries(centre, pageName, dark);
        }
        centre->switchControlCentreSection(ControlCentreSection::overview);
    }
    // A page of entries (the catalogues, the register and shift settings):
    // each entry but the first, shown with the page, as it was chosen.
    void checkCatalogueEntries(QWidget* centre, const QString& pageName, bool dark) {
        CatalogsWorkspace* entries = nullptr;
        for (CatalogsWorkspace* shown : centre->findChildren<CatalogsWorkspace*>())
            if (shown->isVisible()) entries = shown;
        if (entries == nullptr || entries->items().size() < 2) return;
        const std::string first = entries->chosenKey();
        std::vector<std::string> keys;
        for (const SettingsSectionItem& item : entries->items())
            if (item.key != first) keys.push_back(item.key);
        for (const std::string& key : keys) {
            entries->choose(key);
            // The entry's page asks for its rows once shown, and lays them
            // out on the turns after they come.
            for (int turn = 0; turn < 3; ++turn) spinPending();
            static_cast<void>(runWhileServed([] { return AppHttpClient::requestsInFlightInProcess() == 0; }, 50));
            for (int turn = 0; turn < 3; ++turn) spinPending();
            const QString entryName = pageName + QStringLiteral("-") + QString::fromStdString(key).replace(u'_', u'-');
            checkBothSizes(entryName, dark);
            // The register connected shows its card's every button.
            if (key == "kassa_connections" && connectRegister(entries))
                checkBothSizes(entryName + QStringLiteral("-connected"), dark, [this] {
                    if (QWidget* card = shownWidget<QWidget>(QStringLiteral("kassa-connection-atol_online")))
                        for (QWidget* up = card->parentWidget(); up != nullptr; up = up->parentWidget())
                            if (auto* area = qobject_cast<QScrollArea*>(up)) {
                                area->ensureWidgetVisible(card, 0, 0);
                                break;
                            }
                });
        }
        entries->choose(first);
    }
    // Connects the stand-in's register through its card's form (once); true
    // when its card shows it connected.
    bool connectRegister(QWidget* page) {
        const QString removal = QStringLiteral("kassa-connection-atol_online-remove");
        if (page->findChild<QWidget*>(removal) != nullptr) return true;
        QWidget* keys = nullptr;
        if (!runWhileServed(
                [&] { return (keys = shownWidget<QWidget>(QStringLiteral("kassa-connection-atol_online-keys"))); },
                100))
            return false;
        QTest::mouseClick(keys, Qt::LeftButton);
        QWidget* save = nullptr;
        if (!runWhileServed([&] { return (save = shownWidget<QWidget>(QStringLiteral("kassa-connection-save"))); },
                            100))
            return false;
        for (const char* field : {"kassa-key-login", "kassa-key-password", "kassa-key-group_code"})
            if (auto* input = shownWidget<QLineEdit>(QString::fromLatin1(field)))
                QTest::keyClicks(input, QStringLiteral("demo1"));
        QTest::mouseClick(save, Qt::LeftButton);
        // The check after saving may leave its result in a notice dialog.
        const bool connected = runWhileServed(
            [&] {
                if (auto* done = shownWidget<QDialog>(QStringLiteral("kassa-connect-dialog")); done == nullptr)
                    return page->findChild<QWidget*>(removal) != nullptr && shownWidget<QWidget>(removal) != nullptr;
                return false;
            },
            300);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) dialog->reject();
        spinPending();
        return connected;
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
    const Login login;

    void checkShown(const QString& where) {
        // A list that grows with its page settles on the turn after the page.
        for (int turn = 0; turn < 4; ++turn) spinPending();
        const QImage image = renderedAsShown(*host);
        EXPECT_TRUE(saveScreenshot(image, QStringLiteral("legibility_") + where));
        std::vector<LegibilityFinding> found = legibilityFindings(*host, image);
        for (QWidget* bar : host->findChildren<QWidget*>(QStringLiteral("nurv3-top-bar")))
            if (bar->isVisible())
                for (LegibilityFinding& finding : squeezedControls(*bar)) found.push_back(std::move(finding));
        for (const LegibilityFinding& finding : found) {
            std::ostringstream text;
            text << where.section(u'_', 1, 1).toStdString() << " | " << finding;
            findings[text.str()].push_back(where.toStdString());
        }
    }
};

// Every login's sections, a case a login.
class LegibilityCheckTest : public LegibilityWalkTest, public ::testing::WithParamInterface<Login> {
protected:
    LegibilityCheckTest() : LegibilityWalkTest(GetParam()) {}
};

TEST_P(LegibilityCheckTest, EverySectionReadsInBothThemesAtBothSizes) {
    host->resize(kLegibilitySizes[0].width, kLegibilitySizes[0].height);
    ASSERT_NO_FATAL_FAILURE(signInBy(QString::fromLatin1(login.name), QString::fromLatin1(login.password)));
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

// The top bar as the sign-in leaves it, before any section is opened or the
// theme switched (a switch lays the account button out anew): each of its
// controls as wide as its parts, the account button's initials and shift
// state among them, at both sizes. A case a login that keeps a shift.
class LegibilityTopBarTest : public LegibilityWalkTest, public ::testing::WithParamInterface<Login> {
protected:
    LegibilityTopBarTest() : LegibilityWalkTest(GetParam()) {}
};

TEST_P(LegibilityTopBarTest, TheTopBarIsWholeAfterTheSignInAtBothSizes) {
    host->resize(kLegibilitySizes[0].width, kLegibilitySizes[0].height);
    ASSERT_NO_FATAL_FAILURE(signInBy(QString::fromLatin1(login.name), QString::fromLatin1(login.password)));
    ASSERT_NE(host->findChild<QWidget*>(QStringLiteral("nurv3-account")), nullptr);
    checkBothSizes(QStringLiteral("top-bar"), currentAppColors().isDark);
    EXPECT_TRUE(findings.empty()) << findings.size() << " findings:" << reportOfFindings();
}

INSTANTIATE_TEST_SUITE_P(Logins, LegibilityTopBarTest,
                         ::testing::Values(Login{"kassir", "velo-kassa"}, Login{"admin", "velo-admin"}),
                         [](const ::testing::TestParamInfo<Login>& info) { return std::string(info.param.name); });

// The control centre's pages of the super-administrator, each as it stands
// after its cross-fade. (Only he sees it: a case of his alone, so that no
// other login's case starts the stand-in for nothing.)
class LegibilityControlCentreTest : public LegibilityWalkTest {
protected:
    LegibilityControlCentreTest() : LegibilityWalkTest(Login{"super", "velo-super"}) {}
};

TEST_F(LegibilityControlCentreTest, EveryControlCentrePageReadsInBothThemesAtBothSizes) {
    host->resize(kLegibilitySizes[0].width, kLegibilitySizes[0].height);
    ASSERT_NO_FATAL_FAILURE(signInBy(QString::fromLatin1(login.name), QString::fromLatin1(login.password)));
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        ASSERT_TRUE(openAndSettle(AppSection::superAdminCenter));
        ASSERT_NO_FATAL_FAILURE(checkControlCentrePages(dark));
    }
    EXPECT_TRUE(findings.empty()) << findings.size() << " findings:" << reportOfFindings();
}

// The login window, before anyone signs in (the same for every login; the
// screenshots carry the cashier's name, who is shown it first).
class LegibilityLoginWindowTest : public LegibilityWalkTest {
protected:
    LegibilityLoginWindowTest() : LegibilityWalkTest(Login{"kassir", "velo-kassa"}) {}
};

TEST_F(LegibilityLoginWindowTest, TheLoginWindowReadsInBothThemesAtBothSizes) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        checkBothSizes(QStringLiteral("login"), dark);
    }
    EXPECT_TRUE(findings.empty()) << findings.size() << " findings:" << reportOfFindings();
}

INSTANTIATE_TEST_SUITE_P(Logins, LegibilityCheckTest,
                         ::testing::Values(Login{"kassir", "velo-kassa"}, Login{"admin", "velo-admin"},
                                           Login{"super", "velo-super"}, Login{"partner", "velo-partner"}),
                         [](const ::testing::TestParamInfo<Login>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nurv::testing
