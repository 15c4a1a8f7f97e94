#pragma once
// How the shell lets go of a client directory runtime (one shutdown per
// runtime, in the order of detachment) and reports a blocked directory.

#include "session/scope/session_shell_state.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kClientDirectoryBlockedText =
    "Каталог клиентов временно недоступен. Данные безопасно скрыты до подтверждения сервера.";

// What the shell sees of the command pipeline's client directory runtime.
class ClientDirectoryRuntime {
public:
    virtual ~ClientDirectoryRuntime() = default;
    virtual bool directoryBlocked() const = 0;
    // The reason code of the current state; empty when there is none.
    virtual std::string reasonCode() const = 0;
    // Returns an id for removeStatusListener.
    virtual int addStatusListener(std::function<void()> listener) = 0;
    virtual void removeStatusListener(int id) = 0;
    // shutDownClientDirectoryRuntime
    virtual QCoro::Task<void> shutDown() = 0;
};

// Puts the runtime into the shell with onClientDirectoryStatusChanged as its
// listener.
void attachClientDirectoryRuntime(SessionShellState& shell, std::shared_ptr<ClientDirectoryRuntime> runtime);
// Takes the runtime away and chains its shutdown after the last one.
void detachClientDirectoryRuntime(SessionShellState& shell);
// The notice and the log line of a blocked directory.
void onClientDirectoryStatusChanged(SessionShellState& shell);

}  // namespace nurv
