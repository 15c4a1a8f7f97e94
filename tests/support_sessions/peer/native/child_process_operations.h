#pragma once
// A point computer's session signalling with python3-aiortc as an
// independent controller (independent_controller.py, a child process): the
// host's signals go to the child's standard input as JSON lines, the
// child's come back on its standard output with its report of the video it
// received; the audited actions are kept.

#include "core/base/enum_text.h"
#include "remote_support_fixture.h"

#include <QProcess>

#include <optional>
#include <vector>

namespace nurv::testing {

// The signals of one session carried to and from the child process.
class ChildProcessOperations final : public RemoteSessionOperations {
public:
    explicit ChildProcessOperations(QProcess& child) : child_(child) {}

    QCoro::Task<void> sendSignal(RemoteSignal signal) override {
        const Json line = Json{{"kind", remoteSignalKindWord(signal.kind)}, {"payload", signal.payload}};
        child_.write(QByteArray::fromStdString(line.dump() + "\n"));
        co_return;
    }
    QCoro::Task<SignalPollResult> pollSignals(std::string sessionId, std::int64_t afterSequence) override {
        readChild(sessionId);
        SignalPollResult result;
        result.status = RemoteServerSessionStatus::active;
        for (const ReceivedRemoteSignal& signal : received_) {
            if (signal.sequence > afterSequence) result.received.push_back(signal);
        }
        co_return result;
    }
    QCoro::Task<void> endSession(std::string, std::string, std::string) override { co_return; }
    QCoro::Task<void> recordAction(RemoteActionRecord record) override {
        actions.push_back(std::move(record));
        co_return;
    }

    // What the child reported once it had received its frames:
    // {"width", "height", "frames"}.
    std::optional<Json> videoReport;
    // The control messages the session audited.
    std::vector<RemoteActionRecord> actions;

private:
    void readChild(const std::string& sessionId) {
        while (child_.canReadLine()) {
            const Json line = Json::parse(child_.readLine().toStdString());
            const std::string kind = line.at("kind").get<std::string>();
            if (kind == "video") {
                videoReport = line.at("payload");
                continue;
            }
            const std::int64_t sequence = static_cast<std::int64_t>(received_.size()) + 1;
            received_.push_back(ReceivedRemoteSignal{
                sessionId, sequence, "child-" + std::to_string(sequence), RemoteSignalSender::controller,
                *parseEnumValueName<RemoteSignalKind>(kind), line.at("payload"), std::nullopt});
        }
    }

    QProcess& child_;
    std::vector<ReceivedRemoteSignal> received_;
};

}  // namespace nurv::testing
