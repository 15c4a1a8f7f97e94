#pragma once
// The super-administrator's control centre: the header with «Обновить всё»,
// the strip of the pages the login may open, and the chosen page below
// (overview, staff and control, journal, catalogues, settings pages and the
// pages other parts of the program hand in). Users, points, export and
// diagnostics open their own workspace sections. A page is built when first
// chosen and kept while the screen lives.

#include "core/base/clock.h"
#include "core/errors/state_refusal_text.h"
#include "settings/control_centre/control_centre_overview_rules.h"
#include "settings/screens/control_centre/activity_journal_panel.h"
#include "settings/screens/control_centre/control_centre_requests.h"
#include "settings/screens/control_centre/control_centre_sections.h"
#include "settings/screens/control_centre/employee_control_page.h"
#include "support/devices/support_devices_page.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QStackedWidget;
class QVBoxLayout;

namespace nurv {

class ControlCentreNavigation;

// What survives a rebuild of the screen within one sign-in: the chosen page,
// the refresh generation and the point computers.
struct ControlCentreMemory {
    std::int64_t loginGeneration = -1;
    ControlCentreSection selected = ControlCentreSection::overview;
    bool selectionMade = false;
    int refreshGeneration = 0;
    std::vector<SupportDevice> devices;
    bool devicesLoading = false;
    // The start's load ran: a rebuilt screen does not ask again.
    bool devicesAsked = false;
};

struct ControlCentreScreenInputs {
    ControlCentreInputs figures;
    // Where a failure shown on the page leaves its own text.
    FailureLogLine log;
    // The pages this screen carries that the login may open, and the
    // layout's list of pages (none: no layout).
    std::set<ControlCentreSection> allowedSections;
    ControlCentreSectionEntries layoutEntries;
    std::string connectionDetail;
    std::vector<OutboxJournalEntry> localJournal;
    std::function<QCoro::Task<std::vector<SupportDevice>>()> loadDevices;  // empty: no devices page
    EmployeeControlStatsLoader loadStats;
    ActivityJournalPages loadJournal;
    ActivityJournalEntryOpener openOperation;
    std::map<std::string, std::string> employeeUsers;
    // The pages other parts hand in (catalogs, loyalty, partners, devices,
    // the settings pages).
    std::map<ControlCentreSection, std::function<QWidget*()>> pages;
    // The point computers page over the centre's loader and last list;
    // empty: no such page.
    std::function<QWidget*(SupportDevicesPageInputs)> devicesPage;
    // The workspace sections the strip opens (users, points, export,
    // diagnostics).
    std::map<ControlCentreSection, std::function<void()>> openers;
    std::function<void()> reloadLocalWorkspaceData;
    std::function<QCoro::Task<bool>()> confirmLeaveGuards;
    std::function<std::optional<std::string>(const std::string&)> readPreference;
    std::function<void(const std::string& key, const std::string& value)> storePreference;
    Clock* clock = nullptr;
    std::shared_ptr<ControlCentreMemory> memory;
};

// The chosen page cross-fades in this time when another one is chosen.
inline constexpr int kSectionFadeMs = 180;

class ControlCentreScreen : public QWidget {
    Q_OBJECT
public:
    explicit ControlCentreScreen(ControlCentreScreenInputs inputs, QWidget* parent = nullptr);

    ControlCentreSection selected() const { return memory_->selected; }
    int refreshGeneration() const { return memory_->refreshGeneration; }
    const std::vector<SupportDevice>& devices() const { return memory_->devices; }
    // The offered pages: the allowed ones the layout does not hide.
    std::set<ControlCentreSection> offeredSections() const;

    // Fresh data of the shell: the overview is made again, every other
    // page that was built stays and takes its own refresh, if it has one;
    // another set of pages makes the navigation anew and keeps the shown
    // page while it is offered.
    void setInputs(ControlCentreScreenInputs inputs);
    void switchControlCentreSection(ControlCentreSection section);
    void refreshControlCentre();
    void loadSupportDevices();

private:
    friend QCoro::Task<void> runControlCentreSwitch(QPointer<ControlCentreScreen> self, ControlCentreSection section);
    friend QCoro::Task<void> runSupportDevicesLoad(QPointer<ControlCentreScreen> self);

    ControlCentreNavigation* makeNavigation();
    void select(ControlCentreSection section);
    void showSelected();
    QWidget* buildSectionBody(ControlCentreSection section);
    void rebuildOverview();
    // The built devices page takes the centre's latest list.
    void handDevicesToPage();

    ControlCentreScreenInputs inputs_;
    std::shared_ptr<ControlCentreMemory> memory_;
    ControlCentreNavigation* navigation_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    // What the stack shows of each page built: its scrolling frame, or the
    // page itself where it scrolls by itself.
    std::map<ControlCentreSection, QWidget*> built_;
    QPointer<ActivityJournalPanel> journal_;
};

}  // namespace nurv
