// The dialogs behind the sections' toolbars: for every login, in every
// section it may see, each enabled button of each shown toolbar (and each
// entry of a toolbar's «Ещё» menu) is pressed by its objectName, at
// 1280×800 and 1600×1000, in the light and dark themes, and the dialog it
// opens checked in its pixels. A button that opens no dialog is passed.

#include "navigation/frame/cash_primary_actions_bar.h"
#include "navigation/next_frame/main_window_frame.h"
#include "ui/fields/select_menu_panel.h"
#include "ui/kit/section_toolbar.h"
#include "ui/window/top_bar_menus.h"

#include "dialog_walk_fixture.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>

#include <set>
#include <tuple>

namespace nurv::testing {
namespace {

// A press of a toolbar: the button by its objectName, or the entry of its
// «Ещё» menu at `entry`.
struct ToolbarPress {
    QString button;
    int entry = -1;
    QString label() const { return entry < 0 ? button : button + QStringLiteral("-") + QString::number(entry); }
    bool operator<(const ToolbarPress& other) const {
        return std::tie(button, entry) < std::tie(other.button, other.entry);
    }
};

class LegibilityToolbarsTest : public LegibilityDialogsTest,
                               public ::testing::WithParamInterface<std::tuple<Login, bool, int>> {
protected:
    // The shown toolbars of the workspace: the kit's, the cash section's
    // actions bar, the bars its sections name as toolbars and a section
    // header's row of actions.
    std::vector<QWidget*> shownToolbars() const {
        std::vector<QWidget*> bars;
        QWidget* frame = view->workspaceFrame();
        if (frame == nullptr) return bars;
        for (QWidget* widget : frame->findChildren<QWidget*>()) {
            if (!widget->isVisible()) continue;
            if (qobject_cast<SectionToolbar*>(widget) != nullptr || qobject_cast<CashPrimaryActionsBar*>(widget) ||
                widget->objectName().endsWith(QStringLiteral("toolbar"), Qt::CaseInsensitive) ||
                widget->objectName().endsWith(QStringLiteral("header_actions")))
                bars.push_back(widget);
        }
        return bars;
    }
    // The shown, enabled push or tool button of a toolbar by its name
    // (a checkable one is a filter, a field's own button is the field's).
    QWidget* toolbarButton(const QString& name) const {
        for (QWidget* bar : shownToolbars())
            for (QWidget* widget : bar->findChildren<QWidget*>(name))
                if (widget->isVisible() && widget->isEnabled()) return widget;
        return nullptr;
    }
    // The names of those buttons, and of the toolbars' «Ещё» menus.
    std::set<QString> toolbarButtonNames() const {
        std::set<QString> names;
        for (QWidget* bar : shownToolbars())
            for (QWidget* widget : bar->findChildren<QWidget*>()) {
                if (!widget->isVisible() || !widget->isEnabled() || widget->objectName().isEmpty() ||
                    widget->objectName().startsWith(QStringLiteral("qt_")))
                    continue;
                if (qobject_cast<QAbstractSpinBox*>(widget->parentWidget()) != nullptr ||
                    qobject_cast<QComboBox*>(widget->parentWidget()) != nullptr ||
                    qobject_cast<QLineEdit*>(widget->parentWidget()) != nullptr)
                    continue;
                const auto* button = qobject_cast<QAbstractButton*>(widget);
                if ((button != nullptr && !button->isCheckable()) || qobject_cast<MoreMenuButton*>(widget) != nullptr)
                    names.insert(widget->objectName());
            }
        return names;
    }
    static SelectMenuPanel* openMenu() {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* panel = qobject_cast<SelectMenuPanel*>(widget); panel != nullptr && !panel->closing())
                return panel;
        return nullptr;
    }
    // The enabled entries of the «Ещё» menu, opened and closed again.
    std::vector<int> menuEntries(MoreMenuButton* more) {
        std::vector<int> entries;
        more->toggleMenu();
        SelectMenuPanel* panel = nullptr;
        if (!runWhileServed([&] { return (panel = openMenu()) != nullptr; }, 20)) return entries;
        for (int index = 0;; ++index) {
            auto* item = panel->findChild<QAbstractButton*>(QStringLiteral("select-menu-item-%1").arg(index));
            if (item == nullptr) break;
            if (item->isEnabled()) entries.push_back(index);
        }
        more->toggleMenu();
        spinPending();
        return entries;
    }
    // The presses of the shown section's toolbars.
    std::vector<ToolbarPress> pressesOfSection() {
        std::vector<ToolbarPress> presses;
        for (const QString& name : toolbarButtonNames()) {
            auto* more = qobject_cast<MoreMenuButton*>(toolbarButton(name));
            if (more == nullptr) {
                presses.push_back({name});
                continue;
            }
            for (const int entry : menuEntries(more)) presses.push_back({name, entry});
        }
        return presses;
    }
    // Presses the button, or opens its menu and chooses the entry.
    void press(const ToolbarPress& what) {
        QWidget* widget = toolbarButton(what.button);
        if (widget == nullptr) return;
        auto* more = qobject_cast<MoreMenuButton*>(widget);
        if (more == nullptr) {
            QTest::mouseClick(widget, Qt::LeftButton);
            return;
        }
        more->toggleMenu();
        SelectMenuPanel* panel = nullptr;
        if (!runWhileServed([&] { return (panel = openMenu()) != nullptr; }, 20)) return;
        if (auto* item = panel->findChild<QAbstractButton*>(QStringLiteral("select-menu-item-%1").arg(what.entry)))
            QTest::mouseClick(item, Qt::LeftButton);
    }
};

// One login in one theme at one size a case (a role's walk at both sizes
// in one case ran near its shard's time-out on a loaded machine).
TEST_P(LegibilityToolbarsTest, TheDialogsOfTheSectionsToolbarsRead) {
    const Login login = std::get<0>(GetParam());
    const bool dark = std::get<1>(GetParam());
    const WindowSize size = kLegibilitySizes[std::get<2>(GetParam())];
    host->resize(size.width, size.height);
    ASSERT_NO_FATAL_FAILURE(signInBy(QString::fromLatin1(login.name), QString::fromLatin1(login.password)));
    const std::vector<AppSection> sections = sectionsOfLogin();
    ASSERT_FALSE(sections.empty());
    setAppDarkMode(dark);
    std::set<QString> opened;
    int checked = 0;
    for (const AppSection section : sections) {
        const QString key = QString::fromStdString(appSectionKey(section));
        const auto bars = [this] { return shownToolbars(); };
        if (!openSectionScreen(section, bars)) continue;
        for (const ToolbarPress& what : pressesOfSection()) {
            const QString label = key + QStringLiteral("-") + what.label();
            SCOPED_TRACE(label.toStdString());
            if (!openSectionScreen(section, bars) ||
                !runWhileServed([&] { return toolbarButton(what.button) != nullptr; }, 50))
                continue;
            const QString where =
                QStringLiteral("legibility_toolbar_%1_%2_%3_%4x%5")
                    .arg(QString::fromLatin1(login.name), QString(label).replace(u'_', u'-'), themeName(dark))
                    .arg(size.width)
                    .arg(size.height);
            // (A dialog that waits on the server comes once it answered:
            // the test's clock stands while a request is out.)
            if (!checkDialogOf([&] { press(what); }, label, where, 30)) continue;
            opened.insert(what.button);
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
    // The dialogs of the shop's and the parts' toolbars are among those checked.
    if (std::string(login.name) == "super") {
        for (const char* known :
             {"parts_history", "parts_new", "shop-sell-bike", "shop-sell-goods", "shop-add-bike", "shop-receive-bikes"})
            EXPECT_TRUE(opened.count(QString::fromLatin1(known)) > 0) << known << " opened no dialog";
    }
    expectNoFindings(checked);
}

INSTANTIATE_TEST_SUITE_P(LoginsAndThemes, LegibilityToolbarsTest,
                         ::testing::Combine(::testing::Values(Login{"kassir", "velo-kassa"},
                                                              Login{"admin", "velo-admin"},
                                                              Login{"super", "velo-super"}),
                                            ::testing::Bool(), ::testing::Values(0, 1)),
                         [](const ::testing::TestParamInfo<std::tuple<Login, bool, int>>& info) {
                             const WindowSize size = kLegibilitySizes[std::get<2>(info.param)];
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    themeName(std::get<1>(info.param)).toStdString() + "_" +
                                    std::to_string(size.width) + "x" + std::to_string(size.height);
                         });

}  // namespace
}  // namespace nurv::testing
