/*
 * Each widget is built whole in its constructor: colours are picked from the theme there and
 * written into style sheets as fixed values, so nothing here recolours a widget that already
 * exists. The chip keeps the raw label and value beside the markup it shows, while the banner
 * keeps just its text label and reads the lines back from it. The frame's style rule selects by
 * object name, so that name and the selector must change together.
 */
#include "clients/screens/stock_import_preview_views.h"

#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>

namespace nurv {
namespace {

// The banner's colours in the light set and in the dark one.
struct BannerColors {
    QColor background, border, icon, text;
};
// In the dark set the fill and border share one tint and the icon and text share one red; the
// light set has four separate shades.
BannerColors bannerColors() {
    const AppColors& dark = darkAppColors();
    return {pickLightOrDarkColor(QColor(0xFF, 0xF3, 0xF3), dark.dangerTint),
            pickLightOrDarkColor(QColor(0xFF, 0xC8, 0xC8), dark.dangerTint),
            pickLightOrDarkColor(QColor(0xD8, 0x38, 0x38), dark.danger),
            pickLightOrDarkColor(QColor(0x9E, 0x24, 0x24), dark.danger)};
}

}  // namespace

StockImportSummaryChip::StockImportSummaryChip(const QString& label, const QString& value, QWidget* parent)
    : QFrame(parent), label_(label), value_(value) {
    setObjectName(QStringLiteral("stock_import_summary_chip"));
    const AppColors& c = currentAppColors();
    // QLabel is itself a QFrame, so a selector without the object name would also paint the chip's
    // background and corners on the label inside.
    setStyleSheet(QStringLiteral("QFrame#stock_import_summary_chip { background: %1; border-radius: 9px; }")
                      .arg(c.surfaceMuted.name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 7, 10, 7);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("stock_import_summary_text"));
    text_->setTextFormat(Qt::RichText);
    // Both texts are escaped because the label renders HTML: a value "A<B" goes in as "A&lt;B" and
    // shows as typed. The single arg() call fills all the places in one pass, so a "%4" inside the
    // label is not replaced.
    text_->setText(
        QStringLiteral("<span style=\"color:%1;\">%2: </span><span style=\"color:%3;font-weight:800;\">%4</span>")
            .arg(c.textMuted.name(), label.toHtmlEscaped(), c.primary.name(), value.toHtmlEscaped()));
    row->addWidget(text_);
}

// Built from the stored strings, since the label's own text would come back with its markup.
QString StockImportSummaryChip::plainText() const { return label_ + QStringLiteral(": ") + value_; }

StockImportErrorBanner::StockImportErrorBanner(const std::vector<QString>& lines, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("stock_import_error_banner"));
    const BannerColors colors = bannerColors();
    setStyleSheet(
        QStringLiteral("QFrame#stock_import_error_banner { background: %1; border: 1px solid %2; border-radius: 9px; }")
            .arg(colors.background.name(), colors.border.name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);
    QLabel* icon = drawnIconLabel(appCrossIcon(), colors.icon, 15, this, QStringLiteral("stock_import_error_icon"));
    icon->setProperty("iconName", QStringLiteral("error"));
    icon->setFixedSize(19, 19);
    icon->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }").arg(colors.icon.name()));
    row->addWidget(icon, 0, Qt::AlignTop);
    QStringList joined;
    for (const QString& line : lines) joined << line;
    // Two lines "a" and "b" become "a\nb"; an empty list gives an empty text.
    text_ = new QLabel(joined.join(QLatin1Char('\n')), this);
    text_->setObjectName(QStringLiteral("stock_import_error_text"));
    // Plain text keeps QLabel from guessing that a line with tags is HTML.
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(colors.text.name()));
    // The stretch of 1 gives the text the width the icon leaves.
    row->addWidget(text_, 1, Qt::AlignTop);
}

QString StockImportErrorBanner::text() const { return text_->text(); }

}  // namespace nurv
