/*
 * Keeps two static palettes and marks a widget with its mode in a dynamic property. `appPaletteOf`
 * climbs from a widget to the nearest mark and returns one of the two sets, so the mark on one
 * host serves the widgets parented below it. After a new registration the lookup must be asked
 * again: a reference held from before still points to the old mode's set.
 */
#include "ui/theme/app_palette.h"

#include <QVariant>
#include <QWidget>

namespace nurv {
namespace {

constexpr const char* kPaletteProperty = "nurvAppPalette";

AppPalette buildPalette(bool dark) {
    AppPalette palette;
    palette.isDark = dark;
#define NURV_APP_PALETTE_SET(name, light, darkValue) \
    palette.name = QColor::fromRgba(dark ? static_cast<QRgb>(darkValue) : static_cast<QRgb>(light));
    NURV_APP_PALETTE_ROLES(NURV_APP_PALETTE_SET)
#undef NURV_APP_PALETTE_SET
    return palette;
}

}  // namespace

std::vector<std::pair<std::string_view, QColor>> AppPalette::roles() const {
    std::vector<std::pair<std::string_view, QColor>> list;
#define NURV_APP_PALETTE_ENTRY(name, light, dark) list.emplace_back(#name, name);
    NURV_APP_PALETTE_ROLES(NURV_APP_PALETTE_ENTRY)
#undef NURV_APP_PALETTE_ENTRY
    return list;
}

const AppPalette& lightAppPalette() {
    static const AppPalette palette = buildPalette(false);
    return palette;
}

const AppPalette& darkAppPalette() {
    static const AppPalette palette = buildPalette(true);
    return palette;
}

void registerAppPalette(QWidget* themeHost, bool dark) {
    if (themeHost) themeHost->setProperty(kPaletteProperty, dark ? QStringLiteral("dark") : QStringLiteral("light"));
}

const AppPalette& appPaletteOf(const QWidget* context) {
    for (const QWidget* widget = context; widget; widget = widget->parentWidget()) {
        const QVariant mark = widget->property(kPaletteProperty);
        // An unset property reads as an invalid variant; the climb then goes on, also from a
        // dialog to its parent window.
        if (!mark.isValid()) continue;
        return mark.toString() == QStringLiteral("dark") ? darkAppPalette() : lightAppPalette();
    }
    return lightAppPalette();
}

}  // namespace nurv
