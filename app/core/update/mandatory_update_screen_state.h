#pragma once
// The state of the mandatory update screen: its status text, the error of
// the last failed attempt and whether an installation runs, with the start
// of one attempt. Shared with the running attempt, so that a screen that
// goes away mid-attempt only stops receiving texts.

#include "core/update/app_update_service.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kMandatoryPreparingText = "Готовлю обязательное обновление...";

// Runs installUpdate with the screen's manifest, mandatory set and the given
// listener.
using MandatoryInstallAction = std::function<QCoro::Task<void>(UpdateProgressListener listener)>;

class MandatoryUpdateScreenState : public std::enable_shared_from_this<MandatoryUpdateScreenState> {
public:
    MandatoryUpdateScreenState(MandatoryInstallAction action, std::function<void()> changed);

    const std::string& statusText() const { return statusText_; }
    const std::optional<std::string>& installError() const { return installError_; }
    bool installRunning() const { return installRunning_; }

    // The screen is gone: nothing is changed or reported any more.
    void unmount() { mounted_ = false; }
    bool mounted() const { return mounted_; }

    // Does nothing while an attempt runs; otherwise runs one and, when it
    // fails, keeps its error as the status text.
    QCoro::Task<void> startMandatoryInstall();

private:
    static QCoro::Task<void> runAttempt(std::shared_ptr<MandatoryUpdateScreenState> self);

    MandatoryInstallAction action_;
    std::function<void()> changed_;
    std::string statusText_ = kMandatoryPreparingText;
    std::optional<std::string> installError_;
    bool installRunning_ = false;
    bool mounted_ = true;
};

}  // namespace nurv
