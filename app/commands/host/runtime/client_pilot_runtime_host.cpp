#include "commands/host/runtime/client_pilot_runtime_host.h"

#include "commands/host/runtime/credential_target_lock.h"
#include "commands/host/runtime/payout_history_checkpoint.h"
#include "commands/host/runtime/runtime_binding_loader.h"
#include "commands/storage/runtime_binding_storage.h"

#include <utility>
#include <vector>

namespace nurv {
namespace {

constexpr const char* kRuntimeHostContextDetached = "contextDetached";
constexpr const char* kRuntimeHostDisposed = "runtimeDisposed";

QCoro::Task<std::optional<ClientPilotHostContext>> runtimeHostNoContext() { co_return std::nullopt; }

QCoro::Task<void> runtimeHostStoreBinding(ClientPilotDatabase* database, std::string bindingJson,
                                          std::optional<std::string> expectedSha256, std::string grantId,
                                          std::string grantMetadataSha256, ClientContractSettings settings) {
    RuntimeBindingStorageOptions options;
    options.settings = std::move(settings);
    options.payoutHistory = cashPayoutHistoryCheck();
    co_await storeProtectedRuntimeBinding(database, std::move(bindingJson), std::move(expectedSha256),
                                          std::move(grantId), std::move(grantMetadataSha256), std::move(options));
}

QCoro::Task<void> runtimeHostCloseRuntime(std::shared_ptr<ClientPilotAttachedRuntime> runtime) {
    if (runtime) co_await closePilotRuntimeOnce(std::move(runtime));
}

QCoro::Task<bool> confirmHostContextCurrent(std::shared_ptr<ClientPilotRuntimeHost> host,
                                            ClientPilotHostContext expected, std::int64_t generation) {
    std::optional<ClientPilotHostContext> current;
    try {
        const ClientPilotHostContextProvider& provider = host->inputs().contextProvider;
        if (provider) current = co_await provider();
    } catch (...) {
        throw ClientPilotHostContextError("contextProviderFailed");
    }
    if (host->disposed() || host->lifecycleGeneration() != generation) co_return false;
    if (!current) throw ClientPilotHostContextError("contextChanged");
    try {
        checkHostContext(*current);
    } catch (const ClientPilotHostContextError&) {
        throw ClientPilotHostContextError("contextChanged");
    }
    if (!sameHostContext(*current, expected)) throw ClientPilotHostContextError("contextChanged");
    co_return true;
}

QCoro::Task<std::optional<ClientPilotRuntimeBinding>> runtimeHostLoad(std::shared_ptr<ClientPilotRuntimeHost> host,
                                                                      RuntimeBindingLoadOptions options) {
    const std::int64_t epoch = host->sessionEpoch();
    auto load = [host, epoch, options] { return runRuntimeBindingLoader(host, epoch, options); };
    QCoro::Task<std::optional<ClientPilotRuntimeBinding>> locked =
        withCredentialTargetLock<std::optional<ClientPilotRuntimeBinding>>(*host, load);
    co_return co_await std::move(locked);
}

}  // namespace

void RuntimeBootSessionSource::set(std::string bootSessionId) {
    if (!current_) current_ = std::move(bootSessionId);
}

std::string protectedReadDenialLogLine(const std::string& denialText) {
    return "nurv_v3:client_pilot protected_read_denied reason=" + denialText;
}

ClientPilotRuntimeHostInputs shellClientPilotRuntimeHostInputs(ProtectedReadDenialSink denialSink) {
    ClientPilotRuntimeHostInputs inputs;
    inputs.contextProvider = [] { return runtimeHostNoContext(); };
    inputs.denialSink = std::move(denialSink);
    return inputs;
}

QCoro::Task<void> closePilotRuntimeOnce(std::shared_ptr<ClientPilotAttachedRuntime> runtime) {
    if (!runtime || runtime->closed) co_return;
    runtime->closed = true;
    if (runtime->database) co_await closePilotDatabase(runtime->database.get());
}

std::shared_ptr<ClientPilotRuntimeHost> ClientPilotRuntimeHost::create(ClientPilotRuntimeHostInputs inputs) {
    if (!inputs.databaseFactory) {
        inputs.databaseFactory = [] { return std::make_shared<ClientPilotDatabase>(); };
    }
    if (!inputs.bindingWriter) {
        inputs.bindingWriter = [settings = inputs.settings](ClientPilotDatabase* database, std::string bindingJson,
                                                            std::optional<std::string> expectedSha256,
                                                            std::string grantId, std::string grantMetadataSha256) {
            return runtimeHostStoreBinding(database, std::move(bindingJson), std::move(expectedSha256),
                                           std::move(grantId), std::move(grantMetadataSha256), settings);
        };
    }
    if (inputs.clock == nullptr) inputs.clock = &Clock::system();
    return std::shared_ptr<ClientPilotRuntimeHost>(new ClientPilotRuntimeHost(std::move(inputs)));
}

ClientPilotRuntimeHost::ClientPilotRuntimeHost(ClientPilotRuntimeHostInputs inputs)
    : inputs_(std::move(inputs)),
      status_(initialClientPilotStatus()),
      directorySnapshot_(initialClientPilotStatus().reason) {}

void ClientPilotRuntimeHost::notifyChange() {
    std::vector<ChangeListener> current;
    for (const auto& [id, listener] : listeners_) current.push_back(listener);
    for (const ChangeListener& listener : current) listener();
}

void ClientPilotRuntimeHost::publishStatus(ClientPilotStatus status) {
    if (disposed_) return;
    status_ = std::move(status);
    notifyChange();
}

void ClientPilotRuntimeHost::publishDirectorySnapshot(ClientDirectorySnapshot snapshot) {
    if (disposed_) return;
    directorySnapshot_ = std::move(snapshot);
    notifyChange();
}

int ClientPilotRuntimeHost::addChangeListener(ChangeListener listener) {
    const int id = nextListenerId_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void ClientPilotRuntimeHost::removeChangeListener(int id) { listeners_.erase(id); }

bool ClientPilotRuntimeHost::hasBindingInputs() const {
    return inputs_.anchorStore && inputs_.uptimeClock && inputs_.bootSessionSource && inputs_.consentKeyring;
}

bool ClientPilotRuntimeHost::attachRuntime(std::shared_ptr<ClientPilotAttachedRuntime> runtime) {
    if (disposed_) return false;
    runtime_ = std::move(runtime);
    notifyChange();
    return true;
}

QCoro::Task<void> ClientPilotRuntimeHost::detachPilotRuntimeContext() {
    if (disposed_ || status_.readiness == ClientPilotReadiness::disabled || !inputs_.consentKeyring) {
        return runtimeHostCloseRuntime(nullptr);
    }
    ++lifecycleGeneration_;
    ++sessionEpoch_;
    std::shared_ptr<ClientPilotAttachedRuntime> runtime = std::move(runtime_);
    runtime_.reset();
    directorySnapshot_ = ClientDirectorySnapshot(kRuntimeHostContextDetached);
    status_ = buildPilotStatus(ClientPilotStatus{}, ClientPilotReadiness::detached, kRuntimeHostContextDetached);
    notifyChange();
    return runtimeHostCloseRuntime(std::move(runtime));
}

QCoro::Task<void> ClientPilotRuntimeHost::dispose() {
    if (disposed_) return runtimeHostCloseRuntime(nullptr);
    disposed_ = true;
    ++lifecycleGeneration_;
    ++sessionEpoch_;
    std::shared_ptr<ClientPilotAttachedRuntime> runtime = std::move(runtime_);
    runtime_.reset();
    directorySnapshot_ = ClientDirectorySnapshot(kRuntimeHostDisposed);
    notifyChange();
    return runtimeHostCloseRuntime(std::move(runtime));
}

QCoro::Task<std::optional<ClientPilotRuntimeBinding>> ClientPilotRuntimeHost::loadRuntimeBindingForUse() {
    RuntimeBindingLoadOptions options;
    options.rentalCloseRecovery = true;
    return runtimeHostLoad(shared_from_this(), options);
}

QCoro::Task<std::optional<ClientPilotRuntimeBinding>> ClientPilotRuntimeHost::loadRuntimeBindingPlain() {
    return runtimeHostLoad(shared_from_this(), RuntimeBindingLoadOptions{});
}

QCoro::Task<std::optional<ClientPilotRuntimeBinding>> ClientPilotRuntimeHost::loadRuntimeBindingWithOptions(
    RuntimeBindingLoadOptions options) {
    return runtimeHostLoad(shared_from_this(), options);
}

QCoro::Task<bool> ClientPilotRuntimeHost::recheckHostContext(ClientPilotHostContext expected, std::int64_t generation) {
    return confirmHostContextCurrent(shared_from_this(), std::move(expected), generation);
}

QCoro::Task<void> ClientPilotRuntimeHost::runInHostBindingQueue(std::function<QCoro::Task<void>()> operation) {
    return bindingQueue_.run<void>("binding", std::move(operation));
}

}  // namespace nurv
