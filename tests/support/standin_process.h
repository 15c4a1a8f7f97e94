#pragma once
// The stand-in server (tools/standin_server) as a child process of a test:
// started on a free port over a data folder of the test's own, stopped, and
// started again on the same port over the same state; its request log read
// back.

#include <QProcess>

#include <filesystem>
#include <string>
#include <vector>

namespace nurv::testing {

class PrivateNetwork;

class StandinProcess {
public:
    // The state and request log go to `dataFolder`.
    explicit StandinProcess(std::filesystem::path dataFolder);
    ~StandinProcess();
    StandinProcess(const StandinProcess&) = delete;
    StandinProcess& operator=(const StandinProcess&) = delete;

    // Starts the server (on the port of the last start, else a free one) and
    // waits until it listens; false, with the reason in failureText(), when it
    // does not. `extraArguments` go after the data folder and port.
    bool start(const std::vector<std::string>& extraArguments = {});
    // Ends the server and waits until it has gone.
    void stop();
    bool running() const { return process_.state() != QProcess::NotRunning; }
    // Freezes the running server (SIGSTOP): its port still takes connections
    // and requests, and nothing is answered until `resume` (SIGCONT). False
    // when no server runs or the signal cannot be sent. A server started
    // inside a private network runs under its launcher: not for that one.
    bool pause();
    bool resume();

    // The next start runs inside `network` (it must outlive the server) on
    // `port`, e.g. the address the build's programs have compiled in.
    void runInside(const PrivateNetwork& network, int port) {
        network_ = &network;
        port_ = port;
    }

    int port() const { return port_; }
    std::string baseUrl() const;
    const std::string& failureText() const { return failure_; }
    // The request log: one "METHOD /path" a line, in order.
    std::vector<std::string> requestLog() const;
    std::filesystem::path stateFile() const { return dataFolder_ / "standin_state.json"; }

    // The stand-in's executable in this build, found from the test
    // executable's folder upwards; empty when there is none.
    static std::filesystem::path executable();

private:
    std::filesystem::path dataFolder_;
    QProcess process_;
    const PrivateNetwork* network_ = nullptr;
    int port_ = 0;
    std::string failure_;
};

}  // namespace nurv::testing
