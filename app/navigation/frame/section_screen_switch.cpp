/*
 * Builds the widget for the selected section and lets a finished screen be refreshed in place.
 * Builders come from the frame's registry, and a section without one gets a placeholder, or an
 * empty box for partners. Cash and payroll wrap the registered screen in extra widgets.
 * Separately, a refresh callback can be attached to a screen as a named child object, which is
 * found again by that name when the data changes.
 */
#include "navigation/frame/section_screen_switch.h"

#include "navigation/frame/cash_primary_actions_bar.h"
#include "navigation/frame/payroll_notice_view.h"
#include "navigation/frame/workspace_page.h"
#include "navigation/sections/workspace_sections.h"
#include "ui/kit/empty_state_placeholder.h"

#include <QIcon>
#include <QVBoxLayout>
#include <QWidget>

namespace nurv {

namespace {

// Null covers four cases alike: no registry, no entry, an entry holding an empty function, and a
// builder that itself returns null. Callers must handle null.
QWidget* registeredScreen(const WindowsSectionFrame& frame, AppSection section) {
    if (frame.screens) {
        const auto found = frame.screens->find(section);
        if (found != frame.screens->end() && found->second) return found->second(frame);
    }
    return nullptr;
}

QWidget* cashSection(const WindowsSectionFrame& frame) {
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("cash_section"));
    auto* layout = new QVBoxLayout(column);
    // The page margin keeps the section's texts off the sidebar and the edge.
    layout->setContentsMargins(20, 12, 20, 12);
    layout->setSpacing(12);
    // Stretch 0 keeps the bar at its own height, and stretch 1 below gives the screen the
    // remaining space.
    layout->addWidget(new CashPrimaryActionsBar(frame.cash, frame.busy), 0);
    QWidget* screen = registeredScreen(frame, AppSection::cash);
    layout->addWidget(screen != nullptr ? screen : sectionPlaceholder(AppSection::cash), 1);
    return column;
}

QWidget* payrollSection(const WindowsSectionFrame& frame) {
    // A notice card takes the place of the whole section, so the registered builder is not run
    // while there is one.
    if (const std::optional<PayrollNoticeCard> card = payrollNoticeCard(frame.payroll))
        return new PayrollNoticeView(*card, frame.reloadLocalWorkspaceData);
    QWidget* screen = registeredScreen(frame, AppSection::payroll);
    // The overlays are applied to the placeholder as well, so they do not depend on a registered
    // payroll screen.
    return withPayrollOverlays(screen != nullptr ? screen : sectionPlaceholder(AppSection::payroll),
                               payrollScreenOverlays(frame.payroll));
}

}  // namespace

namespace {

constexpr const char* kScreenRefreshName = "section_screen_refresh";

// Holds a screen's refresh as its child, so it goes with the screen.
class SectionScreenRefresh : public QObject {
public:
    SectionScreenRefresh(std::function<void()> refresh, QObject* screen)
        : QObject(screen), refresh_(std::move(refresh)) {
        setObjectName(QString::fromLatin1(kScreenRefreshName));
    }
    void run() const {
        // An empty callback is skipped here, yet refreshSectionScreen still returns true because
        // the object exists.
        if (refresh_) refresh_();
    }

private:
    std::function<void()> refresh_;
};

}  // namespace

void setSectionScreenRefresh(QWidget* screen, std::function<void()> refresh) {
    if (screen == nullptr) return;
    // The previous refresh goes first, so a screen has at most one child of this name and
    // findChild cannot return an outdated one. Deleting null is harmless on the first call.
    delete screen->findChild<QObject*>(QString::fromLatin1(kScreenRefreshName), Qt::FindDirectChildrenOnly);
    new SectionScreenRefresh(std::move(refresh), screen);
}

bool refreshSectionScreen(QWidget* screen) {
    if (screen == nullptr) return false;
    // The search covers direct children only, so a refresh attached to a nested screen is not
    // mistaken for this one's. The cast then rejects an unrelated object with the same name.
    const auto* refresh = dynamic_cast<const SectionScreenRefresh*>(
        screen->findChild<QObject*>(QString::fromLatin1(kScreenRefreshName), Qt::FindDirectChildrenOnly));
    if (refresh == nullptr) return false;
    refresh->run();
    return true;
}

QWidget* sectionPlaceholder(AppSection section) {
    const std::string key = appSectionKey(section);
    // The section key itself serves as the title when the catalog has none for it.
    const QString title =
        QString::fromStdString(std::string(catalogSectionTitle(NurvLayoutTarget::windows, key).value_or(key)));
    auto* placeholder =
        new EmptyStatePlaceholder(QIcon(), title, QStringLiteral("Раздел появится в следующих версиях программы."));
    placeholder->setObjectName(QStringLiteral("section_placeholder_") + QString::fromStdString(key));
    return placeholder;
}

QWidget* buildSectionScreen(const WindowsSectionFrame& frame) {
    switch (frame.selectedSection) {
        case AppSection::cash:
            return cashSection(frame);
        case AppSection::payroll:
            return payrollSection(frame);
        case AppSection::partners: {
            // The manager-mode partner workspace when it exists, else an empty box.
            QWidget* screen = registeredScreen(frame, AppSection::partners);
            if (screen == nullptr) {
                screen = new QWidget;
                // A fixed size of 0 by 0 gives the caller a real widget to place that takes up no
                // room of its own.
                screen->setFixedSize(0, 0);
            }
            // The name is set on both the registered screen and the empty box, replacing any name
            // the builder gave, so a lookup by this key works either way.
            screen->setObjectName(QString::fromLatin1(kPartnersWorkspaceKey));
            return screen;
        }
        default: {
            QWidget* screen = registeredScreen(frame, frame.selectedSection);
            return screen != nullptr ? screen : sectionPlaceholder(frame.selectedSection);
        }
    }
}

}  // namespace nurv
