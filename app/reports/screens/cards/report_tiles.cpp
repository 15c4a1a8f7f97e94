/*
 * Turns report figures into styled widgets and does the grid arithmetic of the section card. A
 * ReportFigure passes through a tile constructor, which makes a tinted icon square and two labels
 * from it, with the tone mapped to a theme colour by reportToneColor. The section card has no Qt
 * layout: one function both measures and places its children, called for size queries and again on
 * each resize. Theme colours are read during construction and written into style sheets, so a
 * built widget keeps them until it is built anew.
 */
#include "reports/screens/cards/report_tiles.h"

#include "ui/controls/app_icons.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {
namespace {

// Shared by the tile, which fixes itself to this height, and by the card's grid, which counts rows
// with it; the two must stay equal or rows would overlap or drift apart.
constexpr int kFigureTileHeight = 64;
constexpr int kSectionCardPadding = 14;
constexpr int kSectionTitleGap = 10;

QColor faintToneColor(ReportTone tone, int alpha) {
    QColor color = reportToneColor(tone);
    color.setAlpha(alpha);
    return color;
}

// QColor::name() without a format drops the alpha, so translucent colours need this form; alpha
// stays on QColor's 0 to 255 scale, where 40 is about 16 percent.
QString rgbaText(const QColor& color) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

QLabel* toneIconSquare(const QIcon& icon, ReportTone tone, int side, QWidget* parent) {
    auto* square = new QLabel(parent);
    square->setFixedSize(side, side);
    square->setAlignment(Qt::AlignCenter);
    const QColor color = reportToneColor(tone);
    square->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 8px;").arg(rgbaText(faintToneColor(tone, 40))));
    // A figure without an icon gets the clock, so the square is not left blank. The picture is 12
    // pixels smaller than the square: 16 in a square of 28, 18 in one of 30.
    const QIcon shown = icon.isNull() ? appClockIcon() : icon;
    square->setPixmap(tintedIcon(shown, color, side - 12).pixmap(side - 12, side - 12));
    return square;
}

}  // namespace

QLabel* reportText(const QString& text, const QColor& color, int pixelSize, bool bold, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    return label;
}

QColor reportToneColor(ReportTone tone) {
    const AppColors& c = currentAppColors();
    switch (tone) {
        case ReportTone::positive:
            return c.success;
        case ReportTone::negative:
            return c.danger;
        case ReportTone::warning:
            return c.warning;
        case ReportTone::accent:
            return c.primary;
        case ReportTone::neutral:
            return c.textSecondary;
        // Leaves the switch for the plain text colour, which also serves as the result for a value
        // outside the enumeration.
        case ReportTone::text:
            break;
    }
    return c.text;
}

// The 8 added to the width stands for the gap the last column does not have, so 210 covers a tile
// together with its gap. An inner width of 412 gives 420 / 210 = 2 columns of (412 - 8) / 2 = 202
// pixels. At 182 the division gives 0 and the clamp makes it 1, which also keeps the tile width
// from dividing by zero.
int reportSectionColumns(int innerWidth) {
    return std::clamp((innerWidth + kReportTileSpacing) / kReportTileMinWidth, 1, 6);
}

int reportSectionTileWidth(int innerWidth) {
    const int columns = reportSectionColumns(innerWidth);
    // Integer division may leave a few pixels unused at the right edge, fewer than there are
    // columns.
    return (innerWidth - kReportTileSpacing * (columns - 1)) / columns;
}

ReportFigureTile::ReportFigureTile(const ReportFigure& figure, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("report-summary-") + figure.caption);
    setFixedHeight(kFigureTileHeight);
    setStyleSheet(
        QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
            .arg(objectName(), rgbaText(faintToneColor(figure.tone, 18)), rgbaText(faintToneColor(figure.tone, 70))));
    const AppColors& c = currentAppColors();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(10);
    row->addWidget(toneIconSquare(figure.icon, figure.tone, 28, this), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    // A long caption takes a second line in a narrow tile rather than being
    // cut at its edge.
    QLabel* caption = reportText(figure.caption, c.textMuted, 12, false, this);
    caption->setWordWrap(true);
    texts->addWidget(caption);
    value_ = reportText(figure.value, reportToneColor(figure.tone), 16, true, this);
    value_->setObjectName(objectName() + QStringLiteral("-value"));
    texts->addWidget(value_);
    row->addLayout(texts, 1);
}

QString ReportFigureTile::valueText() const { return value_->text(); }

ReportSectionCard::ReportSectionCard(const QString& key, const QString& title, const std::vector<ReportFigure>& figures,
                                     QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("report-section-") + key);
    const AppColors& c = currentAppColors();
    // The #name selector limits the frame to the card itself; a bare declaration would also reach
    // the child tiles and labels and draw borders around them.
    setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                      .arg(objectName(), c.surface.name(), c.border.name()));
    title_ = reportText(title, c.text, 15, true, this);
    // The card owns the tiles as their Qt parent; the vector only keeps them in the order of the
    // figures, which is the order of the grid cells.
    for (const ReportFigure& figure : figures) tiles_.push_back(new ReportFigureTile(figure, this));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Computes the grid for a width and returns the full card height; children move only when place is
// true. Measuring and placing share this arithmetic so that the height promised to the parent
// layout fits what resizeEvent sets. With three tiles at width 480 the inner width is 452, giving
// 2 columns of 222 and 2 rows, so the grid is 2 * 64 + 8 = 136 high.
int ReportSectionCard::arrange(int width, bool place) const {
    // A card narrower than its own padding would give a zero or negative width; it is held at 1.
    const int inner = std::max(1, width - 2 * kSectionCardPadding);
    const int columns = reportSectionColumns(inner);
    const int tileWidth = reportSectionTileWidth(inner);
    const int titleHeight = title_->sizeHint().height();
    if (place) title_->setGeometry(kSectionCardPadding, kSectionCardPadding, inner, titleHeight);
    const int top = kSectionCardPadding + titleHeight + kSectionTitleGap;
    int rows = 0;
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        const int column = static_cast<int>(i) % columns;
        const int row = static_cast<int>(i) / columns;
        rows = row + 1;
        if (place)
            tiles_[i]->setGeometry(kSectionCardPadding + column * (tileWidth + kReportTileSpacing),
                                   top + row * (kFigureTileHeight + kReportTileSpacing), tileWidth, kFigureTileHeight);
    }
    // Without tiles the grid adds nothing; otherwise there is one gap fewer than there are rows.
    const int grid = rows == 0 ? 0 : rows * kFigureTileHeight + (rows - 1) * kReportTileSpacing;
    return top + grid + kSectionCardPadding;
}

int ReportSectionCard::heightForWidth(int width) const { return arrange(width, false); }

QSize ReportSectionCard::sizeHint() const { return QSize(480, heightForWidth(480)); }

// The height is taken for the card's present width, not for 210, where the tiles would stack in
// one column and demand a much taller minimum.
QSize ReportSectionCard::minimumSizeHint() const { return QSize(kReportTileMinWidth, heightForWidth(width())); }

void ReportSectionCard::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    arrange(event->size().width(), true);
}

ReportMetricTile::ReportMetricTile(const QString& key, const ReportFigure& figure, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("report-metric-") + key);
    const AppColors& c = currentAppColors();
    setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                      .arg(objectName(), c.surface.name(), c.border.name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(toneIconSquare(figure.icon, figure.tone, 30, this), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    QLabel* caption = reportText(figure.caption, c.textMuted, 12, false, this);
    caption->setWordWrap(true);
    // Room for two lines at most; the metrics are read after reportText has set the font, since
    // they depend on its pixel size.
    caption->setMaximumHeight(2 * caption->fontMetrics().lineSpacing());
    texts->addWidget(caption);
    // Here the tone colours only the icon square; the value keeps the plain text colour, unlike in
    // the figure tile.
    value_ = reportText(figure.value, c.text, 17, true, this);
    value_->setObjectName(objectName() + QStringLiteral("-value"));
    value_->setWordWrap(true);
    value_->setMaximumHeight(2 * value_->fontMetrics().lineSpacing());
    texts->addWidget(value_);
    row->addLayout(texts, 1);
}

QString ReportMetricTile::valueText() const { return value_->text(); }

// The selected look is fixed at construction and the button is not checkable, so a click does not
// change it; showing another selection takes new buttons.
ReportQuickActionButton::ReportQuickActionButton(const QString& label, const QIcon& icon, bool selected,
                                                 std::function<void()> action, QWidget* parent)
    : QPushButton(label, parent), selected_(selected) {
    setFixedWidth(kReportQuickButtonWidth);
    setCheckable(false);
    const AppColors& c = currentAppColors();
    if (!icon.isNull()) setIcon(tintedIcon(icon, selected ? c.onPrimary : c.primary, 16));
    setStyleSheet(selected ? QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %1; "
                                            "border-radius: 8px; min-height: 34px; }")
                                 .arg(c.primary.name(), c.onPrimary.name())
                           : QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid "
                                            "%2; border-radius: 8px; min-height: 34px; } QPushButton:disabled "
                                            "{ color: %3; border-color: %4; }")
                                 .arg(c.primary.name(), c.primarySoft.name(), c.textMuted.name(), c.border.name()));
    // Has to come before the connection below, which moves the action into its lambda and leaves
    // this parameter unspecified.
    setEnabled(static_cast<bool>(action));
    if (action) connect(this, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
}

}  // namespace nurv
