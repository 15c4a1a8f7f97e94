#pragma once
// The application's two colour sets (33 roles each, light and dark) and the
// active one. Views name a role of `currentAppColors()` when they are built;
// only the root view switches the active set, together with `appDarkMode`.

#include "core/base/value_notifier.h"

#include <QColor>

#include <string_view>
#include <utility>
#include <vector>

namespace nurv {

// Role, light value, dark value, as 0xAARRGGBB (sRGB).
#define NURV_APP_COLOR_ROLES(X)                   \
    X(text, 0xFF102A43, 0xFFE6EDF3)               \
    X(textSecondary, 0xFF455A6B, 0xFFB7C5D2)      \
    X(textMuted, 0xFF4B5C6B, 0xFF9AABBB)          \
    X(border, 0xFFDDE6EE, 0xFF26333F)             \
    X(borderStrong, 0xFFD5E0EA, 0xFF364655)       \
    X(pageBackground, 0xFFF4F7FA, 0xFF0F161D)     \
    X(titleBarBackground, 0xFF102E4A, 0xFF0A1016) \
    X(navItemFill, 0xFFEAF1F6, 0xFF16212B)        \
    X(navItemHover, 0xFFDCE8F0, 0xFF1E2B37)       \
    X(accent, 0xFF08A6D1, 0xFF3FB6D8)             \
    X(surface, 0xFFFFFFFF, 0xFF18222C)            \
    X(surfaceSubtle, 0xFFF8FAFC, 0xFF141D26)      \
    X(surfaceMuted, 0xFFF4F7FA, 0xFF1D2934)       \
    X(fieldFill, 0xFFFFFFFF, 0xFF121B23)          \
    X(primary, 0xFF07799C, 0xFF3FB6D8)            \
    X(primaryStrong, 0xFF06607C, 0xFF7FD3EA)      \
    X(primarySoft, 0xFF8FD8E9, 0xFF2C6F86)        \
    X(primaryTint, 0xFFE7F6FB, 0xFF12384A)        \
    X(onPrimary, 0xFFFFFFFF, 0xFF061C24)          \
    X(success, 0xFF08694C, 0xFF4FD1A1)            \
    X(successTint, 0xFFE3F4EC, 0xFF12372C)        \
    X(secondary, 0xFF08A6D1, 0xFF3FB6D8)          \
    X(danger, 0xFFC4312F, 0xFFFF7A73)             \
    X(dangerTint, 0xFFFDECEC, 0xFF3B1C1C)         \
    X(warningTint, 0xFFFFF1DB, 0xFF3A2A12)        \
    X(warning, 0xFF8A4F00, 0xFFF2B558)            \
    X(cardGradientStart, 0xFFF8FAFC, 0xFF1D2934)  \
    X(cardGradientMiddle, 0xFFFFFFFF, 0xFF18222C) \
    X(cardGradientEnd, 0xFFF2F7FA, 0xFF16232E)    \
    X(overlayBorder, 0xFFDDE6EE, 0xFF2C3A47)      \
    X(overlaySurface, 0xFFFFFFFF, 0xFF1C2731)     \
    X(overlaySurfaceAlt, 0xFFF8FAFC, 0xFF212D38)  \
    X(barrier, 0x38102A43, 0x99000000)

struct AppColors {
    bool isDark = false;
#define NURV_APP_COLOR_FIELD(name, light, dark) QColor name;
    NURV_APP_COLOR_ROLES(NURV_APP_COLOR_FIELD)
#undef NURV_APP_COLOR_FIELD

    // Every role with its colour, in field order.
    std::vector<std::pair<std::string_view, QColor>> roles() const;
};

const AppColors& lightAppColors();
const AppColors& darkAppColors();

// The active set: `lightAppColors` until the root view switches it.
const AppColors& currentAppColors();
// Whether the dark set is active; listeners hear every switch.
ValueNotifier<bool>& appDarkMode();
// Makes the light or dark set active and tells `appDarkMode` (the root
// view's step when the effective dark flag changed); then the windows that
// are open are restyled in place (`restyleOpenWindows`), not built anew.
void setAppDarkMode(bool dark);

// `dark` when the active set is the dark one, else `light`.
QColor pickLightOrDarkColor(const QColor& light, const QColor& dark);

}  // namespace nurv
