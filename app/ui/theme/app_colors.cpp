/*
 * Builds the light and dark colour sets from the role list, each once on first use, and keeps a
 * pointer to the active one. Until the first switch the pointer is null, which reads as light.
 * `setAppDarkMode` moves the pointer, then sets the notifier, then restyles open windows, so
 * listeners already read the new set.
 */
#include "ui/theme/app_colors.h"

#include "ui/theme/theme_restyle.h"

namespace nurv {
namespace {

AppColors buildColors(bool dark) {
    AppColors colors;
    colors.isDark = dark;
// `fromRgba` keeps the alpha byte, which `QColor(QRgb)` would drop: `barrier` needs its 0x38 or
// 0x99.
#define NURV_APP_COLOR_SET(name, light, darkValue) \
    colors.name = QColor::fromRgba(dark ? static_cast<QRgb>(darkValue) : static_cast<QRgb>(light));
    NURV_APP_COLOR_ROLES(NURV_APP_COLOR_SET)
#undef NURV_APP_COLOR_SET
    return colors;
}

const AppColors* activeColors = nullptr;

}  // namespace

std::vector<std::pair<std::string_view, QColor>> AppColors::roles() const {
    std::vector<std::pair<std::string_view, QColor>> list;
#define NURV_APP_COLOR_ENTRY(name, light, dark) list.emplace_back(#name, name);
    NURV_APP_COLOR_ROLES(NURV_APP_COLOR_ENTRY)
#undef NURV_APP_COLOR_ENTRY
    return list;
}

const AppColors& lightAppColors() {
    static const AppColors colors = buildColors(false);
    return colors;
}

const AppColors& darkAppColors() {
    static const AppColors colors = buildColors(true);
    return colors;
}

const AppColors& currentAppColors() { return activeColors ? *activeColors : lightAppColors(); }

ValueNotifier<bool>& appDarkMode() {
    static ValueNotifier<bool> notifier(false);
    return notifier;
}

void setAppDarkMode(bool dark) {
    // Stays usable after the switch, since it refers to a static set and not to the pointer.
    const AppColors& before = currentAppColors();
    activeColors = dark ? &darkAppColors() : &lightAppColors();
    appDarkMode().set(dark);
    // The widgets there are keep what they hold and take the new colours.
    restyleOpenWindows(before, currentAppColors());
}

QColor pickLightOrDarkColor(const QColor& light, const QColor& dark) {
    return currentAppColors().isDark ? dark : light;
}

}  // namespace nurv
