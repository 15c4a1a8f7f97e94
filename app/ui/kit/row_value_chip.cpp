/*
 * Chooses a chip's colour pair from its flags, using the palette current at each call, and its
 * shown text.
 */
#include "ui/kit/row_value_chip.h"

#include "ui/theme/app_colors.h"

namespace nurv {

ChipColors rowValueChipColors(const RowValueChip& chip) {
    const AppColors& c = currentAppColors();
    if (chip.alert) return {c.dangerTint, c.danger};
    if (chip.accent) return {c.primaryTint, c.primaryStrong};
    return {c.warningTint, c.warning};
}

// Text made only of spaces is not empty and stays.
QString rowValueChipText(const RowValueChip& chip) { return chip.text.isEmpty() ? QStringLiteral("-") : chip.text; }

}  // namespace nurv
