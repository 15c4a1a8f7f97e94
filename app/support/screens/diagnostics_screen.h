#pragma once
// The diagnostics section: the local send queue, the local cache and the
// identifiers support asks for, with a full sync, a first load of the base
// and a refresh. It keeps no state: the section builds it anew from the
// shell's data on every rebuild.

#include <QString>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPlainTextEdit;
class QToolButton;

namespace nurv {

class AppShellRuntime;

// What the screen shows, read from the shell.
struct DiagnosticsReportPanel {
    std::vector<std::string> recentOperationStatuses;
    std::vector<std::string> recentPhotoStatuses;
    std::size_t points = 0;
    std::size_t users = 0;
    std::size_t clients = 0;
    std::size_t bikes = 0;
    std::size_t rentals = 0;
    std::size_t bookings = 0;
    std::size_t repairs = 0;
    std::size_t services = 0;
    std::size_t parts = 0;
    std::int64_t pendingCount = 0;
    std::string deviceId;
    std::string api;
    bool busy = false;
    bool syncing = false;
    std::function<void()> fullSync;
    std::function<void()> loadBase;
    std::function<void()> refresh;
};

// The details block's text, one line per fact.
QString buildDiagnosticsDetailsText(const DiagnosticsReportPanel& panel);
// The notice under the metrics: the empty queue, or the count of operations
// waiting (the number and the fixed words).
QString diagnosticsQueueNoticeText(std::int64_t pendingCount);

// The screen over a source of the shell's present data: it shows the panel
// the source gives, and while it is shown it follows the shell (the busy
// flag, a running sync, the counts) about four times a second, since the
// shell redraws its sections only when their lists change.
class DiagnosticsScreen : public QWidget {
    Q_OBJECT
public:
    using PanelSource = std::function<DiagnosticsReportPanel()>;
    // `expanded` keeps whether the details block is open across the
    // section's rebuilds (a theme switch builds the screen anew).
    DiagnosticsScreen(PanelSource source, std::shared_ptr<bool> expanded, QWidget* parent = nullptr);

    void setDetailsExpanded(bool expanded);
    bool detailsExpanded() const { return *expanded_; }
    // Reads the source again and shows it when anything shown changed.
    void refreshFromSource();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildBody(const DiagnosticsReportPanel& panel);

    PanelSource source_;
    QString shownSignature_;
    QWidget* body_ = nullptr;
    QToolButton* detailsToggle_ = nullptr;
    QPlainTextEdit* details_ = nullptr;
    class QTimer* follow_ = nullptr;
    std::shared_ptr<bool> expanded_;
};

// The panel of the shell's present data with its three actions.
DiagnosticsReportPanel diagnosticsReportPanelOf(AppShellRuntime& runtime);

}  // namespace nurv
