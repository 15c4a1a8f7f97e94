#include "ui/records/client_passport_field.h"

#include "ui/theme/app_colors.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {

namespace {

QPixmap fieldIcon(bool locked, const QColor& color) {
    QPixmap pixmap(36, 36);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 2.6));
    if (locked) {  // a closed padlock
        p.drawRoundedRect(QRectF(8, 16, 20, 15), 3, 3);
        p.drawArc(QRectF(11, 6, 14, 18), 0, 180 * 16);
        p.drawLine(QPointF(11, 15), QPointF(11, 16));
        p.drawLine(QPointF(25, 15), QPointF(25, 16));
    } else {  // an identity badge
        p.drawRoundedRect(QRectF(4, 8, 28, 20), 3, 3);
        p.drawEllipse(QPointF(13, 17), 3.5, 3.5);
        p.drawLine(QPointF(20, 15), QPointF(28, 15));
        p.drawLine(QPointF(20, 21), QPointF(26, 21));
    }
    return pixmap;
}

}  // namespace

ClientPassportField::ClientPassportField(QPlainTextEdit* controller, bool enabled, bool locked, QWidget* parent)
    : QWidget(parent), editor_(controller) {
    const AppColors& c = currentAppColors();
    setObjectName(QStringLiteral("client-passport-field"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* caption = new QLabel(QStringLiteral("Паспорт"), this);
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(c.textSecondary.name()));
    column->addWidget(caption);
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setObjectName(locked ? QStringLiteral("passport-locked-icon") : QStringLiteral("passport-badge-icon"));
    icon->setPixmap(fieldIcon(locked, c.textSecondary).scaled(20, 20, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    row->addWidget(icon, 0, Qt::AlignTop);
    editor_->setParent(this);
    editor_->setReadOnly(locked);
    editor_->setEnabled(enabled);
    // One to six lines of free text.
    const int line = QFontMetrics(editor_->font()).lineSpacing();
    editor_->setMinimumHeight(line + 14);
    editor_->setMaximumHeight(6 * line + 14);
    row->addWidget(editor_, 1);
    column->addLayout(row);
    explanation_ = new QLabel(locked ? QStringLiteral("Паспорт заполнен. Изменить или стереть его может администратор.")
                                     : QStringLiteral("Заполняется сам по скану паспорта за несколько секунд. Не "
                                                      "заполнился — введите вручную."),
                              this);
    explanation_->setObjectName(QStringLiteral("passport-explanation"));
    explanation_->setWordWrap(true);
    explanation_->setMaximumHeight(3 * explanation_->fontMetrics().lineSpacing() + 2);
    explanation_->setStyleSheet(QStringLiteral("color: %1;").arg(c.textMuted.name()));
    column->addWidget(explanation_);
}

}  // namespace nurv
