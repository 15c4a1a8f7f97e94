#pragma once
// «Устройства и поддержка» of the control centre: the point computers with
// their health, refreshed every 20 s; per computer the support commands,
// whole-computer access, connecting and its diagnostics reports; the remote
// support journal from the header. Failed refreshes keep the lists under a
// banner; the actions' outcomes are 4 s notices.

#include "core/base/clock.h"
#include "core/platform/save_file_dialog.h"
#include "fiscal/companions/support_list_states.h"
#include "support/devices/support_devices.h"
#include "support/devices/support_devices_page.h"
#include "support/screens/devices/remote_support_journal_state.h"
#include "support/screens/diagnostics_reports_dialog.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace nurv {

class FloatingSnackBar;

struct DeviceSupportScreenInputs {
    SupportDevicesLoader loadDevices;  // empty: an empty list
    // Empty: no support commands offered (they are the super-administrator's).
    std::function<QCoro::Task<void>(std::string deviceId, std::string command)> sendCommand;
    DiagnosticsReportsLoader loadDiagnosticsReports;
    // Done when the remote screen has closed; empty: no connecting offered.
    std::function<QCoro::Task<void>(SupportDevice device)> connect;
    // Empty: the whole-screen access is not offered.
    std::function<QCoro::Task<void>(std::string deviceId, bool enabled)> setUnattendedAccess;
    RemoteSupportSessionsLoader loadSessions;
    RemoteSessionDetailLoader loadSessionDetail;
    std::vector<SupportDevice> initialDevices;
    SupportDevicePlaces places;
    Clock* clock = nullptr;
    // The reports' save dialog; none: the system's over this page.
    std::shared_ptr<SaveFileDialog> saveDialog;
    // Where a shown failure's own text is written (the page's and its
    // journal's); none: nowhere.
    FailureLogLine log;
};

// The page's own state beside the shared list state.
struct DeviceSupportPageState {
    DeviceSupportScreenState<SupportDevice> list;
    bool showOthers = false;
    std::set<std::string> commandsInFlight;
    std::set<std::string> connectsInFlight;
    std::set<std::string> accessChangesInFlight;
    // Whether the page is on screen: a tick while it is hidden (another page
    // of the centre shown) asks nothing, and the page refreshes once when it
    // shows again.
    std::function<bool()> onScreen;
    bool tickMissed = false;
};

class DeviceSupportScreen : public QWidget, public SupportDevicesListReceiver {
    Q_OBJECT
public:
    explicit DeviceSupportScreen(DeviceSupportScreenInputs inputs, QWidget* parent = nullptr);
    ~DeviceSupportScreen() override;

    const DeviceSupportPageState& state() const { return *state_; }
    void takeInitialDevices(const std::vector<SupportDevice>& devices) override;
    void refresh();
    void sendCommand(const SupportDevice& device, const std::string& command);
    void connectDevice(const SupportDevice& device);
    void changeUnattendedAccess(const SupportDevice& device);
    void openJournal();
    void openDiagnosticsReports(const SupportDevice& device);
    QString noticeText() const;

private:
    friend void initDeviceSupportScreen(DeviceSupportScreen* screen);
    friend QCoro::Task<void> runSupportCommand(QPointer<DeviceSupportScreen> self, SupportDevice device,
                                               std::string command);
    friend QCoro::Task<void> runRemoteConnect(QPointer<DeviceSupportScreen> self, SupportDevice device);
    friend QCoro::Task<void> runUnattendedAccessChange(QPointer<DeviceSupportScreen> self, SupportDevice device);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void showNotice(const std::string& text);
    std::string displayName(const SupportDevice& device) const;

    DeviceSupportScreenInputs inputs_;
    std::shared_ptr<DeviceSupportPageState> state_;
    QPushButton* refresh_ = nullptr;
    QVBoxLayout* banner_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    FloatingSnackBar* notice_ = nullptr;
};

// Takes the initial list or starts the first refresh, then the 20 s timer.
void initDeviceSupportScreen(DeviceSupportScreen* screen);

}  // namespace nurv
