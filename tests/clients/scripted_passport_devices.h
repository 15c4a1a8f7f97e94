#pragma once
// The passport picker and scanner of the client form as the tests script
// them: the picker answers (or fails with) the text it is given and says
// whether it has a camera; every scan waits for the test's result, handed
// out in start order.

#include "clients/flow/passport_capture.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace nurv::testing {

class ScriptedPassportPicker final : public PassportImagePicker {
public:
    bool cameraAvailable() const override { return camera; }
    QCoro::Task<std::optional<std::string>> pickImage(PassportImageSource source,
                                                      PassportPickerOptions options) override {
        asked.push_back(source);
        lastOptions = options;
        if (error) std::rethrow_exception(error);
        if (failure) throw std::runtime_error(*failure);
        co_return answer;
    }
    bool camera = true;
    std::optional<std::string> answer;
    std::optional<std::string> failure;
    // A failure of another kind than the text's, thrown first.
    std::exception_ptr error;
    std::vector<PassportImageSource> asked;
    PassportPickerOptions lastOptions;
};

class ScriptedPassportScanner final : public PassportScanner {
public:
    QCoro::Task<std::optional<std::string>> scanDocument() override {
        Completion<std::optional<std::string>> run;
        runs.push_back(run);
        co_return co_await run;
    }
    std::vector<Completion<std::optional<std::string>>> runs;
};

}  // namespace nurv::testing
