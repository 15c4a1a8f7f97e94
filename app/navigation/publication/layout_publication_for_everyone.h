#pragma once
// Publishing the edited Windows layout for everyone as a new signed revision
// of the common settings (head, draft, review, publish), keeping the prepared
// settings as a local draft when that fails, and the reset to the factory
// layout for everyone or for the user alone.

#include "core/base/clock.h"
#include "core/database/ui_preference_store.h"
#include "navigation/publication/settings_control_client.h"
#include "navigation/publication/settings_control_head.h"
#include "navigation/workspace/layout_publication.h"
#include "navigation/workspace/workspace_state.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kLayoutPublicationReasonPrefill = "Настройка интерфейса Windows для сотрудников";
inline constexpr const char* kLayoutFactoryResetReason = "Возврат интерфейса Windows к заводской компоновке";
inline constexpr const char* kLayoutPublishedStatusPrefix = "Общая компоновка опубликована для всех · версия ";
inline constexpr const char* kLayoutDraftKeptStatus =
    "Общая компоновка не опубликована; черновик сохранён до восстановления связи";
inline constexpr const char* kLayoutServerUnavailableStatus =
    "Общая компоновка не опубликована: сервер настроек недоступен";
inline constexpr const char* kLayoutDraftKeptNotice =
    "Для всех не сохранено. Черновик не потерян; после восстановления связи повторите публикацию.";
inline constexpr const char* kLayoutServerUnavailableNotice =
    "Для всех не сохранено. Восстановите связь и повторите публикацию.";
inline constexpr int kLayoutDraftValidityDays = 365;

enum class LayoutResetScope { personal, global };

struct LayoutPublicationHooks {
    // The layout change reason dialog, prefilled; none when dismissed.
    std::function<std::optional<std::string>(const std::string& prefill)> askLayoutChangeReason;
    // The reset choice ("Только для меня" / "Для всех"); none when dismissed.
    std::function<std::optional<LayoutResetScope>()> chooseResetScope;
    // The device's rule-centre credentials; fails when it has no registration.
    std::function<QCoro::Task<SettingsControlCredentials>()> ensureDeviceSession;
    std::function<void(const std::string&)> log;
    // Forces a refresh of the signed common settings.
    std::function<void()> refreshCommonSettings;
    // Where a draft's ids are kept until the server answers.
    MainDatabase* database = nullptr;
};

class LayoutPublicationForEveryone {
public:
    LayoutPublicationForEveryone(UiPreferenceStore& store, WorkspaceState& state, WorkspaceLayoutActions& actions,
                                 SettingsControlClient& client, Clock& clock, LayoutPublicationHooks hooks);

    // The given layout (else the active one) published for everyone with the
    // given reason (else the one asked for); false when it did not publish.
    QCoro::Task<bool> publishCommonLayout(std::optional<std::string> reason = std::nullopt,
                                          std::optional<UiLayoutProfile> layout = std::nullopt);
    // The choice of scope, then the factory layout published for everyone,
    // or the personal layout dropped.
    QCoro::Task<bool> resetWindowsLayout();

private:
    bool mounted() const;
    bool allowed() const;
    // The published revision; the prepared settings are set once built.
    QCoro::Task<std::int64_t> publishPrepared(UiLayoutProfile layout, std::string reason);
    void finishPublished(const UiLayoutProfile& layout, std::int64_t revision);
    void finishFailed();

    UiPreferenceStore& store_;
    WorkspaceState& state_;
    WorkspaceLayoutActions& actions_;
    SettingsControlClient& client_;
    Clock& clock_;
    LayoutPublicationHooks hooks_;
    std::optional<Json> prepared_;
    std::optional<SettingsControlHead> preparedHead_;
};

}  // namespace nurv
