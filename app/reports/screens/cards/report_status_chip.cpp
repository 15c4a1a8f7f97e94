/*
 * Builds a fixed-height, bold, pixel-sized label whose text and default colours come from the row
 * value chip helpers, so it matches the chips in list rows.
 */
#include "reports/screens/cards/report_status_chip.h"

#include "ui/kit/row_value_chip.h"
#include "ui/theme/app_colors.h"

#include <QLabel>

namespace nurv {

QLabel* reportStatusChip(const QString& text, bool good, QWidget* parent) {
    const AppColors& c = currentAppColors();
    const RowValueChip chip{text};
    ChipColors colors = rowValueChipColors(chip);
    // Replaces both colours at once; without the flag the pair that rowValueChipColors picked for
    // this text stays.
    if (good) colors = {c.successTint, c.success};
    auto* label = new QLabel(rowValueChipText(chip), parent);
    QFont font = label->font();
    font.setBold(true);
    font.setPixelSize(12);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setFixedHeight(kRowValueChipHeight);
    label->setMaximumWidth(kRowValueChipMaxWidth);
    label->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 14px; padding: 0 10px;")
                             .arg(colors.text.name(), colors.background.name()));
    return label;
}

}  // namespace nurv
