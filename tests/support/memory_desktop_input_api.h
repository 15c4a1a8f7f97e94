#pragma once
// An in-memory desktop input table for tests: a fixed screen size, and
// every `SendInput` batch recorded as its raw bytes.

#include "core/platform/desktop_input_api.h"

#include <memory>
#include <optional>
#include <vector>

namespace nurv {

struct MemoryDesktopInput {
    std::int32_t width = 1920;
    std::int32_t height = 1080;
    std::vector<std::vector<std::uint8_t>> batches;
    std::vector<std::int32_t> recordSizes;
    // How many records SendInput reports as inserted; all when unset.
    std::optional<std::uint32_t> inserted;
};

class MemoryDesktopInputApi final : public DesktopInputApi {
public:
    explicit MemoryDesktopInputApi(std::shared_ptr<MemoryDesktopInput> state) : state_(std::move(state)) {}
    std::int32_t GetSystemMetrics(std::int32_t index) override;
    std::uint32_t SendInput(std::uint32_t count, const std::uint8_t* records, std::int32_t recordSize) override;

private:
    std::shared_ptr<MemoryDesktopInput> state_;
};

DesktopInputApiLoader memoryDesktopInputLoader(std::shared_ptr<MemoryDesktopInput> state);

}  // namespace nurv
