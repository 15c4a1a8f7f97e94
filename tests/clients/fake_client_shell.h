/*
 * Stands in for the application's shell in tests of the client flows. A flow calls the overridden
 * methods; these append to public fields or count up, and answer from other public fields that the
 * test sets beforehand and may change between calls. Database work is not faked: the identity
 * service, operation store and cache come from the caller, and the legacy writer is built over the
 * same database. The editor shell adds its inputs and one more answer.
 */
#pragma once
// A shell for the client flows over a real main database: it records the
// notices, log lines, selections, reloads and busy actions, answers the
// pickers and dialogs with what the test set, and keeps background tasks
// so that the test can await them.

#include "cache/store/entity_cache_store.h"
#include "clients/flow/client_card_shell.h"
#include "clients/flow/client_editor_save.h"
#include "clients/identity/client_identity_service.h"
#include "clients/legacy/legacy_client_writer.h"
#include "core/async/async_completion.h"
#include "core/async/background_worker_pool.h"
#include "core/database/main_database.h"
#include "rentals/operations/store/business_operation_store.h"

#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv::testing {

// Holds a scan open until the test completes result, so the state during a scan can be checked.
// The count grows before the wait and thus includes scans that are still running. Repeated calls
// wait on the same result.
class PendingScanner final : public PassportScanner {
public:
    QCoro::Task<std::optional<std::string>> scanDocument() override {
        ++started;
        co_return co_await result.wait();
    }
    Completion<std::optional<std::string>> result;
    int started = 0;
};

// Over the card shell, or over one of the shells built on it.
template <class Shell>
class FakeClientShellOf : public Shell {
public:
    // The four arguments are kept as references and must outlive the shell. The cache is the one
    // inside the store, so writes through either are seen by both.
    FakeClientShellOf(MainDatabase& database, const Clock& clock, ClientIdentityService& identity,
                      BusinessOperationStore& store)
        : database_(database),
          clock_(clock),
          identity_(identity),
          store_(store),
          cache_(store.entityCache()),
          writer_(database, clock) {}

    BackendKind backendKind() const override { return backend; }
    MainDatabase& mainDatabase() override { return database_; }
    const Clock& clock() const override { return clock_; }
    BackgroundWorkerPool* workerPool() override { return &pool; }
    bool isShellMounted() const override { return mounted; }
    void showStatusNotice(const std::string& text) override { notices.push_back(text); }
    void appendDebugLog(const std::string& line) override { log.push_back(line); }
    // A set holds the clients being scanned: starting twice for one client leaves one entry, and
    // ending a scan that was never marked changes nothing.
    void markPassportScanRunning(std::int64_t clientId, bool running) override {
        if (running) {
            scanning.insert(clientId);
        } else {
            scanning.erase(clientId);
        }
    }
    void refreshOpenClientDialog() override { ++dialogRebuilds; }
    void reloadClientPhotoQueue() override { ++queueReloads; }
    std::optional<ClientRecord> selectedClient() const override { return selected; }
    // Mimics the exclusive busy state: one action at a time, with its error kept as text instead
    // of reaching the caller. The action is taken by value, so it stays alive in the coroutine
    // while suspended.
    QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action, std::string title) override {
        // A second action is dropped, not queued, and leaves no record. A test can set busy itself
        // to provoke this.
        if (busy) co_return;
        busy = true;
        try {
            co_await action();
        } catch (const std::exception& error) {
            busyErrors.push_back(title + ": " + error.what());
        }
        // Runs after a caught error as well; otherwise one failed action would block those that
        // follow.
        busy = false;
    }
    QCoro::Task<std::optional<std::string>> pickClientImageFile() override {
        ++picks;
        co_return picked;
    }
    PassportScanner& passportScanner() override { return scanner; }
    // Takes ownership of the task so that the test can await it later. Adding to the end of a
    // deque keeps references to earlier tasks valid, even if one is being awaited.
    void keepInBackground(QCoro::Task<void> task) override { background.push_back(std::move(task)); }

    const std::vector<ClientRecord>& loadedClients() const override { return loaded; }
    const std::vector<ClientRecord>& visibleClients() const override { return visible; }
    // Replaces both lists, so a narrower visible list set up by the test is lost here and has to
    // be set again.
    void storeLoadedClients(std::vector<ClientRecord> clients) override {
        loaded = std::move(clients);
        visible = loaded;
        ++listStores;
    }
    void selectClient(const ClientRecord& client) override { selected = client; }
    // Only counts; the lists stay as they are, so a test that expects new rows must put them there
    // itself.
    QCoro::Task<void> reloadClientLists() override {
        ++listReloads;
        co_return;
    }
    void refreshPendingClientCount() override { ++pendingCountRefreshes; }
    ClientIdentityService& clientIdentityService() override { return identity_; }
    EntityCacheStore& entityCache() override { return cache_; }
    LegacyClientWriter& legacyClientWriter() override { return writer_; }
    std::string legacyDeviceId() override { return "device-1"; }
    // The requested point is recorded but doesn't affect the answer, which is the preset scope.
    ClientCreationScope clientCreationScope(const std::string& formPointId) override {
        scopeAskedFor.push_back(formPointId);
        return scope;
    }
    QCoro::Task<std::optional<std::string>> pickReferralSource() override {
        ++sourcePicks;
        co_return referralSource;
    }
    QCoro::Task<std::optional<NewClientData>> openNewClientDialog(std::string source) override {
        dialogSources.push_back(source);
        // The answer serves one opening. Moving from an optional leaves it engaged, so the reset
        // is what makes the next opening return no data, like a cancelled dialog.
        std::optional<NewClientData> result = std::move(dialogResult);
        dialogResult.reset();
        co_return result;
    }
    QCoro::Task<void> showClientCreationFailedDialog(std::string message) override {
        failureDialogs.push_back(message);
        co_return;
    }
    // Records the id and returns no client, so the flow goes on without an updated record.
    QCoro::Task<std::optional<ClientRecord>> activateNewClientClubCard(ClientRecord client) override {
        clubCardActivations.push_back(client.id);
        co_return std::nullopt;
    }

    bool isAdministrator() const override { return administrator; }
    bool canDeleteClients() const override { return deleteRight; }
    std::string workingPointId() override { return pointId; }
    BusinessOperationStore& businessOperationStore() override { return store_; }
    // The two lists grow together: the same index gives the client and whether the question was
    // about putting on or taking off.
    QCoro::Task<std::optional<std::string>> askBlacklistReason(ClientRecord client, bool putOn) override {
        reasonAsked.push_back(client.id);
        reasonAskedToPutOn.push_back(putOn);
        co_return blacklistReason;
    }
    QCoro::Task<bool> confirmDeletion(std::string title, std::string name) override {
        confirmations.push_back(title + " " + name);
        co_return confirmAnswer;
    }
    QCoro::Task<void> showOperationError(std::string title, std::string message) override {
        operationErrors.push_back(title + ": " + message);
        co_return;
    }
    // The count is in microseconds, and whole division drops the fraction: 2500000 is written as
    // "(2 s)".
    void showToast(const std::string& text, Duration shownFor) override {
        toasts.push_back(text + " (" + std::to_string(shownFor.count() / 1000000) + " s)");
    }
    ClientCardTraces clientCardTraces(const ClientRecord&) override { return traces; }
    void clearClientEditorIfShowing(const ClientRecord& client) override { editorCleared.push_back(client.id); }
    void prepareNewClientEditor(const std::string& source) override { editorSource = source; }
    QCoro::Task<void> openClientDialog(std::string title) override {
        openedDialogs.push_back(title);
        co_return;
    }
    QCoro::Task<void> reloadWorkspaceData() override {
        ++workspaceReloads;
        co_return;
    }

    // By default the user is an administrator who may delete and confirms, so a test of a refusal
    // has to switch one of these off.
    bool administrator = true;
    bool deleteRight = true;
    std::string pointId = "point-1";
    // Empty unless set, which the flow receives as a question left without a reason.
    std::optional<std::string> blacklistReason;
    std::vector<std::int64_t> reasonAsked;
    std::vector<bool> reasonAskedToPutOn;
    bool confirmAnswer = true;
    std::vector<std::string> confirmations;
    std::vector<std::string> operationErrors;
    std::vector<std::string> toasts;
    ClientCardTraces traces;
    std::vector<std::int64_t> editorCleared;
    std::optional<std::string> editorSource;
    std::vector<std::string> openedDialogs;
    int workspaceReloads = 0;

    BackendKind backend = BackendKind::next;
    bool mounted = true;
    bool busy = false;
    std::vector<std::string> notices;
    std::vector<std::string> log;
    std::vector<std::string> busyErrors;
    std::set<std::int64_t> scanning;
    int dialogRebuilds = 0;
    int queueReloads = 0;
    int picks = 0;
    std::optional<ClientRecord> selected;
    std::optional<std::string> picked;
    PendingScanner scanner;
    std::deque<QCoro::Task<void>> background;
    // Members are destroyed in reverse order: the pool goes before the background tasks, and those
    // before the scanner whose result they may be waiting for.
    BackgroundWorkerPool pool;

    std::vector<ClientRecord> loaded;
    std::vector<ClientRecord> visible;
    int listStores = 0;
    int listReloads = 0;
    int pendingCountRefreshes = 0;
    // An ordinary user with a point and an employee. Clear a field to reach the refusals of client
    // creation.
    ClientCreationScope scope{"point-1", "Центр", "emp-1", false};
    std::vector<std::string> scopeAskedFor;
    int sourcePicks = 0;
    std::optional<std::string> referralSource;
    std::vector<std::string> dialogSources;
    std::optional<NewClientData> dialogResult;
    std::vector<std::string> failureDialogs;
    std::vector<std::int64_t> clubCardActivations;

private:
    MainDatabase& database_;
    const Clock& clock_;
    ClientIdentityService& identity_;
    BusinessOperationStore& store_;
    EntityCacheStore& cache_;
    LegacyClientWriter writer_;
};

using FakeClientShell = FakeClientShellOf<ClientCardShell>;

// The shell of the client card's editor: its inputs, and the answer to
// "Стереть паспорт клиента?".
class FakeClientEditorShell final : public FakeClientShellOf<ClientEditorShell> {
public:
    using FakeClientShellOf::FakeClientShellOf;
    // Hands out the field itself, so what the flow changes in the inputs can be read by the test
    // afterwards.
    ClientEditorInputs& clientEditorInputs() override { return inputs; }
    QCoro::Task<bool> confirmPassportClearing(ClientRecord) override { co_return clearPassport; }

    ClientEditorInputs inputs;
    // The answer is no unless the test agrees to the clearing. The question itself isn't recorded.
    bool clearPassport = false;
};

}  // namespace nurv::testing
