/*
 * Serves the screen size from, and copies each input batch into, a state object shared with the
 * test.
 */
#include "support/memory_desktop_input_api.h"

#include <algorithm>

namespace nurv {

std::int32_t MemoryDesktopInputApi::GetSystemMetrics(std::int32_t index) {
    if (index == SM_CXSCREEN) return state_->width;
    if (index == SM_CYSCREEN) return state_->height;
    return 0;
}

std::uint32_t MemoryDesktopInputApi::SendInput(std::uint32_t count, const std::uint8_t* records,
                                               std::int32_t recordSize) {
    // A negative record size counts as 0, so the batch is stored empty while recordSizes keeps the
    // number passed.
    const std::size_t bytes = std::size_t{count} * static_cast<std::size_t>(std::max(recordSize, 0));
    state_->batches.emplace_back(records, records + bytes);
    state_->recordSizes.push_back(recordSize);
    // A scripted count changes the answer alone; the batch above stays recorded whole.
    return state_->inserted ? *state_->inserted : count;
}

DesktopInputApiLoader memoryDesktopInputLoader(std::shared_ptr<MemoryDesktopInput> state) {
    return [state]() -> std::unique_ptr<DesktopInputApi> { return std::make_unique<MemoryDesktopInputApi>(state); };
}

}  // namespace nurv
