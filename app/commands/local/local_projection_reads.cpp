/*
 * Answers the shell's two local reads in layers: an exported coroutine hands its work to the
 * guarded coordinator operation, an inner coroutine takes the scope and opens a holder for this
 * read, and the outcome passes through one error mapping. The scope is captured before the
 * database is opened and compared with the live host after the rows are read, so a list built
 * under one session is not delivered under another. The entry list collects ids first and resolves
 * them one at a time afterwards, with the holder already closed.
 */
#include "commands/local/local_projection_reads.h"

#include "commands/local/runtime_mutation_error.h"
#include "commands/nurv_v3_client_pilot_models.h"
#include "commands/staging/pilot_coded_readers.h"
#include "core/base/json.h"
#include "core/base/text.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace nurv {
namespace {

constexpr const char* kLocalReadScopeChanged = "runtime_read_scope_changed";
constexpr const char* kLocalReadClientIdInvalid = "runtime_read_client_id_invalid";
constexpr const char* kLocalReadClientIdInvalidMessage = "The v3 local read requires one canonical client identity.";

[[noreturn]] void throwLocalProjectionUnavailable() {
    throw NurvV3ClientPilotMutationException(kPilotRuntimeReadUnavailable, kPilotLocalProjectionUnavailableMessage);
}

// Only a PilotProblem is translated here; the caller sees one fixed code and message whichever
// field failed, and other exceptions pass unchanged.
std::string requireLocalReadUuid(const Json& value, std::string_view label) {
    try {
        return requireCanonicalUuid(value, label);
    } catch (const PilotProblem&) {
        throw NurvV3ClientPilotMutationException(kLocalReadClientIdInvalid, kLocalReadClientIdInvalidMessage);
    }
}

LocalRuntimeReadScope localReadScopeOf(const LocalProjectionReadInputs& inputs) {
    return inputs.scopeProvider ? inputs.scopeProvider() : currentRuntimeReadScope();
}

// The first source that is set wins: the read's own factory, then the host's, then a plain holder.
// readUnderLocalScope closes whatever comes back.
std::shared_ptr<ClientPilotDatabase> localReadHolderOf(const LocalProjectionReadInputs& inputs) {
    if (inputs.holderFactory) return inputs.holderFactory();
    if (inputs.host && inputs.host->inputs().databaseFactory) return inputs.host->inputs().databaseFactory();
    return std::make_shared<ClientPilotDatabase>();
}

// A read's failure so far (a task cannot yield an exception_ptr itself).
struct LocalReadFailure {
    std::exception_ptr error;
};

// Closes the read's holder; the close's own failure, if any.
QCoro::Task<LocalReadFailure> closeLocalReadHolder(std::shared_ptr<ClientPilotDatabase> holder) {
    // The failure is returned instead of thrown so that the caller can rank it below an earlier
    // one. Taking the shared pointer by value keeps the holder alive while the close is suspended.
    LocalReadFailure closing;
    try {
        co_await closePilotDatabase(holder.get());
    } catch (...) {
        closing.error = std::current_exception();
    }
    co_return closing;
}

// The framing both reads share: a fresh holder, the body over its
// connection, the scope check, and the holder closed on every path.
template <typename T>
QCoro::Task<T> readUnderLocalScope(LocalProjectionReadInputs inputs, LocalRuntimeReadScope scope,
                                   std::function<T(SqliteDatabase&)> body) {
    // A factory that throws here leaves no holder to close, so this step can stand outside the
    // try.
    const std::shared_ptr<ClientPilotDatabase> holder = localReadHolderOf(inputs);
    // C++ forbids co_await inside a catch handler, so a failure is parked here and rethrown once
    // the close has been awaited.
    std::exception_ptr failure;
    std::optional<T> value;
    try {
        const std::shared_ptr<SqliteDatabase> db = co_await holder->openClientPilotDatabaseShared();
        // The result is built while the connection is open; db is released at the end of this
        // block, before the holder is closed.
        value.emplace(body(*db));
        // Runs after the body, so that a change of scope during the open or the read discards the
        // rows just collected.
        co_await ensureRuntimeReadScopeUnchanged(inputs.host, scope);
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure of the close counts only when the read itself did not fail.
    const LocalReadFailure closing = co_await closeLocalReadHolder(holder);
    if (!failure) failure = closing.error;
    if (failure) std::rethrow_exception(failure);
    // With no failure recorded the emplace above has run, so value is set.
    co_return std::move(*value);
}

QCoro::Task<std::vector<LocalClientEntry>> listLocalClientEntriesInScope(LocalProjectionReadInputs inputs) {
    const LocalRuntimeReadScope scope = localReadScopeOf(inputs);
    std::function<std::vector<std::string>(SqliteDatabase&)> body = [scope](SqliteDatabase& db) {
        return readLocalClientEntryIds(db, scope.organizationId, scope.deviceId);
    };
    const std::vector<std::string> ids = co_await readUnderLocalScope(inputs, scope, std::move(body));
    std::vector<LocalClientEntry> entries;
    for (const std::string& id : ids) {
        // A lookup that throws ends the whole list, while an empty result only skips that id.
        std::optional<LocalClientEntry> entry = readLocalClientEntry(id);
        if (entry) entries.push_back(std::move(*entry));
        co_await ensureRuntimeReadScopeUnchanged(inputs.host, scope);
    }
    // Lowercased names decide first, so "anna" comes before "Bert" although a byte comparison
    // would put B (66) before a (97). Equal names fall back to the client id, which keeps their
    // order the same from one read to the next.
    std::stable_sort(entries.begin(), entries.end(), [](const LocalClientEntry& a, const LocalClientEntry& b) {
        const std::string left = toLowerText(a.name);
        const std::string right = toLowerText(b.name);
        if (left != right) return left < right;
        return a.clientId < b.clientId;
    });
    co_return entries;
}

QCoro::Task<std::vector<LocalClientState>> readLocalClientStatesInScope(LocalProjectionReadInputs inputs) {
    const LocalRuntimeReadScope scope = localReadScopeOf(inputs);
    const LocalClientStateRowsReader rows = inputs.stateRows;
    std::function<std::vector<LocalClientState>(SqliteDatabase&)> body = [rows, scope](SqliteDatabase& db) {
        // Tested inside the body, so a missing reader is reported only after the open has
        // succeeded, and the holder still goes through the shared close.
        if (!rows) throwLocalProjectionUnavailable();
        return rows(db, scope.organizationId, scope.deviceId);
    };
    co_return co_await readUnderLocalScope(inputs, scope, std::move(body));
}

// Awaits the read and raises its failure as the mapped coded error.
template <typename T>
QCoro::Task<T> mappedLocalProjectionRead(QCoro::Task<T> read) {
    std::exception_ptr failure;
    try {
        co_return co_await std::move(read);
    } catch (...) {
        failure = std::current_exception();
    }
    // Whatever failure awaiting the task delivers leaves in mapped form, including one raised by
    // the guard around the read.
    throw toRuntimeMutationError(failure);
}

}  // namespace

LocalRuntimeReadScope currentRuntimeReadScope() { throwLocalProjectionUnavailable(); }

QCoro::Task<void> ensureRuntimeReadScopeUnchanged(std::shared_ptr<ClientPilotRuntimeHost> host,
                                                  LocalRuntimeReadScope scope) {
    const bool confirmed = co_await host->recheckHostContext(scope.hostContext, scope.runtimeGeneration);
    if (!confirmed) {
        throw NurvV3ClientPilotMutationException(kLocalReadScopeChanged,
                                                 "Host context changed before the v3 local projection read completed.");
    }
    // Read after the await, because the host may have moved on while the recheck was suspended. A
    // scope taken at generation 4 is refused once the host reports 5, even if organization and
    // device are the same.
    const ClientPilotStatus& status = host->status();
    const bool unchanged = !host->disposed() && host->sessionEpoch() == scope.sessionEpoch &&
                           host->lifecycleGeneration() == scope.runtimeGeneration &&
                           status.organizationId == scope.organizationId && status.deviceId == scope.deviceId;
    if (!unchanged) {
        throw NurvV3ClientPilotMutationException(kLocalReadScopeChanged,
                                                 "Runtime scope changed during the v3 local projection read.");
    }
}

std::optional<LocalClientEntry> readLocalClientEntry(const std::string& clientId) {
    // Called for its throw alone: a bad id gets its own code before the general unavailable error.
    static_cast<void>(requireLocalReadUuid(Json(clientId), "client_id"));
    throwLocalProjectionUnavailable();
}

std::vector<std::string> readLocalClientEntryIds(SqliteDatabase& db, const std::string& organizationId,
                                                 const std::string& deviceId) {
    // The organization is bound twice, for the shadow and for its command, so a shadow whose
    // source command belongs to another organization or device drops out.
    const std::vector<Json> rows = db.query(
        "SELECT s.entity_id AS entity_id FROM nurv_v3_local_projection_shadow s "
        "JOIN nurv_v3_commands c ON c.operation_id = s.source_operation_id "
        "WHERE s.organization_id = ? AND s.entity_type = 'client' AND c.organization_id = ? AND c.device_id = ? "
        "ORDER BY c.local_sequence ASC, s.entity_id ASC",
        {organizationId, organizationId, deviceId});
    std::vector<std::string> ids;
    ids.reserve(rows.size());
    for (const Json& row : rows) {
        const Json& id = row["entity_id"];
        // Tested first so that a missing or empty id is reported as malformed projection data;
        // text that is present but not a canonical UUID gets the client id code below. One bad row
        // fails the whole read.
        if (!id.is_string() || id.get<std::string>().empty()) {
            throw NurvV3ClientPilotMutationException("runtime_local_projection_malformed",
                                                     "entity_id must be a non-empty string.");
        }
        ids.push_back(requireLocalReadUuid(id, "entity_id"));
    }
    return ids;
}

QCoro::Task<std::vector<LocalClientEntry>> listLocalClientEntries(std::shared_ptr<AppShellCoordinator> coordinator,
                                                                  LocalProjectionReadInputs inputs) {
    // The closure owns a copy of the inputs and the coroutine it starts takes them by value, so
    // that coroutine does not depend on the closure staying alive.
    std::function<QCoro::Task<std::vector<LocalClientEntry>>()> read = [inputs] {
        return listLocalClientEntriesInScope(inputs);
    };
    QCoro::Task<std::vector<LocalClientEntry>> guarded =
        runGuardedPilotOperation<std::vector<LocalClientEntry>>(std::move(coordinator), std::move(read));
    co_return co_await mappedLocalProjectionRead(std::move(guarded));
}

QCoro::Task<std::vector<LocalClientState>> readLocalClientStates(std::shared_ptr<AppShellCoordinator> coordinator,
                                                                 LocalProjectionReadInputs inputs) {
    std::function<QCoro::Task<std::vector<LocalClientState>>()> read = [inputs] {
        return readLocalClientStatesInScope(inputs);
    };
    QCoro::Task<std::vector<LocalClientState>> guarded =
        runGuardedPilotOperation<std::vector<LocalClientState>>(std::move(coordinator), std::move(read));
    co_return co_await mappedLocalProjectionRead(std::move(guarded));
}

}  // namespace nurv
