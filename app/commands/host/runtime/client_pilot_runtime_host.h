#pragma once
// The runtime host: the one object through which the pipeline's pilot gets
// a runtime binding it may act on. It owns the published pilot status, the
// client directory snapshot, the lifecycle generation and the session
// epoch, the attached pilot runtime (none in this client) and every
// protected read of the binding, which walks its phases under the host
// lock and ends with a freshly sealed binding or with a denial.
//
// A host built without an anchor store, an uptime clock, a boot-session
// source or a consent keyring (the shell's configuration) denies every read
// with "phase" and keeps the status disabled ("pilotDisabled").

#include "commands/binding/nurv_v3_client_pilot_runtime_binding.h"
#include "commands/contracts/client_contracts.h"
#include "commands/database/client_pilot_database.h"
#include "commands/directory/client_directory_record.h"
#include "commands/host/host_context.h"
#include "commands/host/pilot_guards.h"
#include "commands/host/pilot_status.h"
#include "core/async/async_completion.h"
#include "core/async/keyed_serializer.h"
#include "core/base/clock.h"
#include "core/secrets/credential_vault_slot.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

// The shell's view of who is signed in; none when nobody is.
using ClientPilotHostContextProvider = std::function<QCoro::Task<std::optional<ClientPilotHostContext>>()>;

// Holds the boot session id of this run of the machine; the first id set
// stays, later ones are ignored.
class RuntimeBootSessionSource {
public:
    void set(std::string bootSessionId);
    const std::optional<std::string>& current() const { return current_; }

private:
    std::optional<std::string> current_;
};

// Opens a pilot database holder when no runtime is attached.
using ClientPilotDatabaseHolderFactory = std::function<std::shared_ptr<ClientPilotDatabase>()>;

// Stores a binding document in the pilot database: (database, document
// text, compare-and-swap digest, grant id, grant metadata digest).
using RuntimeBindingWriter = std::function<QCoro::Task<void>(ClientPilotDatabase*, std::string,
                                                             std::optional<std::string>, std::string, std::string)>;

// Receives the text of every denied protected read: the reason code, then
// " cause=" and the cause's class when there is a cause. Its failures are
// ignored.
using ProtectedReadDenialSink = std::function<void(const std::string&)>;

// The debug log line the shell writes for a denial text.
std::string protectedReadDenialLogLine(const std::string& denialText);

// What the factory builds a host from. Absent inputs stay absent; the
// database factory, writer and clock have defaults when left empty.
struct ClientPilotRuntimeHostInputs {
    ClientPilotHostContextProvider contextProvider;
    // The credential slot of the secure high-water anchor.
    std::shared_ptr<const CredentialVaultSlot> anchorStore;
    // Monotonic milliseconds since boot.
    HostUptimeSource uptimeClock;
    std::shared_ptr<const RuntimeBootSessionSource> bootSessionSource;
    // Key id -> raw public key bytes; their fingerprints must match the
    // binding's consent key fingerprints.
    std::optional<std::map<std::string, std::string>> consentKeyring;
    // Default: a ClientPilotDatabase with default options.
    ClientPilotDatabaseHolderFactory databaseFactory;
    // Default: storeProtectedRuntimeBinding holding the binding against the
    // cash payout history.
    RuntimeBindingWriter bindingWriter;
    // Default: the system clock. The clock of the read's UTC time.
    Clock* clock = nullptr;
    ProtectedReadDenialSink denialSink;
    ClientContractSettings settings = ClientContractSettings::current();
};

// The shell's configuration: no anchor store, uptime clock, boot-session
// source or keyring, and a provider that yields no context.
ClientPilotRuntimeHostInputs shellClientPilotRuntimeHostInputs(ProtectedReadDenialSink denialSink = {});

// The pilot runtime a host may hold. Nothing attaches one in this client.
struct ClientPilotAttachedRuntime {
    std::shared_ptr<ClientPilotDatabase> database;
    // The context the runtime was opened for.
    ClientPilotHostContext context;
    std::optional<std::int64_t> directoryLoginGeneration;
    // Whether the runtime's coordinator holds a bootstrap result; a
    // directory synchronisation without one fails.
    bool hasBootstrapResult = false;
    // The pilot client's serial chain: its calls run one after another.
    KeyedSerializer clientChain;
    // The directory synchronisation in flight, when one is.
    std::optional<Completion<void>> pendingDirectorySynchronisation;
    bool closed = false;
};

// Marks the runtime closed and closes its database; later calls do nothing.
QCoro::Task<void> closePilotRuntimeOnce(std::shared_ptr<ClientPilotAttachedRuntime> runtime);

// The two options of a binding load, both off by default.
struct RuntimeBindingLoadOptions {
    bool rentalCloseRecovery = false;
    bool cashAdjudicationReview = false;
};

class ClientPilotRuntimeHost : public std::enable_shared_from_this<ClientPilotRuntimeHost> {
public:
    using ChangeListener = std::function<void()>;

    static std::shared_ptr<ClientPilotRuntimeHost> create(ClientPilotRuntimeHostInputs inputs);
    ClientPilotRuntimeHost(const ClientPilotRuntimeHost&) = delete;
    ClientPilotRuntimeHost& operator=(const ClientPilotRuntimeHost&) = delete;

    const ClientPilotStatus& status() const { return status_; }
    // Replaces the status and notifies; ignored once disposed.
    void publishStatus(ClientPilotStatus status);
    const ClientDirectorySnapshot& directorySnapshot() const { return directorySnapshot_; }
    // Replaces the directory snapshot and notifies; ignored once disposed.
    void publishDirectorySnapshot(ClientDirectorySnapshot snapshot);

    // Called after every change of status, directory snapshot or runtime.
    int addChangeListener(ChangeListener listener);
    void removeChangeListener(int id);

    std::int64_t lifecycleGeneration() const { return lifecycleGeneration_; }
    std::int64_t sessionEpoch() const { return sessionEpoch_; }
    bool disposed() const { return disposed_; }

    // All four inputs present.
    bool hasBindingInputs() const;
    const std::shared_ptr<const CredentialVaultSlot>& anchorStore() const { return inputs_.anchorStore; }
    const ClientPilotRuntimeHostInputs& inputs() const { return inputs_; }

    const std::shared_ptr<ClientPilotAttachedRuntime>& attachedRuntime() const { return runtime_; }
    // Holds the runtime and notifies; refused (false) once disposed.
    bool attachRuntime(std::shared_ptr<ClientPilotAttachedRuntime> runtime);
    // Only while not disposed, not disabled and with a keyring: bumps both
    // counters, closes the runtime once, blocks the directory snapshot and
    // sets the status detached, both with "contextDetached".
    QCoro::Task<void> detachPilotRuntimeContext();
    // Once: disposed, both counters bumped, the runtime closed once, the
    // directory snapshot blocked "runtimeDisposed", listeners told.
    QCoro::Task<void> dispose();

    // The binding for use: rental-close recovery on. Never raises for a
    // denied read; it gives nothing.
    QCoro::Task<std::optional<ClientPilotRuntimeBinding>> loadRuntimeBindingForUse();
    // Both options off.
    QCoro::Task<std::optional<ClientPilotRuntimeBinding>> loadRuntimeBindingPlain();
    QCoro::Task<std::optional<ClientPilotRuntimeBinding>> loadRuntimeBindingWithOptions(
        RuntimeBindingLoadOptions options);

    // Asks the provider again: true when the context is still `expected` and
    // the generation is still `generation`; false when the host was disposed
    // or moved on; ClientPilotHostContextError "contextProviderFailed" or
    // "contextChanged" otherwise.
    QCoro::Task<bool> recheckHostContext(ClientPilotHostContext expected, std::int64_t generation);

    // Runs the operation after the one queued before it on this host (the
    // host's invalidation chain); its result or error is the operation's.
    QCoro::Task<void> runInHostBindingQueue(std::function<QCoro::Task<void>()> operation);

private:
    explicit ClientPilotRuntimeHost(ClientPilotRuntimeHostInputs inputs);
    void notifyChange();

    ClientPilotRuntimeHostInputs inputs_;
    ClientPilotStatus status_;
    ClientDirectorySnapshot directorySnapshot_;
    std::int64_t lifecycleGeneration_ = 0;
    std::int64_t sessionEpoch_ = 0;
    bool disposed_ = false;
    KeyedSerializer bindingQueue_;
    std::shared_ptr<ClientPilotAttachedRuntime> runtime_;
    std::map<int, ChangeListener> listeners_;
    int nextListenerId_ = 1;
};

}  // namespace nurv
