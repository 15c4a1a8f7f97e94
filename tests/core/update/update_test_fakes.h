/*
 * Stands in for the shell, the queues and the launcher around the update service, with no window,
 * network or process behind them. A test sets the public fields to script the answers, runs the
 * service, and reads the recorded lists afterwards. Most coroutines finish without suspending, so
 * the service runs straight through them; the forced push is the exception and can be held at a
 * gate.
 */
#pragma once
// Fakes of what the update service asks of the shell, the sync engine and
// the process launcher, plus a manifest body for the fake server.

#include "core/async/async_completion.h"
#include "core/crypto/digests.h"
#include "core/update/process_launcher.h"
#include "core/update/update_queue_services.h"
#include "core/update/update_shell.h"

#include <QCoroTask>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace nurv::testing {

class FakeUpdateShell : public UpdateShell {
public:
    // Returned by reference, as is the busy flag, so what the service writes lands in the public
    // fields and a test can set them before a run.
    UpdateShellFlags& updateFlags() override { return flags; }
    bool& busyFlag() override { return busy; }
    bool viewMounted() const override { return mounted; }
    void showStatusText(const std::string& text) override {
        status.push_back(text);
        ++statusCounter;
    }
    void appendDebugLog(const std::string& line) override { logLines.push_back(line); }
    void setUnsentOperationCount(int count) override { unsent = count; }
    QCoro::Task<std::optional<bool>> presentUpdateOffer(const UpdateManifest& manifest) override {
        // The manifest is copied, so the record stays valid after the caller's object is gone.
        offers.push_back(manifest);
        // Empty unless a test sets it, so accepting or declining the offer has to be scripted
        // explicitly.
        co_return offerAnswer;
    }
    QCoro::Task<void> presentMandatoryUpdateScreen(const UpdateManifest& manifest) override {
        mandatoryScreens.push_back(manifest);
        co_return;
    }

    bool logged(const std::string& part) const {
        for (const std::string& line : logLines) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }
    // Returns an empty string when nothing was shown, since back() on an empty vector is
    // undefined.
    std::string lastStatus() const { return status.empty() ? "" : status.back(); }

    UpdateShellFlags flags;
    bool busy = false;
    bool mounted = true;
    std::vector<std::string> status;
    int statusCounter = 0;
    std::vector<std::string> logLines;
    // No real count is negative, so -1 tells "never reported" apart from a reported zero.
    int unsent = -1;
    std::optional<bool> offerAnswer;
    std::vector<UpdateManifest> offers;
    std::vector<UpdateManifest> mandatoryScreens;
};

// The counts are scripted, and `calls` keeps the order of the registering and sending steps.
// Counting queries are not recorded, so the service may count as often as it likes without
// changing an expected list.
class FakeUpdateQueues : public UpdateQueueServices {
public:
    BackendKind backendKind() const override { return kind; }
    QCoro::Task<int> countPendingOutboxEvents() override { co_return outbox; }
    QCoro::Task<int> countPendingClientPhotos() override { co_return photos; }
    QCoro::Task<void> ensureSyncDeviceRegistration() override {
        calls.push_back("register");
        co_return;
    }
    QCoro::Task<UpdatePushCounts> pushOutboxEventsForced() override {
        calls.push_back("push");
        // The call is already recorded here, so a test can see that the push began while it hangs.
        // The outbox count stays as it was until the gate opens.
        if (pushHangs) co_await pushGate;
        // A non-zero outboxAfterPush plays a push that leaves events behind: with outbox 5 and
        // outboxAfterPush 2, the service counts 5 before the push and 2 after it. The counts
        // returned below are fixed and do not follow from these.
        outbox = outboxAfterPush;
        co_return UpdatePushCounts{2, 3};
    }
    QCoro::Task<int> uploadPendingClientPhotos() override {
        calls.push_back("photos");
        // The queue empties whatever its size, yet the reported number is always 1.
        photos = 0;
        co_return 1;
    }
    QCoro::Task<int> syncThenRefreshCashDrawer() override {
        calls.push_back("cash");
        co_return 4;
    }
    QCoro::Task<int> countPendingLegacyOperations() override { co_return legacyOperations; }
    QCoro::Task<int> countPendingLegacyPhotos() override { co_return 0; }
    QCoro::Task<std::string> legacyDeviceId() override { co_return "device-1"; }
    QCoro::Task<UpdateLegacySendCounts> sendLegacyOperations(std::string deviceId) override {
        // The device id becomes part of the entry, so "legacy-send device-1" proves that the id
        // from legacyDeviceId was handed on.
        calls.push_back("legacy-send " + deviceId);
        legacyOperations = 0;
        co_return UpdateLegacySendCounts{"ok", 2, 0};
    }
    QCoro::Task<int> uploadLegacyClientPhotos(std::string deviceId) override {
        calls.push_back("legacy-photos " + deviceId);
        co_return 0;
    }

    BackendKind kind = BackendKind::next;
    int outbox = 0;
    int outboxAfterPush = 0;
    int photos = 0;
    int legacyOperations = 0;
    bool pushHangs = false;
    // A hanging push waits here until the test lets it go.
    Completion<void> pushGate;
    std::vector<std::string> calls;
};

struct RecordedLaunch {
    std::string program;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
    std::filesystem::path workingFolder;
};

// Records the start; `stateText` (when set) is written into the state file
// as the script would; `startFailure` (when set) is raised as the process
// launcher raises a program that cannot start.
class RecordingLauncher : public ProcessLauncher {
public:
    std::unique_ptr<LaunchedProcess> start(const std::string& program, const std::vector<std::string>& arguments,
                                           const std::map<std::string, std::string>& extraEnvironment,
                                           const std::filesystem::path& workingFolder) override;

    std::vector<RecordedLaunch> launches;
    // Set by default, so a plain launch leaves a state file behind. Resetting it to empty plays a
    // script that never wrote one.
    std::optional<std::string> stateText = "2026-01-01T03:00:00  ready for parent exit";
    int exitCode = 1;
    std::optional<std::string> startFailure;
};

inline std::string sha256HexOf(const std::string& bytes) { return sha256HexOfText(bytes); }

// Creates the parent folders and replaces any earlier content. Binary mode keeps the bytes exact,
// where text mode on Windows would turn "\n" into "\r\n" and change a digest. The temporary stream
// closes at the end of its statement, so the file is complete on return.
inline void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace nurv::testing
