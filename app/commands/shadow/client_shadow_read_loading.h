#pragma once
// The two loading steps of the client shadow read (the bootstrap, then the
// read model of the selected client) over the controller's state and
// requests, with the strict object readers and the error type its document
// readers use. Every load is last writer wins: an answer for an older
// generation, or one arriving after disposal, changes nothing.

#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/records/client_shadow_read_model.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace nurv {

// A read model that cannot be accepted.
class ShadowReadModelFormatError : public FormatError {
public:
    using FormatError::FormatError;
};
// The name the client screens know it by.
using ClientShadowReadIncompatible = ShadowReadModelFormatError;

inline constexpr const char* kIncompatibleShadowReadModelText = "incompatible shadow read model";

// The accepted bootstrap.
struct ClientShadowReadBootstrap {
    std::string organizationId;
};

// The controller's state the loads read and write.
struct ClientShadowLoadState {
    bool disposed = false;
    std::int64_t bootstrapGeneration = 0;
    std::int64_t readGeneration = 0;
    // A bootstrap has been accepted.
    bool available = false;
    // A bootstrap is in flight.
    bool loading = false;
    std::optional<std::string> organizationId;
    // Lower-case UUID text.
    std::optional<std::string> selectedClientId;
    std::optional<ClientShadowReadModel> model;
};

// The controller as the loads see it: its state, its two requests and the
// three steps it owns.
class ClientShadowLoadTarget {
public:
    virtual ~ClientShadowLoadTarget() = default;
    virtual ClientShadowLoadState& shadowLoadState() = 0;
    virtual QCoro::Task<ClientShadowReadBootstrap> fetchShadowBootstrap() = 0;
    virtual QCoro::Task<ClientShadowReadModel> fetchShadowReadModel(std::string clientId) = 0;
    // Makes the model the current one and tells the listeners.
    virtual void publishShadowReadModel(ClientShadowReadModel model) = 0;
    // Drops the current model (telling the listeners when there was one).
    virtual void clearClientShadowPendingResult() = 0;
    // The next refresh in 60 s, only while a client is selected.
    virtual void scheduleShadowRetry() = 0;
};

// Generation B of the bootstrap: on success the selected client's read
// follows under a new read generation; on failure the view is unavailable,
// the model dropped and the retry armed.
QCoro::Task<void> loadShadowBootstrap(std::weak_ptr<ClientShadowLoadTarget> target, std::int64_t generation);
// Read generation R of client C: published only while a bootstrap is
// available, for C and the bootstrap's organization; else dropped. Either
// way the retry is armed.
QCoro::Task<void> loadShadowReadModel(std::weak_ptr<ClientShadowLoadTarget> target, std::int64_t readGeneration,
                                      std::string clientId);

// The value as an object: else FormatError(label + " must be an object").
// Decoded JSON keys are always text, so the key rule cannot fail here.
const Json& readShadowJsonObject(const Json& value, std::string_view label);
// The same with the bootstrap's own message "Shadow-read bootstrap must be
// an object.".
const Json& readShadowBootstrapObject(const Json& value);

// Runs the reader: a ShadowReadModelFormatError passes unchanged, another
// format or argument error becomes one with its message, anything else one
// with "incompatible shadow read model".
ClientShadowReadModel parseShadowReadModel(const Json& document,
                                           const std::function<ClientShadowReadModel(const Json&)>& reader);

}  // namespace nurv
