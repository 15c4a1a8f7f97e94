#pragma once
// Input of an unattended desktop session: system input on the primary
// screen, one `SendInput` batch per command.

#include "core/platform/app_window_functions.h"
#include "support/input/desktop_input_record.h"
#include "support/input/input_geometry.h"
#include "support/remote_session_interfaces.h"

#include <memory>

namespace nurv {

class DesktopInputInjector final : public RemoteInputInjector {
public:
    DesktopInputInjector(std::unique_ptr<DesktopInputApi> api, ScreenExtent extent);

    bool isAvailable() const override;
    InjectionResult inject(const RemoteInputCommand& command) override;
    void releaseHeldInput() override;

    const HeldPointerButtons& heldButtons() const { return heldButtons_; }
    const HeldApplicationKeys& heldKeys() const { return heldKeys_; }

private:
    std::vector<DesktopInputRecord> batchOf(const RemoteInputCommand& command);

    std::unique_ptr<DesktopInputApi> api_;
    ScreenExtent extent_;
    HeldPointerButtons heldButtons_;
    HeldApplicationKeys heldKeys_;
    bool closed_ = false;
};

// The injector over this desktop's input functions (`load` defaults to
// them), or an UnavailableInjector with the reason.
std::shared_ptr<RemoteInputInjector> createDesktopInputInjector(const DesktopInputApiLoader& load = {});

}  // namespace nurv
