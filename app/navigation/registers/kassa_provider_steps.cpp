/*
 * Builds a read-only panel from an already parsed provider record, entirely in the constructor:
 * numbered step rows first, then the optional address line, then the optional note box. Colours
 * are read from the current theme once, at construction, and nothing here updates them later.
 */
#include "navigation/registers/kassa_provider_steps.h"

#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace nurv {

KassaProviderStepsView::KassaProviderStepsView(const KassaProviderSteps& provider, QWidget* parent) : QWidget(parent) {
    const QString key = QStringLiteral("kassa-steps-") + QString::fromStdString(provider.provider);
    setObjectName(key);
    const AppColors& colors = currentAppColors();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setAlignment(Qt::AlignTop);
    // Returns the label it was given, so a call can wrap the construction. Only the palette's text
    // colour changes; the font stays as it was.
    auto styled = [&colors](QLabel* label) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, colors.text);
        label->setPalette(p);
        return label;
    };
    for (std::size_t i = 0; i < provider.steps.size(); ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        auto* number = styled(new QLabel(QString::number(i + 1) + QStringLiteral("."), this));
        // The number goes into the suffix alone, before joining, so a percent sign in the key is
        // left untouched. The first row's name ends in "-number-1".
        number->setObjectName(key + QStringLiteral("-number-%1").arg(i + 1));
        QFont bold = number->font();
        bold.setBold(true);
        number->setFont(bold);
        // One fixed width for every number makes the step texts start at the same left edge, for
        // "1." as for "10.".
        number->setFixedWidth(26);
        number->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto* text = styled(new QLabel(QString::fromStdString(provider.steps[i]), this));
        text->setWordWrap(true);
        row->addWidget(number, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        column->addLayout(row);
        column->addSpacing(8);
    }
    // Presence decides, not content: an empty string that is present still gets its line.
    if (provider.site) {
        auto* site =
            styled(new QLabel(QStringLiteral("Личный кабинет: ") + QString::fromStdString(*provider.site), this));
        site->setObjectName(key + QStringLiteral("-site"));
        site->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        column->addWidget(site);
        column->addSpacing(8);
    }
    if (provider.note) {
        auto* note = new QLabel(QString::fromStdString(*provider.note), this);
        note->setObjectName(key + QStringLiteral("-note"));
        note->setWordWrap(true);
        // Works on a copy, so halving the opacity leaves the theme's own colour alone.
        QColor fill = colors.primarySoft;
        fill.setAlphaF(0.5);
        note->setStyleSheet(
            QStringLiteral("QLabel{background:rgba(%1,%2,%3,%4);border-radius:10px;padding:12px;color:%5;}")
                .arg(fill.red())
                .arg(fill.green())
                .arg(fill.blue())
                .arg(fill.alphaF())
                .arg(colors.text.name()));
        column->addWidget(note);
    }
}

}  // namespace nurv
