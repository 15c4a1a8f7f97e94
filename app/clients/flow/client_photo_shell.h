#pragma once
// What the client photo and scan flows need of the application shell: the
// backend in use and its database, the status notice, the debug log, the
// set of clients whose passport scan runs, the photo queue reload and the
// card's pickers. The shell implements it; tests fake it.

#include "cache/records/client_record.h"
#include "clients/scanning/passport_scanner.h"
#include "core/base/clock.h"
#include "core/enums/enums_core.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace nurv {

class BackgroundWorkerPool;
class MainDatabase;

class ClientPhotoShell {
public:
    virtual ~ClientPhotoShell() = default;

    virtual BackendKind backendKind() const = 0;
    virtual MainDatabase& mainDatabase() = 0;
    virtual const Clock& clock() const = 0;
    // The pool photo files are read in; nothing for the shared one.
    virtual BackgroundWorkerPool* workerPool() { return nullptr; }

    // False once the shell's screen is gone: notices and state changes are
    // dropped then.
    virtual bool isShellMounted() const = 0;
    // Replaces the status notice of the top bar.
    virtual void showStatusNotice(const std::string& text) = 0;
    virtual void appendDebugLog(const std::string& line) = 0;
    // Adds the client to, or removes it from, the set of running passport
    // scans (keyed by the client's numeric id).
    virtual void markPassportScanRunning(std::int64_t clientId, bool running) = 0;
    virtual void refreshOpenClientDialog() = 0;
    // The queue of the backend in use and the count of waiting changes
    // (operations plus photos) read again into the shell's state.
    virtual void reloadClientPhotoQueue() = 0;

    // The client chosen in the clients section.
    virtual std::optional<ClientRecord> selectedClient() const = 0;
    // The shell's exclusive busy action: nothing runs while another does; a
    // failure is reported under the title and not raised.
    virtual QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action, std::string title) = 0;
    // One image file picked by the operator; nothing when cancelled.
    virtual QCoro::Task<std::optional<std::string>> pickClientImageFile() = 0;
    virtual PassportScanner& passportScanner() = 0;
    // Lets a flow go on after its caller returned (a scan outlives the
    // card's busy action); the default lets the task run on by itself.
    virtual void keepInBackground(QCoro::Task<void> task) { static_cast<void>(std::move(task)); }
};

}  // namespace nurv
