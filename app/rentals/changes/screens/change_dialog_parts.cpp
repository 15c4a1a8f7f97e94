#include "rentals/changes/screens/change_dialog_parts.h"

#include "core/base/text.h"
#include "core/text/money_format.h"
#include "ui/theme/app_colors.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace nurv {

QScrollArea* changeDialogScrollArea(const QString& name, QVBoxLayout*& column) {
    auto* area = new QScrollArea;
    area->setObjectName(name);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content lies on the dialog's surface, not on a panel of its own.
    area->setStyleSheet(QStringLiteral("QScrollArea, QWidget#%1-content { background: transparent; }").arg(name));
    area->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setObjectName(name + QStringLiteral("-content"));
    column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(8);
    area->setWidget(content);
    return area;
}

QLabel* changeDialogTextLine(const QString& text, const QString& name, bool muted, bool bold) {
    const AppColors& colors = currentAppColors();
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;%2")
                             .arg((muted ? colors.textSecondary : colors.text).name(),
                                  bold ? QStringLiteral(" font-weight: 700;") : QString()));
    return label;
}

QString changeDialogMoney(double amount) { return toQString(formatRublesExact(std::isfinite(amount) ? amount : 0)); }

}  // namespace nurv
