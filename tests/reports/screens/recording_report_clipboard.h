#pragma once
// A clipboard that records what the reports wrote and can refuse a write.

#include "reports/screens/evening/report_clipboard.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace nurv::testing {

class RecordingReportClipboard final : public ReportClipboard {
public:
    void writeText(const std::string& text) override {
        if (refuse) throw std::runtime_error("clipboard is owned by another program");
        texts.push_back(text);
    }
    std::vector<std::string> texts;
    bool refuse = false;
};

}  // namespace nurv::testing
