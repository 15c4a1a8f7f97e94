// Every section of every login, in the light and dark themes, at 1280×800
// and 1600×1000: the window is rendered once for each and every shown text
// widget checked in its pixels (support/legibility_check.h). A failure names
// the section, the widget, what was measured, and where it was seen.

#include "navigation/sections/workspace_sections.h"
#include "navigation/settings/catalogs_workspace.h"
#include "settings/screens/control_centre/control_centre_screen.h"

#include "every_section_fixture.h"
#include "support/legibility_check.h"
#include "ui/kit/data_list_view.h"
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
    // `arrange` runs after each resize (to bring a part of the view into sight).
    void checkBothSizes(const QString& shownView, bool dark, const std::function<void()>& arrange = {}) {
        for (const WindowSize size : kSizes) {
            host->resize(size.width, size.height);
            if (arrange) {
                for (int turn = 0; turn < 3; ++turn) spinPending();
                arrange();
            }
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

class LegibilityDialogsTest : public EverySectionStandinTest {
protected:
    // The shown dialogs, the main window's own aside.
    static QSet<QDialog*> shownDialogs() {
        QSet<QDialog*> shown;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible())
                shown.insert(dialog);
        return shown;
    }
    // A dialog shown now that was not among `before`; null for none.
    static QDialog* newDialog(const QSet<QDialog*>& before) {
        for (QDialog* shown : shownDialogs())
            if (!before.contains(shown)) return shown;
        return nullptr;
    }
    // Renders the dialog, writes it as the screenshot `where`, adds its
    // findings to the report under `label` and closes it.
    // (A file picker is the platform's own dialog: it is closed unchecked.)
    void checkDialog(QDialog* dialog, const QString& label, const QString& where) {
        if (qobject_cast<QFileDialog*>(dialog) != nullptr) {
            dialog->reject();
            spinPending();
            return;
        }
        for (int turn = 0; turn < 3; ++turn) spinPending();
        const QImage image = dialog->grab().toImage();
        EXPECT_TRUE(image.save(screenshotPath(where)));
        for (const LegibilityFinding& finding : legibilityFindings(*dialog, image))
            report << "\n  " << label.toStdString() << " | " << finding << "  [" << where.toStdString() << "]";
        dialog->reject();
        spinPending();
    }

    std::ostringstream report;
};

TEST_F(LegibilityDialogsTest, TheDialogsOfTheSectionsToolbarsReadInBothThemes) {
    host->resize(kSizes[0].width, kSizes[0].height);
    ASSERT_NO_FATAL_FAILURE(signInBy(QStringLiteral("super"), QStringLiteral("velo-super")));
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
            const QSet<QDialog*> before = shownDialogs();
            QTest::mouseClick(button, Qt::LeftButton);
            QDialog* dialog = nullptr;
            runWhileServed([&] { return (dialog = newDialog(before)) != nullptr; }, 100);
            if (dialog == nullptr) {
                ADD_FAILURE() << entry.button << " opened no dialog";
                continue;
            }
            checkDialog(
                dialog, QString::fromLatin1(entry.button),
                QStringLiteral("legibility_dialog_%1_%2")
                    .arg(QString::fromLatin1(entry.button), dark ? QStringLiteral("dark") : QStringLiteral("light")));
        }
    }
    const std::string findings = report.str();
    EXPECT_TRUE(findings.empty()) << findings;
}

// The dialogs behind the partner's own action buttons in his cabinet (the
// withdrawal request among them), each opened and checked in either theme.
TEST_F(LegibilityDialogsTest, TheDialogsOfThePartnersCabinetReadInBothThemes) {
    host->resize(kSizes[0].width, kSizes[0].height);
    ASSERT_NO_FATAL_FAILURE(signInBy(QStringLiteral("partner"), QStringLiteral("velo-partner")));
    int checked = 0;
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        // The cabinet is built anew in the theme on the turns after.
        for (int turn = 0; turn < 3; ++turn) spinPending();
        static_cast<void>(runWhileServed([] { return AppHttpClient::requestsInFlightInProcess() == 0; }, 50));
        // (The settlements journal opens in the cabinet itself, checked with it.)
        for (const char* name :
             {"partner-action-requisites", "partner-action-withdrawals", "partner-action-agreements"}) {
            SCOPED_TRACE(name);
            QAbstractButton* button = nullptr;
            if (!runWhileServed([&] { return (button = shownWidget<QAbstractButton>(QString::fromLatin1(name))); }, 50))
                continue;
            const QSet<QDialog*> before = shownDialogs();
            QTest::mouseClick(button, Qt::LeftButton);
            QDialog* dialog = nullptr;
            if (!runWhileServed([&] { return (dialog = newDialog(before)) != nullptr; }, 100)) {
                ADD_FAILURE() << name << " opened no dialog";
                continue;
            }
            static_cast<void>(runWhileServed([] { return AppHttpClient::requestsInFlightInProcess() == 0; }, 50));
            ++checked;
            checkDialog(dialog, QString::fromLatin1(name),
                        QStringLiteral("legibility_partner_dialog_%1_%2")
                            .arg(QString::fromLatin1(name), dark ? QStringLiteral("dark") : QStringLiteral("light")));
        }
    }
    EXPECT_GT(checked, 0);
    const std::string findings = report.str();
    EXPECT_TRUE(findings.empty()) << findings;
}

// The dialogs behind the row menus of the sections' lists: in every section
// of the super-administrator, each entry of the first row's menu of each
// shown list is chosen, and the dialog it opens (whether shown modally or
// not) checked in either theme. An entry that opens no dialog is passed.
TEST_F(LegibilityDialogsTest, TheDialogsOfTheListsRowMenusReadInBothThemes) {
    host->resize(kSizes[0].width, kSizes[0].height);
    ASSERT_NO_FATAL_FAILURE(signInBy(QStringLiteral("super"), QStringLiteral("velo-super")));
    const LoginRecord& login = *view->state().loginRecord();
    const BackendKind backend = view->state().backend;
    const std::vector<AppSection> sections =
        sectionsUserMaySee([&login, backend](AppSection s) { return canShowSection(&login, s, backend); });
    int checked = 0;
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        for (const AppSection section : sections) {
            if (!openAndSettle(section)) continue;
            const auto shownLists = [this] {
                std::vector<DataListView*> lists;
                for (DataListView* list : host->findChildren<DataListView*>())
                    if (list->isVisible() && list->listModel()->rowCount() > 0) lists.push_back(list);
                return lists;
            };
            // The entries of the first row of each list, at any depth (a
            // list's rows are built on the turns after it shows).
            std::vector<std::pair<std::size_t, QString>> entries;
            static_cast<void>(runWhileServed([&] { return !shownLists().empty(); }, 20));
            const std::vector<DataListView*> lists = shownLists();
            for (std::size_t index = 0; index < lists.size(); ++index) {
                const std::function<void(const std::vector<RowContextAction>&)> collect =
                    [&](const std::vector<RowContextAction>& actions) {
                        for (const RowContextAction& action : actions) {
                            if (!action.enabled) continue;
                            if (action.nested.empty()) entries.emplace_back(index, action.id);
                            collect(action.nested);
                        }
                    };
                collect(lists[index]->listModel()->rowAt(0)->contextActions);
            }
            for (const auto& [index, id] : entries) {
                const QString label = QString::fromStdString(appSectionKey(section)) + QStringLiteral("-") + id;
                SCOPED_TRACE(label.toStdString());
                if (!openAndSettle(section)) continue;
                const std::vector<DataListView*> now = shownLists();
                if (index >= now.size()) continue;
                const DataListRow* row = now[index]->listModel()->rowAt(0);
                if (row == nullptr || !row->onContextAction) continue;
                // The row may be built anew by what the entry does.
                const std::function<void(const QString&)> choose = row->onContextAction;
                const QSet<QDialog*> before = shownDialogs();
                QSet<QWidget*> windowsBefore;
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (top->isVisible()) windowsBefore.insert(top);
                const QString where = QStringLiteral("legibility_row_dialog_%1_%2")
                                          .arg(QString(label).replace(u'_', u'-'),
                                               dark ? QStringLiteral("dark") : QStringLiteral("light"));
                // A dialog shown modally is checked from within its own loop.
                bool seen = false;
                QTimer watch;
                watch.setInterval(0);
                QObject::connect(&watch, &QTimer::timeout, [&] {
                    QDialog* dialog = newDialog(before);
                    if (dialog == nullptr || !dialog->isModal() || seen) return;
                    seen = true;
                    watch.stop();
                    checkDialog(dialog, label, where);
                });
                watch.start();
                choose(id);
                QDialog* dialog = nullptr;
                runWhileServed([&] { return seen || (dialog = newDialog(before)) != nullptr; }, 100);
                watch.stop();
                if (!seen && dialog != nullptr) {
                    seen = true;
                    checkDialog(dialog, label, where);
                }
                checked += seen ? 1 : 0;
                for (QDialog* left : shownDialogs())
                    if (!before.contains(left)) left->reject();
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (top->isVisible() && !windowsBefore.contains(top) && qobject_cast<QDialog*>(top) == nullptr)
                        top->close();
                spinPending();
            }
        }
    }
    EXPECT_GT(checked, 0);
    const std::string findings = report.str();
    EXPECT_TRUE(findings.empty()) << checked << " dialogs checked:" << findings;
}

INSTANTIATE_TEST_SUITE_P(Logins, LegibilityCheckTest,
                         ::testing::Values(Login{"kassir", "velo-kassa"}, Login{"admin", "velo-admin"},
                                           Login{"super", "velo-super"}, Login{"partner", "velo-partner"}),
                         [](const ::testing::TestParamInfo<Login>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nurv::testing
