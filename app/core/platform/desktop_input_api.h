#pragma once
// The desktop's system input functions: the primary screen's size and the
// insertion of a batch of `INPUT` records (40 bytes each, the layout of
// 64-bit Windows) into the system input stream. `loadDesktopInputApi`
// binds this desktop's table (the X display through XTest); it raises
// OperatingSystemError when there is no display or no XTest.

#include <cstdint>
#include <functional>
#include <memory>

namespace nurv {

inline constexpr std::int32_t SM_CXSCREEN = 0;
inline constexpr std::int32_t SM_CYSCREEN = 1;
inline constexpr std::int32_t kInputRecordSize = 40;

inline constexpr std::uint32_t INPUT_MOUSE = 0;
inline constexpr std::uint32_t INPUT_KEYBOARD = 1;
inline constexpr std::uint32_t MOUSEEVENTF_MOVE = 0x0001;
inline constexpr std::uint32_t MOUSEEVENTF_LEFTDOWN = 0x0002;
inline constexpr std::uint32_t MOUSEEVENTF_LEFTUP = 0x0004;
inline constexpr std::uint32_t MOUSEEVENTF_RIGHTDOWN = 0x0008;
inline constexpr std::uint32_t MOUSEEVENTF_RIGHTUP = 0x0010;
inline constexpr std::uint32_t MOUSEEVENTF_MIDDLEDOWN = 0x0020;
inline constexpr std::uint32_t MOUSEEVENTF_MIDDLEUP = 0x0040;
inline constexpr std::uint32_t MOUSEEVENTF_WHEEL = 0x0800;
inline constexpr std::uint32_t MOUSEEVENTF_ABSOLUTE = 0x8000;
inline constexpr std::uint32_t KEYEVENTF_KEYUP = 0x0002;
inline constexpr std::uint32_t KEYEVENTF_UNICODE = 0x0004;

class DesktopInputApi {
public:
    virtual ~DesktopInputApi() = default;
    virtual std::int32_t GetSystemMetrics(std::int32_t index) = 0;
    // Returns the number of records inserted.
    virtual std::uint32_t SendInput(std::uint32_t count, const std::uint8_t* records, std::int32_t recordSize) = 0;
};

using DesktopInputApiLoader = std::function<std::unique_ptr<DesktopInputApi>()>;

std::unique_ptr<DesktopInputApi> loadDesktopInputApi();

}  // namespace nurv
