#pragma once
// Message channels between threads. A receive channel belongs to the thread
// that made it and hands each message to its listener on that thread's
// event loop, in the order sent; its send endpoint (WorkerPort) may be used
// from any thread. A message moves into the channel: its byte buffers are
// handed over, not copied. Sending on a closed channel raises StateError;
// messages still queued when a channel closes are dropped.

#include "core/base/json.h"

#include <functional>
#include <memory>
#include <string>

namespace nurv {

struct WorkerChannelCore;
class WorkerPort;

// A message: a JSON map, and the endpoint a "ready" message hands over.
struct WorkerMessage {
    Json body;
    std::shared_ptr<WorkerPort> port;
};

class WorkerPort {
public:
    explicit WorkerPort(std::shared_ptr<WorkerChannelCore> core) : core_(std::move(core)) {}
    void post(WorkerMessage message) const;
    const std::string& name() const;

private:
    std::shared_ptr<WorkerChannelCore> core_;
};

class WorkerReceiveChannel {
public:
    // Made on the thread whose event loop delivers its messages.
    explicit WorkerReceiveChannel(std::string name);
    ~WorkerReceiveChannel();
    WorkerReceiveChannel(const WorkerReceiveChannel&) = delete;
    WorkerReceiveChannel& operator=(const WorkerReceiveChannel&) = delete;

    // The one listener; replaced by a later call.
    void listen(std::function<void(WorkerMessage)> listener);
    std::shared_ptr<WorkerPort> sendPort() const;
    // Stops delivery and refuses later sends; on the channel's own thread.
    void close();
    bool closed() const;

private:
    std::shared_ptr<WorkerChannelCore> core_;
};

}  // namespace nurv
