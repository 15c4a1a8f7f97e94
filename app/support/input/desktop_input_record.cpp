#include "support/input/desktop_input_record.h"

#include <cstring>

namespace nurv {

namespace {

void putU32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void putU16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

DesktopInputRecord DesktopInputRecord::mouse(std::int32_t dx, std::int32_t dy, std::uint32_t mouseData,
                                             std::uint32_t flags) {
    DesktopInputRecord record;
    record.type = INPUT_MOUSE;
    record.dx = dx;
    record.dy = dy;
    record.mouseData = mouseData;
    record.dwFlags = flags;
    return record;
}

DesktopInputRecord DesktopInputRecord::keyboard(std::uint16_t virtualKey, std::uint16_t scan, std::uint32_t flags) {
    DesktopInputRecord record;
    record.type = INPUT_KEYBOARD;
    record.wVk = virtualKey;
    record.wScan = scan;
    record.dwFlags = flags;
    return record;
}

std::array<std::uint8_t, kInputRecordSize> desktopInputRecordBytes(const DesktopInputRecord& record) {
    // time and dwExtraInfo stay 0.
    std::array<std::uint8_t, kInputRecordSize> bytes{};
    putU32(bytes.data(), record.type);
    if (record.type == INPUT_KEYBOARD) {
        putU16(bytes.data() + 8, record.wVk);
        putU16(bytes.data() + 10, record.wScan);
        putU32(bytes.data() + 12, record.dwFlags);
    } else {
        putU32(bytes.data() + 8, static_cast<std::uint32_t>(record.dx));
        putU32(bytes.data() + 12, static_cast<std::uint32_t>(record.dy));
        putU32(bytes.data() + 16, record.mouseData);
        putU32(bytes.data() + 20, record.dwFlags);
    }
    return bytes;
}

InjectionResult sendDesktopInputs(DesktopInputApi& api, const std::vector<DesktopInputRecord>& records) {
    if (records.empty()) return {false, "empty desktop input batch"};
    // One block for the whole batch, released on every path.
    std::vector<std::uint8_t> block(records.size() * kInputRecordSize);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto bytes = desktopInputRecordBytes(records[i]);
        std::memcpy(block.data() + i * kInputRecordSize, bytes.data(), bytes.size());
    }
    const auto count = static_cast<std::uint32_t>(records.size());
    if (api.SendInput(count, block.data(), kInputRecordSize) != count)
        return {false, "Windows did not accept the complete desktop input batch"};
    return {true, std::nullopt};
}

}  // namespace nurv
