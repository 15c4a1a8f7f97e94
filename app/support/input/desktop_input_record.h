#pragma once
// One record of a `SendInput` batch and the batch's sending: the records
// are written, in order, as the 40-byte `INPUT` structures of 64-bit
// Windows into one block.

#include "core/platform/desktop_input_api.h"
#include "support/remote_session_interfaces.h"

#include <array>
#include <cstdint>
#include <vector>

namespace nurv {

struct DesktopInputRecord {
    std::uint32_t type = INPUT_MOUSE;
    // Mouse records.
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::uint32_t mouseData = 0;
    // Keyboard records.
    std::uint16_t wVk = 0;
    std::uint16_t wScan = 0;
    // The flags of either kind.
    std::uint32_t dwFlags = 0;

    static DesktopInputRecord mouse(std::int32_t dx, std::int32_t dy, std::uint32_t mouseData, std::uint32_t flags);
    static DesktopInputRecord keyboard(std::uint16_t virtualKey, std::uint16_t scan, std::uint32_t flags);
    bool operator==(const DesktopInputRecord&) const = default;
};

// The record's 40 bytes (little-endian, padding and unused bytes 0).
std::array<std::uint8_t, kInputRecordSize> desktopInputRecordBytes(const DesktopInputRecord& record);

// One SendInput call with the whole batch; accepted only when every record
// was inserted.
InjectionResult sendDesktopInputs(DesktopInputApi& api, const std::vector<DesktopInputRecord>& records);

}  // namespace nurv
