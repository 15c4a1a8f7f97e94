#pragma once

#include "core/startup/window_manager.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace nurv::testing {

// Records every call in order, e.g. "initialize", "titleBarHidden buttons=0",
// "background 255,15,22,29". Can be told to fail a call.
class RecordingWindowManager final : public WindowManager {
public:
    void initialize() override { record("initialize"); }
    void setTitleBarHidden(bool windowButtonsVisible) override {
        record(std::string("titleBarHidden buttons=") + (windowButtonsVisible ? "1" : "0"));
    }
    void setBackgroundColor(const ArgbColor& c) override {
        record("background " + std::to_string(c.alpha) + "," + std::to_string(c.red) + "," + std::to_string(c.green) +
               "," + std::to_string(c.blue));
    }

    void minimize() override { record("minimize"); }
    void maximize() override {
        record("maximize");
        maximized = true;
    }
    void restore() override {
        record("restore");
        maximized = false;
    }
    bool isMaximized() override {
        record("isMaximized");
        return maximized;
    }
    void close() override { record("close"); }

    std::vector<std::string> calls;
    bool maximized = false;  // what isMaximized answers; maximize and restore set it
    std::string failOn;      // a call whose name starts with this throws

private:
    void record(const std::string& call) {
        calls.push_back(call);
        if (!failOn.empty() && call.rfind(failOn, 0) == 0) throw std::runtime_error("window call failed: " + call);
    }
};

}  // namespace nurv::testing
