#pragma once
// The state chip of list rows: 28 px high, at most 120 px wide, bold text.

#include <QColor>
#include <QString>

namespace nurv {

struct RowValueChip {
    QString text;  // "-" when empty
    bool accent = false;
    bool alert = false;
};

struct ChipColors {
    QColor background;
    QColor text;
};

inline constexpr int kRowValueChipHeight = 28;
inline constexpr int kRowValueChipMaxWidth = 120;

// Alert wins (danger), then accent (primary), else the warning pair.
ChipColors rowValueChipColors(const RowValueChip& chip);
QString rowValueChipText(const RowValueChip& chip);

}  // namespace nurv
