#include "ui/theme/text_theme.h"

#include <QStringList>

namespace nurv {
namespace {

struct StyleRow {
    const char* name;
    int pixelSize;
    const char* family;
    int weight;
    qreal lineHeight;
};

constexpr std::array<StyleRow, kTextStyleCount> kStyles = {{
    {"displayLarge", 57, "Unbounded", 600, 1.1},
    {"displayMedium", 45, "Unbounded", 600, 1.1},
    {"displaySmall", 36, "Unbounded", 600, 1.1},
    {"headlineLarge", 32, "Manrope", 700, 1.14},
    {"headlineMedium", 28, "Manrope", 700, 1.14},
    {"headlineSmall", 24, "Manrope", 600, 1.16},
    {"titleLarge", 22, "Manrope", 600, 1.18},
    {"titleMedium", 16, "Manrope", 500, 1.2},
    {"titleSmall", 14, "Manrope", 500, 1.24},
    {"bodyLarge", 16, "Manrope", 400, 1.24},
    {"bodyMedium", 14, "Manrope", 400, 1.24},
    {"bodySmall", 12, "Manrope", 400, 1.24},
    {"labelLarge", 14, "Manrope", 500, 1.18},
    {"labelMedium", 12, "Manrope", 500, 1.18},
    {"labelSmall", 11, "Manrope", 500, 1.18},
}};

}  // namespace

TextTheme baseTextTheme() {
    TextTheme theme;
    for (std::size_t i = 0; i < kTextStyleCount; ++i) {
        theme[i].name = QString::fromLatin1(kStyles[i].name);
        theme[i].font.setPixelSize(kStyles[i].pixelSize);
        theme[i].lineHeight = 1.0;
    }
    return theme;
}

TextTheme buildTextThemeOverrides(const TextTheme& base) {
    TextTheme theme = base;
    for (std::size_t i = 0; i < kTextStyleCount; ++i) {
        const StyleRow* row = nullptr;
        for (const StyleRow& candidate : kStyles) {
            if (theme[i].name == QLatin1String(candidate.name)) row = &candidate;
        }
        if (!row) continue;
        QFont& font = theme[i].font;
        font.setFamilies({QString::fromLatin1(row->family), QStringLiteral("Segoe UI"), QStringLiteral("Arial")});
        font.setWeight(static_cast<QFont::Weight>(row->weight));
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
        theme[i].lineHeight = row->lineHeight;
    }
    return theme;
}

}  // namespace nurv
