#pragma once
// The fifteen text styles of the theme: the base sizes, and the overrides
// that give every style its family ("Unbounded" for display, "Manrope"
// otherwise, both falling back to "Segoe UI" and "Arial"), weight and line
// height with letter spacing 0.

#include <QFont>
#include <QString>

#include <array>
#include <cstddef>

namespace nurv {

struct TextStyle {
    QString name;  // "displayLarge" ... "labelSmall"
    QFont font;
    qreal lineHeight = 1.0;  // multiple of the font size
};

inline constexpr std::size_t kTextStyleCount = 15;
using TextTheme = std::array<TextStyle, kTextStyleCount>;

// The base text theme: style names and pixel sizes, the application font.
TextTheme baseTextTheme();
// The same styles with the application's families, weights and line heights.
TextTheme buildTextThemeOverrides(const TextTheme& base);

}  // namespace nurv
