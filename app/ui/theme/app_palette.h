#pragma once
// The smaller colour set (22 roles) of the main window's top bar and window
// buttons. The theme host registers it on the widget that carries the theme;
// `appPaletteOf` finds it from any widget below.

#include <QColor>

#include <string_view>
#include <utility>
#include <vector>

class QWidget;

namespace nurv {

#define NURV_APP_PALETTE_ROLES(X)              \
    X(background, 0xFFF4F6F8, 0xFF0F161D)      \
    X(surface, 0xFFFFFFFF, 0xFF18222C)         \
    X(surfaceSubtle, 0xFFF8FAFB, 0xFF121B23)   \
    X(text, 0xFF13202B, 0xFFE6EDF3)            \
    X(textMuted, 0xFF4B5C6B, 0xFF9AABBB)       \
    X(border, 0xFFDCE3EA, 0xFF26333F)          \
    X(borderStrong, 0xFFC9D3DD, 0xFF334352)    \
    X(brandBackground, 0xFF102E4A, 0xFF0A1016) \
    X(onBrand, 0xFFFFFFFF, 0xFFE6EDF3)         \
    X(onBrandMuted, 0xFFB8C7D6, 0xFF8FA1B2)    \
    X(brandAccent, 0xFF07799C, 0xFF3FB6D8)     \
    X(onBrandAccent, 0xFFFFFFFF, 0xFF061C24)   \
    X(primary, 0xFF07799C, 0xFF3FB6D8)         \
    X(primaryStrong, 0xFF06607C, 0xFF7FD3EA)   \
    X(onPrimary, 0xFFFFFFFF, 0xFF061C24)       \
    X(primaryTint, 0xFFE1F1F6, 0xFF12384A)     \
    X(success, 0xFF08694C, 0xFF4FD1A1)         \
    X(successTint, 0xFFE3F4EC, 0xFF12372C)     \
    X(warning, 0xFF8A4F00, 0xFFF2B558)         \
    X(warningTint, 0xFFFFF1DB, 0xFF3A2A12)     \
    X(danger, 0xFFC4312F, 0xFFFF7A73)          \
    X(dangerBorder, 0xFFE8A8A6, 0xFF6B2A28)

struct AppPalette {
    bool isDark = false;
#define NURV_APP_PALETTE_FIELD(name, light, dark) QColor name;
    NURV_APP_PALETTE_ROLES(NURV_APP_PALETTE_FIELD)
#undef NURV_APP_PALETTE_FIELD

    std::vector<std::pair<std::string_view, QColor>> roles() const;
};

const AppPalette& lightAppPalette();
const AppPalette& darkAppPalette();

// Registers the palette of the mode as the only palette extension of the
// widget's theme (replacing an earlier one).
void registerAppPalette(QWidget* themeHost, bool dark);
// The palette registered on the widget or its nearest ancestor that carries
// one; `lightAppPalette` when none does.
const AppPalette& appPaletteOf(const QWidget* context);

}  // namespace nurv
