/*
 * Builds the framed blocks of a statistics view and places tiles in columns by width. The blocks
 * take their texts, icons and colours in their constructors and read currentAppColors() there too,
 * so a later change of figure or theme does not reach a block already built. The tile grid uses no
 * QLayout: layoutTiles() measures for the size hints and height-for-width, and on a resize the
 * same routine sets the geometry. Width therefore drives the grid's height, and the two answers
 * cannot drift apart.
 */
#include "partners/screens/panels/partner_stats_blocks.h"

#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/controls/wrap_layout.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {

namespace {

QString blockRgba(const QColor& colour, double alpha) {
    return QStringLiteral("blockRgba(%1,%2,%3,%4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(alpha, 0, 'f', 2);
}

// The label is returned without a parent. The caller has to add it to a layout, which hands it to
// the widget that layout serves.
QLabel* blockLabel(const QString& text, const QString& style) {
    auto* label = new QLabel(text);
    label->setStyleSheet(style);
    return label;
}

}  // namespace

// Highlighting changes three colours and nothing in the layout: the background, the border and,
// further down, the value text.
StatsMetricTile::StatsMetricTile(const QString& icon, const QIcon& drawn, const QColor& accent, const QString& label,
                                 const QString& value, const QString& caption, bool highlighted, QWidget* parent)
    : QFrame(parent) {
    const AppColors& c = currentAppColors();
    setObjectName(QStringLiteral("stats_metric_tile"));
    // By property, so that a key given later as the object name keeps it.
    setProperty("statsBlock", true);
    // QLabel is itself a QFrame, so a plain QFrame rule here would draw the border and background
    // round the labels inside as well. The property selector keeps them out, and the property is
    // set before the sheet so that the rule matches when it is first applied.
    setStyleSheet(
        QStringLiteral("QFrame[statsBlock=\"true\"] { background: %1; border: 1px solid %2; border-radius: 16px; }")
            .arg((highlighted ? c.primaryTint : c.surface).name(), (highlighted ? c.primary : c.border).name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    auto* square = blockLabel(icon, QStringLiteral("color: %1; background: %2; border-radius: 10px; font-size: 18px;")
                                        .arg(accent.name(), blockRgba(accent, 0.14)));
    square->setFixedSize(40, 40);
    square->setAlignment(Qt::AlignCenter);
    // A drawn icon in the accent where the tile has one; a sign (₽, %) else.
    if (!drawn.isNull()) square->setPixmap(tintedIcon(drawn, accent, 20).pixmap(20, 20));
    row->addWidget(square, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* name = blockLabel(label, QStringLiteral("color: %1; font-size: 13px;").arg(c.textMuted.name()));
    name->setObjectName(QStringLiteral("stats_tile_label"));
    column->addWidget(name);
    value_ = blockLabel(value, QStringLiteral("color: %1; font-size: 22px; font-weight: 800;")
                                   .arg((highlighted ? c.primaryStrong : c.text).name()));
    value_->setObjectName(QStringLiteral("stats_tile_value"));
    column->addWidget(value_);
    caption_ = blockLabel(caption, QStringLiteral("color: %1; font-size: 12px;").arg(c.textMuted.name()));
    caption_->setObjectName(QStringLiteral("stats_tile_caption"));
    caption_->setWordWrap(true);
    // Caps the wrapped caption at two lines plus 4 pixels of slack. With a line spacing of 15 that
    // is 34; longer text is cut off rather than making the tile taller.
    caption_->setMaximumHeight(caption_->fontMetrics().lineSpacing() * 2 + 4);
    column->addWidget(caption_);
    // The labels joined the column while it belonged to no widget. Adding it to the row makes them
    // children of this tile, and stretch 1 gives them the width the icon square leaves.
    row->addLayout(column, 1);
}

QString StatsMetricTile::valueText() const { return value_->text(); }
QString StatsMetricTile::captionText() const { return caption_->text(); }

void StatsMetricTile::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // The value is scaled down until it fits the width beside the icon.
    const int room = std::max(40, width() - 40 - 12 - 28);
    QFont font = value_->font();
    // Picks the largest size from 22 down to 11 at which the text fits the room. The room is the
    // width less the square (40), the spacing (12) and both side margins (28): a tile 200 wide
    // leaves 120. If no size fits, the loop ends with 11.
    for (int size = 22; size >= 11; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).horizontalAdvance(value_->text()) <= room) break;
    }
    value_->setFont(font);
}

// Both body and trailing may be null, and the card then leaves that part out. Widgets that are
// passed in become children of the card through its layouts.
StatsSectionCard::StatsSectionCard(const QString& title, const QString& subtitle, QWidget* body, QWidget* trailing,
                                   QWidget* parent)
    : QFrame(parent) {
    const AppColors& c = currentAppColors();
    setObjectName(QStringLiteral("stats_section_card"));
    setProperty("statsBlock", true);
    setStyleSheet(
        QStringLiteral("QFrame[statsBlock=\"true\"] { background: %1; border: 1px solid %2; border-radius: 16px; }")
            .arg(c.surface.name(), c.border.name()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(14);
    auto* head = new QWidget;
    auto* wrap = new WrapLayout(head, 12);
    auto* titles = new QWidget;
    auto* titleColumn = new QVBoxLayout(titles);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(2);
    auto* titleLabel =
        blockLabel(title, QStringLiteral("color: %1; font-size: 15px; font-weight: 800;").arg(c.text.name()));
    titleLabel->setObjectName(QStringLiteral("stats_card_title"));
    titleColumn->addWidget(titleLabel);
    auto* subtitleLabel = blockLabel(subtitle, QStringLiteral("color: %1; font-size: 12px;").arg(c.textMuted.name()));
    subtitleLabel->setObjectName(QStringLiteral("stats_card_subtitle"));
    subtitleLabel->setWordWrap(true);
    // A word-wrapped label can be squeezed into a narrow, tall strip. The minimum keeps the title
    // block at least 360 wide, which also counts when the head decides whether the trailing
    // control still fits beside it.
    subtitleLabel->setMinimumWidth(360);
    titleColumn->addWidget(subtitleLabel);
    wrap->addWidget(titles);
    if (trailing != nullptr) wrap->addWidget(trailing);
    column->addWidget(head);
    if (body != nullptr) column->addWidget(body);
}

StatsNoticeBanner::StatsNoticeBanner(const QString& text, const QColor& foreground, const QColor& background,
                                     const QIcon& icon, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("stats_notice_banner"));
    setProperty("statsBlock", true);
    setStyleSheet(
        QStringLiteral("QFrame[statsBlock=\"true\"] { background: %1; border-radius: 12px; }").arg(background.name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    // Aligned to the top so that the icon stays beside the first line when the text wraps.
    row->addWidget(drawnIconLabel(icon, foreground, 20, nullptr, QStringLiteral("stats_notice_icon")), 0, Qt::AlignTop);
    auto* label = blockLabel(text, QStringLiteral("color: %1;").arg(foreground.name()));
    label->setObjectName(QStringLiteral("stats_notice_text"));
    label->setWordWrap(true);
    row->addWidget(label, 1);
}

ChartLegendEntry::ChartLegendEntry(const QColor& colour, const QString& label, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* swatch = new QLabel;
    swatch->setFixedSize(10, 10);
    swatch->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(colour.name()));
    row->addWidget(swatch);
    row->addWidget(
        blockLabel(label, QStringLiteral("font-size: 12px; color: %1;").arg(currentAppColors().text.name())));
}

// For example, 760 in 4 columns gives (760 - 36) / 4 = 181. The count must be at least 1;
// layoutTiles() raises a smaller one before calling.
double partnerTileWidth(int width, int columns) {
    return (static_cast<double>(width) - 12.0 * (columns - 1)) / columns;
}

// Takes the tiles over as child widgets, so their pointers must not be null. The height-for-width
// flag in the size policy makes a parent layout ask for the height at the width it is about to
// give.
PartnerTileGrid::PartnerTileGrid(std::vector<QWidget*> tiles, int (*columnsFor)(int), QWidget* parent)
    : QWidget(parent), tiles_(std::move(tiles)), columnsFor_(columnsFor) {
    for (QWidget* tile : tiles_) tile->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Returns the total height for a width and moves the tiles only if apply is true. At width 440
// with 2 columns a tile is 214 wide and the second column starts at 226; five tiles make rows
// starting at index 0, 2 and 4.
int PartnerTileGrid::layoutTiles(int width, bool apply) const {
    const int columns = std::max(1, columnsFor_(width));
    const double tileWidth = partnerTileWidth(width, columns);
    int y = 0;
    for (std::size_t start = 0; start < tiles_.size(); start += static_cast<std::size_t>(columns)) {
        int rowHeight = 0;
        for (std::size_t i = start; i < std::min(tiles_.size(), start + columns); ++i) {
            QWidget* tile = tiles_[i];
            const int w = static_cast<int>(tileWidth);
            // Tiles with wrapped text answer for this exact width; others give their fixed hint.
            // The tallest sets the row height, which is why a row is measured in full before any
            // of its tiles is placed.
            const int h = tile->hasHeightForWidth() ? tile->heightForWidth(w) : tile->sizeHint().height();
            rowHeight = std::max(rowHeight, h);
        }
        for (std::size_t i = start; i < std::min(tiles_.size(), start + columns); ++i) {
            const auto column = static_cast<int>(i - start);
            if (apply)
                tiles_[i]->setGeometry(static_cast<int>(column * (tileWidth + 12)), y, static_cast<int>(tileWidth),
                                       rowHeight);
        }
        y += rowHeight + 12;
    }
    // Takes off the gap added after the last row: three rows of 80 bring y to 276 and the result
    // is 264. Without tiles there is no such gap, hence the separate 0.
    return tiles_.empty() ? 0 : y - 12;
}

int PartnerTileGrid::heightForWidth(int width) const { return layoutTiles(width, false); }
QSize PartnerTileGrid::sizeHint() const { return {600, layoutTiles(std::max(width(), 320), false)}; }
QSize PartnerTileGrid::minimumSizeHint() const { return {200, layoutTiles(std::max(width(), 200), false)}; }

void PartnerTileGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutTiles(width(), true);
    // Both size hints are worked out from the current width, so after a resize the parent layout
    // has to be told to ask for them again.
    updateGeometry();
}

}  // namespace nurv
