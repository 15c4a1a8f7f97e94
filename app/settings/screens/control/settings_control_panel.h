#pragma once
// The organisation settings editor of a super-administrator on a PC: the
// form of one settings profile (switches, the sampling slider, the tariff
// editors, the Windows workflow switches, validity and reason), the action
// row, the publication history, the draft cards and the diagnostic text;
// and its two dialogs, the confirmation of a step and the question before
// leaving with unsaved changes.

#include "core/base/clock.h"
#include "rentals/tariffs/screens/tariff_catalogue_panels.h"
#include "settings/screens/control/settings_control_flows.h"
#include "shell/settings/settings_server_status_head.h"
#include "shell/state/leave_guard_registry.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLineEdit;
class QVBoxLayout;

namespace nurv {

// The status card of the editor.
using SettingsStatusCard = SettingsServerStatusHead;
// The club price editor of the "loyalty" topic.
using ClubPriceTestPanel = ClubPriceListPanel;

// "custom_" and the time in microseconds since 1970 in base 36.
std::string timeBasedCustomTariffCode(Instant now);

// Records the guard under its owner in the application's leave guards; the
// owner's earlier guard is replaced. Gives the guard back.
LeaveGuardRegistry::Guard registerSectionLeaveGuard(LeaveGuardRegistry& registry, const void* owner,
                                                    LeaveGuardRegistry::Guard guard);

// A modal dialog of the settings screens: the title, the body, and a cancel
// (rejects) and a confirm (accepts) button with their keys.
std::unique_ptr<QDialog> settingsTwoButtonDialog(const QString& name, const QString& title, QWidget* body,
                                                 const QString& cancelText, const QString& cancelName,
                                                 const QString& confirmText, const QString& confirmName,
                                                 QWidget* parent);

// "Сохранить изменения перед переходом?": true on "Сохранить и перейти";
// false on "Остаться", when dismissed, and without a context.
std::unique_ptr<QDialog> buildSettingsLeaveDialog(QWidget* parent);
QCoro::Task<bool> settingsLeaveDialog(QPointer<QWidget> context);
// The confirmation of a settings step with its body in a scrolling area:
// true only from the confirm button ("confirm_nurv_settings_operation").
std::unique_ptr<QDialog> buildSettingsConfirmDialog(const std::string& title, const std::string& body,
                                                    const std::string& confirmLabel, QWidget* parent);
QCoro::Task<bool> settingsConfirmDialog(QPointer<QWidget> context, std::string title, std::string body,
                                        std::string confirmLabel);

struct SettingsControlPanelInputs {
    SettingsControlServices services;  // the dialogs are filled in by the panel when empty
    // none, or "clients", "shifts", "rental", "loyalty", "help".
    std::optional<std::string> topic;
    // The application's leave guards; none: the panel registers no guard.
    LeaveGuardRegistry* leaveGuards = nullptr;
    // Opens the knowledge base, at the topic when one is given.
    std::function<void(std::optional<std::string> topicId)> openKnowledgeBase;
    bool startOnShow = true;
};

// How long the reason's typing pauses before the panel shows the unsaved
// state a key turned on or off.
inline constexpr Duration kReasonRedrawPause = std::chrono::milliseconds(300);

class SettingsControlPanel : public QWidget {
    Q_OBJECT
public:
    explicit SettingsControlPanel(SettingsControlPanelInputs inputs, QWidget* parent = nullptr);
    ~SettingsControlPanel() override;

    const SettingsControlHandle& model() const { return model_; }
    void setOpenKnowledgeBase(std::function<void(std::optional<std::string> topicId)> open) {
        inputs_.openKnowledgeBase = std::move(open);
    }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scheduleRender();
    void render();
    QWidget* buildUpper();
    QWidget* buildLower();
    QWidget* buildForm();
    QWidget* buildWindowsBlock();
    QWidget* buildHistory();
    QWidget* buildDraftCard(const SettingsControlDraft& draft);
    QWidget* buildDiagnostics();
    void changeEditor(SettingsProfileDocument settings);
    void help(const std::string& topicId);

    SettingsControlPanelInputs inputs_;
    SettingsControlHandle model_;
    std::weak_ptr<const void> leaveGuardsAlive_;
    QVBoxLayout* column_ = nullptr;
    QWidget* upper_ = nullptr;
    QWidget* lower_ = nullptr;
    QLineEdit* reason_ = nullptr;
    bool started_ = false;
    bool renderScheduled_ = false;
    // The redraw a key of the reason asked for, once the typing pauses.
    ScheduledCall reasonRedraw_;
    bool historyOpen_ = false;
    bool diagnosticsOpen_ = false;
};

}  // namespace nurv
