#pragma once
// The rental close workspace's scope refreshes, run one at a time in call
// order. The workspace itself enters as hooks: its marks, the shell's
// request check, its scope check and its state key refresh.

#include "core/async/keyed_serializer.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace nurv {

// What a refresh captures of the workspace when it is asked for.
struct RentalCloseWorkspaceMarks {
    std::int64_t generation = 0;
    std::optional<std::string> openOperation;
    std::string viewState;

    bool operator==(const RentalCloseWorkspaceMarks&) const = default;
};

// The workspace's open flags: an open in progress, and an open workspace.
struct RentalCloseWorkspaceOpening {
    bool opening = false;
    bool open = false;

    // What a further open request finds (RentalCloseOpenRequest).
    bool openingOrOpen() const { return opening || open; }
};

// After an open ended, whichever way: no longer opening; `open` stays as
// the open left it.
void clearRentalCloseWorkspaceOpening(RentalCloseWorkspaceOpening& workspace);

struct RentalCloseWorkspaceScopeHooks {
    std::function<RentalCloseWorkspaceMarks()> marks;
    // isRentalCloseRequestCurrent for a login generation, rental and revision.
    std::function<bool(std::int64_t, const std::string&, std::int64_t)> isRequestCurrent;
    // checkRentalCloseWorkspaceScope; its failure is the workspace's error.
    std::function<QCoro::Task<void>()> checkScope;
    // Rebuilds the workspace state key after a failed check.
    std::function<void()> refreshStateKey;
};

class RentalCloseWorkspaceScopeChain {
public:
    explicit RentalCloseWorkspaceScopeChain(RentalCloseWorkspaceScopeHooks hooks) : hooks_(std::move(hooks)) {}

    // Starts when every earlier refresh has ended. When the request or the
    // workspace moved since the call: NurvV3RentalWorkspaceException
    // "workspace_invalidated". A failed check that is still current
    // refreshes the state key and passes the failure on.
    QCoro::Task<void> refreshRentalCloseWorkspaceScope(std::int64_t loginGeneration, std::string rentalId,
                                                       std::int64_t rentalRevision);

private:
    RentalCloseWorkspaceScopeHooks hooks_;
    KeyedSerializer chain_;
};

}  // namespace nurv
