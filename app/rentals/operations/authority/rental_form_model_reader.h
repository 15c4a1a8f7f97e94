#pragma once
// The rental form's model reader: reads run one after another in call order
// (a failed read does not stop the next), and a read that is no longer the
// reader's fails "workspace_invalidated" instead of delivering a snapshot to
// a form that has since been reset, closed or handed to another owner.

#include "core/async/keyed_serializer.h"
#include "rentals/operations/authority/rental_form_models.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>

namespace nurv {

struct RentalFormModelReaderHooks {
    // The read itself, with its checks against the caches and the authority.
    std::function<QCoro::Task<RentalFormModels>()> read;
    // The owner's generation now; a getter that fails counts as a mismatch.
    std::function<std::int64_t()> ownerGeneration;
    // Marks the rental form's context invalid.
    std::function<void()> raiseRentalContextInvalidation;
};

class RentalFormModelReader {
public:
    RentalFormModelReader(RentalFormModelReaderHooks hooks, std::int64_t expectedOwnerGeneration);

    // Queues one read behind the earlier ones and completes with its own
    // result or failure: NurvV3RentalWorkspaceException
    // "workspace_invalidated" when the reader was reset since the call, or
    // when before or after the read the owner generation moved or the reader
    // was closed or disposed (the rental context is then invalidated too).
    QCoro::Task<RentalFormModels> readRentalFormModels();

    // A new read generation: every read queued before it fails.
    void reset();
    void close();
    void dispose();
    std::int64_t readGeneration() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    KeyedSerializer chain_;
};

}  // namespace nurv
