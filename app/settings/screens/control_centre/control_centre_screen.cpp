/*
 * Shows the control centre as a header, a strip of chips and a stack of pages built when first
 * selected. A chip press or an overview action goes through one switch function, which asks the
 * leave guards before the page changes or hands over to a workspace section. The selection, the
 * device list and the loading flags live in the shared memory, not in the widget, so a load may
 * finish after its screen is gone. New inputs rebuild the overview and refresh the other built
 * pages in place. Code that continues after an await or from a callback checks a guarded pointer
 * first.
 */
#include "settings/screens/control_centre/control_centre_screen.h"

#include "navigation/frame/section_screen_switch.h"
#include "settings/screens/control_centre/control_centre_overview_page.h"
#include "settings/screens/control_centre/control_centre_pieces.h"
#include "ui/kit/snapshot_cross_fade.h"
#include "ui/theme/app_colors.h"

#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace nurv {
namespace {

// Marks the frames made here, so that they can be told from a page that is a scroll area itself.
constexpr const char* kPageFrameName = "superadmin-center-page-frame";

// A page that does not scroll by itself is shown in a frame that scrolls
// where the window is lower or narrower than the page needs, so that a
// short window never squeezes its rows into each other.
QWidget* framedPage(QWidget* body) {
    // A second scroll area around a scrolling page would give it two sets of scroll bars.
    if (qobject_cast<QAbstractScrollArea*>(body) != nullptr) return body;
    auto* frame = new QScrollArea;
    frame->setObjectName(QString::fromLatin1(kPageFrameName));
    frame->setFrameShape(QFrame::NoFrame);
    frame->setWidgetResizable(true);
    frame->setWidget(body);
    // The page lies on the screen's own background in both colour sets.
    frame->viewport()->setAutoFillBackground(false);
    // Must come after setWidget, which turns the widget's own background filling on.
    body->setAutoFillBackground(false);
    return frame;
}

// The page a frame of the stack shows.
QWidget* pageOf(QWidget* shown) {
    // Only a frame with the marker name is unwrapped. Callers that look for an interface of the
    // page need the page itself, not its frame.
    if (auto* frame = qobject_cast<QScrollArea*>(shown);
        frame != nullptr && frame->objectName() == QLatin1String(kPageFrameName))
        return frame->widget();
    return shown;
}

}  // namespace

QCoro::Task<void> runControlCentreSwitch(QPointer<ControlCentreScreen> self, ControlCentreSection section) {
    // Copied before the await, because new inputs may replace the original, or the screen may go,
    // while the user is being asked.
    std::function<QCoro::Task<bool>()> confirm = self->inputs_.confirmLeaveGuards;
    bool agreed = true;
    if (confirm) agreed = co_await confirm();
    // The question may have stayed open for long, so the screen is checked again. A refusal leaves
    // both page and chip as they were.
    if (!agreed || self.isNull()) co_return;
    self->select(section);
}

QCoro::Task<void> runSupportDevicesLoad(QPointer<ControlCentreScreen> self) {
    // Shares ownership of the memory, so the result and the cleared flag are kept even if the
    // screen is deleted during the load; the next screen then shows them.
    std::shared_ptr<ControlCentreMemory> memory = self->memory_;
    auto load = self->inputs_.loadDevices;
    std::optional<std::vector<SupportDevice>> devices;
    try {
        devices = co_await load();
    } catch (const std::exception&) {
        devices.reset();  // the previous list stays
    }
    // Cleared after a failure as well, otherwise loadSupportDevices would refuse every later
    // attempt.
    memory->devicesLoading = false;
    if (devices) memory->devices = std::move(*devices);
    if (self.isNull()) co_return;
    self->rebuildOverview();
    self->handDevicesToPage();
}

// The order matters: memory and clock get their defaults first, the selection is settled before
// the chips are made, and the stack exists before a page is shown.
ControlCentreScreen::ControlCentreScreen(ControlCentreScreenInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), memory_(inputs_.memory) {
    setObjectName(QStringLiteral("superadmin-control-centre"));
    if (!memory_) memory_ = std::make_shared<ControlCentreMemory>();
    if (inputs_.clock == nullptr) inputs_.clock = &Clock::system();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(12);
    column->addWidget(new ControlCentreHeader([self = QPointer(this)] {
        if (!self.isNull()) self->refreshControlCentre();
    }));
    const std::set<ControlCentreSection> offered = offeredSections();
    // Until the user has chosen a page the centre starts on the overview. The rule below replaces
    // a start page that is not offered now.
    const ControlCentreSection start = memory_->selectionMade ? memory_->selected : ControlCentreSection::overview;
    memory_->selected = fallbackControlCentreSection(start, offered, inputs_.layoutEntries);
    navigation_ = makeNavigation();
    column->addWidget(navigation_);
    stack_ = new QStackedWidget;
    column->addWidget(stack_, 1);
    // The start's load of the point computers: the first overview already
    // says that they are being checked.
    const bool startLoad = inputs_.loadDevices && !memory_->devicesAsked && !memory_->devicesLoading;
    // The asked flag stays in the memory, so a screen rebuilt for the same login does not repeat
    // this load.
    if (startLoad) {
        memory_->devicesAsked = true;
        memory_->devicesLoading = true;
    }
    showSelected();
    // Started last, because a load that ends without waiting goes straight on to rebuild the
    // overview, which must already be in the stack.
    if (startLoad) static_cast<void>(runSupportDevicesLoad(QPointer<ControlCentreScreen>(this)));
}

// Chips stand for the offered pages plus the sections that open elsewhere. Diagnostics, for
// example, can have a chip through its opener without a page in the stack.
ControlCentreNavigation* ControlCentreScreen::makeNavigation() {
    std::set<ControlCentreSection> shown = offeredSections();
    for (const auto& [section, opener] : inputs_.openers)
        if (opener) shown.insert(section);
    return new ControlCentreNavigation(
        memory_->selected, shown,
        [self = QPointer(this)](ControlCentreSection section) {
            if (!self.isNull()) self->switchControlCentreSection(section);
        },
        inputs_.layoutEntries);
}

void ControlCentreScreen::setInputs(ControlCentreScreenInputs inputs) {
    // Has to be read before the inputs are replaced, as offeredSections works from the current
    // ones.
    const std::set<ControlCentreSection> offeredBefore = offeredSections();
    inputs_ = std::move(inputs);
    if (!inputs_.memory) inputs_.memory = memory_;
    if (inputs_.clock == nullptr) inputs_.clock = &Clock::system();
    const std::set<ControlCentreSection> offered = offeredSections();
    if (offered != offeredBefore) {
        // Pages no longer offered go; the shown one stays while it is offered.
        for (auto it = built_.begin(); it != built_.end();) {
            if (offered.contains(it->first)) {
                ++it;
                continue;
            }
            // Removing a page from the stack does not delete it, so it is deleted separately. If
            // staff is withdrawn while overview and activity stay offered, only the staff page
            // goes and the others keep their widgets.
            stack_->removeWidget(it->second);
            it->second->deleteLater();
            it = built_.erase(it);
        }
        memory_->selected = fallbackControlCentreSection(memory_->selected, offered, inputs_.layoutEntries);
        ControlCentreNavigation* fresh = makeNavigation();
        // replaceWidget hands back the old layout item, which the caller must delete. The old chip
        // strip is not deleted with it and is released on the next line.
        delete layout()->replaceWidget(navigation_, fresh);
        navigation_->deleteLater();
        navigation_ = fresh;
    }
    rebuildOverview();
    // Pages other than the overview are refreshed and not rebuilt, so that they keep their state.
    // The frame is taken off first because the refresh belongs to the page inside it.
    for (const auto& [section, page] : built_)
        if (section != ControlCentreSection::overview) refreshSectionScreen(pageOf(page));
    // Needed when the selection fell back to another page: that page may not have been built yet.
    showSelected();
}

std::set<ControlCentreSection> ControlCentreScreen::offeredSections() const {
    return navigableControlCentreSections(inputs_.allowedSections, inputs_.layoutEntries);
}

void ControlCentreScreen::switchControlCentreSection(ControlCentreSection section) {
    const std::set<ControlCentreSection> offered = offeredSections();
    // A section without a page here is opened through its opener, if it has one, and the centre's
    // own selection does not change.
    if (!offered.contains(section)) {
        const auto opener = inputs_.openers.find(section);
        if (opener != inputs_.openers.end() && opener->second) opener->second();
        return;
    }
    // A second press on the current chip ends here, so the leave guards are not asked for nothing.
    if (section == memory_->selected) return;
    static_cast<void>(runControlCentreSwitch(QPointer<ControlCentreScreen>(this), section));
}

void ControlCentreScreen::select(ControlCentreSection section) {
    memory_->selected = section;
    memory_->selectionMade = true;
    navigation_->setCurrent(section);
    // Started while the stack still shows the old page; after showSelected there would be nothing
    // left to fade from.
    SnapshotCrossFade::start(stack_, kSectionFadeMs);
    showSelected();
}

// Reloads the local data, has a built journal read again and then asks for the devices. The raised
// generation stays in the memory, so a journal page built later starts with it.
void ControlCentreScreen::refreshControlCentre() {
    if (inputs_.reloadLocalWorkspaceData) inputs_.reloadLocalWorkspaceData();
    ++memory_->refreshGeneration;
    if (!journal_.isNull()) journal_->setRefreshGeneration(memory_->refreshGeneration);
    loadSupportDevices();
}

void ControlCentreScreen::loadSupportDevices() {
    // Only one load runs at a time: a press during a load still refreshes the rest but starts no
    // second request.
    if (!inputs_.loadDevices || memory_->devicesLoading) return;
    memory_->devicesLoading = true;
    // The flag is already set, so the rebuilt overview shows the devices as being loaded.
    rebuildOverview();
    static_cast<void>(runSupportDevicesLoad(QPointer<ControlCentreScreen>(this)));
}

// Builds a page at its first showing and keeps it, so coming back to it finds the same widget.
void ControlCentreScreen::showSelected() {
    const ControlCentreSection section = memory_->selected;
    auto found = built_.find(section);
    if (found == built_.end()) {
        QWidget* shown = framedPage(buildSectionBody(section));
        stack_->addWidget(shown);
        found = built_.emplace(section, shown).first;
    }
    stack_->setCurrentWidget(found->second);
}

// Does nothing until the overview has been built once, since its first build reads the current
// data anyway.
void ControlCentreScreen::rebuildOverview() {
    const auto found = built_.find(ControlCentreSection::overview);
    if (found == built_.end()) return;
    QWidget* fresh = framedPage(buildSectionBody(ControlCentreSection::overview));
    QWidget* old = found->second;
    // The new page is put in and made current before the old one is taken out. The other way round
    // the stack would pick some other page in between.
    stack_->insertWidget(stack_->indexOf(old), fresh);
    if (stack_->currentWidget() == old) stack_->setCurrentWidget(fresh);
    stack_->removeWidget(old);
    found->second = fresh;
    // No event inside the overview rebuilds it (its pull is run from the
    // event loop), so it goes at once.
    delete old;
}

void ControlCentreScreen::handDevicesToPage() {
    const auto found = built_.find(ControlCentreSection::devices);
    if (found == built_.end()) return;
    // The page builder comes from outside, so the page may not accept a device list, and it is
    // then left alone. A devices page built later gets the list from the memory as its initial
    // one.
    if (auto* page = dynamic_cast<SupportDevicesListReceiver*>(pageOf(found->second)))
        page->takeInitialDevices(memory_->devices);
}

// Returns a new widget without a parent and never null, so the stack has something to show for any
// section.
QWidget* ControlCentreScreen::buildSectionBody(ControlCentreSection section) {
    if (offeredSections().empty()) {
        auto* text = new QLabel(QStringLiteral("Нет доступных разделов центра управления"));
        text->setObjectName(QStringLiteral("superadmin-no-sections"));
        text->setAlignment(Qt::AlignCenter);
        return text;
    }
    // The overview's links take the same way as a chip press, so the leave guards and the openers
    // apply to them too.
    const auto openerOf = [this](ControlCentreSection target) {
        return [self = QPointer(this), target] {
            if (!self.isNull()) self->switchControlCentreSection(target);
        };
    };
    switch (section) {
        case ControlCentreSection::overview: {
            // The device count, the online count and the device problems below all come from this
            // one kept list, so they agree with each other.
            const SupportDeviceSplit split = dedupeSupportDevices(memory_->devices);
            OverviewStatus status;
            status.serverState = inputs_.figures.serverState;
            status.connectionDetail = inputs_.connectionDetail;
            status.devicesLoading = memory_->devicesLoading;
            status.keptDevices = static_cast<std::int64_t>(split.kept.size());
            status.onlineDevices = countOnlineDevices(split.kept);
            status.pendingChanges = inputs_.figures.pendingChanges;
            // Adds up two places: 2 problem operations in the local journal and 3 on the kept
            // devices show as 5.
            status.problems =
                countLocalProblemOperations(inputs_.localJournal) + countDeviceProblemOperations(split.kept);
            ControlCentreOverviewActions actions;
            actions.openDiagnostics = openerOf(ControlCentreSection::diagnostics);
            actions.openUsers = openerOf(ControlCentreSection::users);
            actions.openPoints = openerOf(ControlCentreSection::points);
            actions.refresh = [self = QPointer(this)] {
                if (!self.isNull()) self->refreshControlCentre();
            };
            return new ControlCentreOverviewPage(inputs_.figures, status, std::move(actions));
        }
        case ControlCentreSection::staff: {
            EmployeeControlStatsPageInputs staff;
            staff.loadStats = inputs_.loadStats;
            staff.log = inputs_.log;
            staff.loadJournal = inputs_.loadJournal;
            staff.employeeUsers = inputs_.employeeUsers;
            staff.openOperation = inputs_.openOperation;
            staff.readPreference = inputs_.readPreference;
            staff.storePreference = inputs_.storePreference;
            staff.clock = inputs_.clock;
            return new EmployeeControlStatsView(std::move(staff));
        }
        case ControlCentreSection::activity: {
            ActivityJournalPanelInputs journal;
            journal.loadPage = inputs_.loadJournal;
            journal.log = inputs_.log;
            journal.refreshGeneration = memory_->refreshGeneration;
            journal.openEntry = inputs_.openOperation;
            journal.clock = inputs_.clock;
            journal.readPreference = inputs_.readPreference;
            journal.storePreference = inputs_.storePreference;
            auto* panel = new ActivityJournalPanel(std::move(journal));
            // Kept as a guarded pointer so that a refresh reaches the panel, and so that it turns
            // null by itself when the page is removed.
            journal_ = panel;
            return panel;
        }
        case ControlCentreSection::devices: {
            // Without a devices builder, or when it returns null, the section falls through to the
            // page map below.
            if (!inputs_.devicesPage) break;
            SupportDevicesPageInputs devices;
            devices.loadDevices = inputs_.loadDevices;
            devices.initialDevices = memory_->devices;
            if (QWidget* built = inputs_.devicesPage(std::move(devices))) return built;
            break;
        }
        default:
            break;
    }
    // Sections not built above come from the page map. With no entry, an empty builder or a null
    // result, a blank named widget is shown.
    const auto page = inputs_.pages.find(section);
    if (page != inputs_.pages.end() && page->second)
        if (QWidget* built = page->second()) return built;
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("superadmin-empty-section"));
    return empty;
}

}  // namespace nurv
