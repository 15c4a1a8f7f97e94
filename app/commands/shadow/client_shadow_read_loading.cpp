/*
 * Loads the client shadow read in two steps and turns reader failures into one error type. Both
 * loads fetch first, then look the target up again through currentTarget, and touch its state only
 * if their generation is still the current one. A successful bootstrap starts the read of the
 * selected client; a failed fetch ends in a cleared result and a scheduled retry.
 */
#include "commands/shadow/client_shadow_read_loading.h"

namespace nurv {

namespace {

// The target while it is still there, not disposed and at `generation` of
// the counter `field` picks.
std::shared_ptr<ClientShadowLoadTarget> currentTarget(const std::weak_ptr<ClientShadowLoadTarget>& weak,
                                                      std::int64_t ClientShadowLoadState::*field,
                                                      std::int64_t generation) {
    std::shared_ptr<ClientShadowLoadTarget> target = weak.lock();
    if (!target) return nullptr;
    const ClientShadowLoadState& state = target->shadowLoadState();
    // The member pointer lets one check serve both counters, bootstrapGeneration and
    // readGeneration.
    if (state.disposed || state.*field != generation) return nullptr;
    return target;
}

}  // namespace

QCoro::Task<void> loadShadowBootstrap(std::weak_ptr<ClientShadowLoadTarget> target, std::int64_t generation) {
    std::optional<ClientShadowReadBootstrap> bootstrap;
    // The strong pointer keeps the target alive during the request and is released before the
    // target is looked up again.
    if (const std::shared_ptr<ClientShadowLoadTarget> running = target.lock()) {
        try {
            bootstrap = co_await running->fetchShadowBootstrap();
        } catch (...) {
            // The failure is only noted here. Clearing the result waits for the generation check,
            // so an outdated request that fails cannot wipe newer state.
            bootstrap.reset();
        }
    }
    const std::shared_ptr<ClientShadowLoadTarget> current =
        currentTarget(target, &ClientShadowLoadState::bootstrapGeneration, generation);
    if (!current) co_return;
    ClientShadowLoadState& state = current->shadowLoadState();
    // Reset after the generation check, since a newer bootstrap still in flight needs the flag to
    // stay set.
    state.loading = false;
    if (!bootstrap) {
        state.available = false;
        state.organizationId.reset();
        current->clearClientShadowPendingResult();
        current->scheduleShadowRetry();
        co_return;
    }
    state.organizationId = bootstrap->organizationId;
    state.available = true;
    if (state.selectedClientId) {
        // Raising the counter outdates reads already in flight: with 7 going to 8, an answer for 7
        // is dropped by currentTarget.
        const std::int64_t read = ++state.readGeneration;
        // The read is not awaited, so the bootstrap ends without it. The read handles its own
        // fetch failures.
        static_cast<void>(loadShadowReadModel(target, read, *state.selectedClientId));
    }
}

QCoro::Task<void> loadShadowReadModel(std::weak_ptr<ClientShadowLoadTarget> target, std::int64_t readGeneration,
                                      std::string clientId) {
    std::optional<ClientShadowReadModel> model;
    if (const std::shared_ptr<ClientShadowLoadTarget> running = target.lock()) {
        try {
            model = co_await running->fetchShadowReadModel(clientId);
        } catch (...) {
            model.reset();
        }
    }
    const std::shared_ptr<ClientShadowLoadTarget> current =
        currentTarget(target, &ClientShadowLoadState::readGeneration, readGeneration);
    if (!current) co_return;
    const ClientShadowLoadState& state = current->shadowLoadState();
    // A bootstrap that fails during this read does not change readGeneration, so availability and
    // organization have to be tested again here.
    if (model && state.available && model->clientId == clientId && state.organizationId &&
        model->organizationId == *state.organizationId) {
        current->publishShadowReadModel(std::move(*model));
    } else {
        current->clearClientShadowPendingResult();
    }
    current->scheduleShadowRetry();
}

// Returns the very reference it was given, so the value must outlive the use of the result.
const Json& readShadowJsonObject(const Json& value, std::string_view label) {
    if (!value.is_object()) throw FormatError(std::string(label) + " must be an object");
    return value;
}

const Json& readShadowBootstrapObject(const Json& value) {
    if (!value.is_object()) throw FormatError("Shadow-read bootstrap must be an object.");
    return value;
}

ClientShadowReadModel parseShadowReadModel(const Json& document,
                                           const std::function<ClientShadowReadModel(const Json&)>& reader) {
    try {
        return reader(document);
    } catch (const ShadowReadModelFormatError&) {
        throw;
    } catch (const FormatError& error) {
        throw ShadowReadModelFormatError(error.what());
    } catch (const ArgumentError& error) {
        throw ShadowReadModelFormatError(error.what());
    } catch (...) {
        throw ShadowReadModelFormatError(kIncompatibleShadowReadModelText);
    }
}

}  // namespace nurv
