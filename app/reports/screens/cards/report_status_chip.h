#pragma once
// The state chip of the report cards (the row chip's size): green when
// marked good, the warning colours otherwise.

#include <QString>

class QLabel;
class QWidget;

namespace nurv {

QLabel* reportStatusChip(const QString& text, bool good, QWidget* parent);

}  // namespace nurv
