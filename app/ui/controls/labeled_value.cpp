#include "ui/controls/labeled_value.h"

#include "core/base/text.h"
#include "core/net/app_build_identity.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/controls/elided_text.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace nurv {

namespace {

QLabel* colored(const QString& text, const QColor& color, bool bold, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    if (bold) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    }
    return label;
}

}  // namespace

LabeledValue::LabeledValue(const QString& label, const QString& value, QWidget* parent) : QWidget(parent) {
    const AppColors& c = currentAppColors();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* top = colored(label, c.textMuted, false, this);
    top->setAlignment(Qt::AlignHCenter);
    auto* bottom = new ElidedLabel(value, this);
    bottom->setStyleSheet(QStringLiteral("color: %1;").arg(c.text.name()));
    bottom->setAlignment(Qt::AlignHCenter);
    bottom->setObjectName(QStringLiteral("labeled-value"));
    column->addWidget(top);
    column->addWidget(bottom);
}

LabelValueRow::LabelValueRow(const QString& label, const QString& value, QWidget* parent) : QWidget(parent) {
    const AppColors& c = currentAppColors();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(colored(label, c.textSecondary, false, this), 1);
    row->addWidget(colored(value, c.text, true, this), 0);
}

LabeledCountBox::LabeledCountBox(const QString& label, std::variant<long long, QString> value, QWidget* parent)
    : QWidget(parent) {
    const AppColors& c = currentAppColors();
    setMinimumWidth(126);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    auto* text = new ElidedLabel(label, this);
    text->setObjectName(QStringLiteral("count-box-label"));
    text->setStyleSheet(QStringLiteral("color: %1;").arg(c.textMuted.name()));
    row->addWidget(text, 1);
    const QString shown = std::holds_alternative<long long>(value) ? QString::number(std::get<long long>(value))
                                                                   : std::get<QString>(value);
    auto* chip = colored(shown, c.primaryStrong, true, this);
    chip->setObjectName(QStringLiteral("count-box-chip"));
    chip->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 2px 8px;")
                            .arg(c.primaryStrong.name(), c.primaryTint.name()));
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(chip, 0);
}

VersionChangeBadge::VersionChangeBadge(const QString& newVersion, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new LabeledValue(QStringLiteral("Текущая"), toQString(AppBuildIdentity::current().appVersion), this),
                   1);
    row->addWidget(drawnIconLabel(appArrowRightIcon(), currentAppColors().primary, 18, this,
                                  QStringLiteral("version-change-arrow")),
                   0);
    row->addWidget(new LabeledValue(QStringLiteral("Новая"), newVersion, this), 1);
}

}  // namespace nurv
