#pragma once
// A window channel for tests of the application's side: records every call
// the application makes, answers each later on the event loop with what the
// test scripted, and plays the host's calls on the handler the application
// attached.

#include "app_window_channel.h"

#include <QTimer>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace nurv::testing {

class RecordingWindowChannel final : public AppWindowChannel {
public:
    std::vector<std::pair<std::string, std::string>> calls;  // method, argument
    // The reply of a method; a success with null when none is scripted.
    std::map<std::string, AppWindowCallResult> replies;

    void invokeMethod(const std::string& method, const std::string& argumentJson, ResultCallback onResult) override {
        calls.emplace_back(method, argumentJson);
        AppWindowCallResult result;
        result.ok = true;
        if (auto found = replies.find(method); found != replies.end()) result = found->second;
        QTimer::singleShot(0, [onResult = std::move(onResult), result]() mutable {
            if (onResult) onResult(std::move(result));
        });
    }
    QWidget* contentHost() override { return nullptr; }
    void setMethodCallHandler(MethodCallHandler handler) override { handler_ = std::move(handler); }

    bool hasHandler() const { return static_cast<bool>(handler_); }
    int callsOf(const std::string& method) const {
        int count = 0;
        for (const auto& call : calls) count += call.first == method ? 1 : 0;
        return count;
    }
    // As the host calling the application; false when no handler is attached.
    bool callApplication(const std::string& method, ResultCallback reply) {
        if (!handler_) return false;
        handler_(method, "null", std::move(reply));
        return true;
    }

    static AppWindowCallResult refusal(std::string code, std::string message) {
        AppWindowCallResult result;
        result.ok = false;
        result.errorCode = std::move(code);
        result.errorMessage = std::move(message);
        return result;
    }

private:
    MethodCallHandler handler_;
};

}  // namespace nurv::testing
