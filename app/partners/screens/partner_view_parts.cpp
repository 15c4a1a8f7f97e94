#include "partners/screens/partner_view_parts.h"

#include "ui/controls/app_icons.h"
#include "ui/theme/app_colors.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace nurv {

QFrame* partnerDivider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(currentAppColors().border.name()));
    return line;
}

QProgressBar* partnerBusyBar(const QString& objectName) {
    auto* bar = new QProgressBar;
    bar->setObjectName(objectName);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    bar->hide();
    return bar;
}

QLabel* partnerSelectableText(const QString& text, const QString& objectName, int lineHeightPercent) {
    auto* label = new QLabel;
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    if (lineHeightPercent != 100) {
        label->setTextFormat(Qt::RichText);
        label->setText(QStringLiteral("<div style=\"line-height:%1%;\">%2</div>")
                           .arg(lineHeightPercent)
                           .arg(text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))));
        label->setProperty("plainText", text);
    } else {
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
    }
    label->setStyleSheet(QStringLiteral("color: %1;").arg(currentAppColors().text.name()));
    return label;
}

QWidget* partnerIconRow(const QIcon& icon, const QString& title, const QString& subtitle, const QString& objectName) {
    const AppColors& colors = currentAppColors();
    auto* row = new QWidget;
    row->setObjectName(objectName);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(10);
    auto* iconLabel = new QLabel;
    iconLabel->setPixmap(icon.pixmap(20, 20));
    layout->addWidget(iconLabel, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = new QLabel(title);
    titleLabel->setObjectName(objectName + QStringLiteral("-title"));
    titleLabel->setWordWrap(true);
    titleLabel->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(colors.text.name()));
    texts->addWidget(titleLabel);
    if (!subtitle.trimmed().isEmpty()) {
        auto* subtitleLabel = new QLabel(subtitle);
        subtitleLabel->setObjectName(objectName + QStringLiteral("-subtitle"));
        subtitleLabel->setWordWrap(true);
        subtitleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textSecondary.name()));
        texts->addWidget(subtitleLabel);
    }
    layout->addLayout(texts, 1);
    return row;
}

QLabel* partnerFieldCaption(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px; font-weight: 600;").arg(currentAppColors().textSecondary.name()));
    return label;
}

QLabel* partnerFieldMessage(const QString& objectName) {
    auto* label = new QLabel;
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(currentAppColors().danger.name()));
    label->hide();
    return label;
}

void setPartnerMessage(QLabel* label, const std::string& text) {
    label->setText(partnerQText(text));
    label->setVisible(!text.empty());
}

QIcon partnerCheckIcon(const QColor& color) { return partnerStateIcon("done", color); }

QIcon partnerStateIcon(const char* kind, const QColor& color) {
    // The application's own line icons in the state's colour: the style's
    // pictures read as a tick and a red disc whatever the tint.
    const std::string name = kind;
    if (name == "pending") return tintedIcon(appClockIcon(), color, 18);
    if (name == "done") return tintedIcon(appDoneIcon(), color, 18);
    if (name == "warning") return tintedIcon(appWarningIcon(), color, 18);
    if (name == "info") return tintedIcon(appInfoIcon(), color, 18);
    if (name == "document") return tintedIcon(appDocumentIcon(), color, 18);
    return tintedIcon(appCrossIcon(), color, 18);
}

}  // namespace nurv
