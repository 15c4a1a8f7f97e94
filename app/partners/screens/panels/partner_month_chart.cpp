/*
 * Paints three money series per month as grouped bars and sets them under a legend in a horizontal
 * scroll area. The outer widget passes its width to the columns on each resize, and the columns
 * fix their own size from it, which may be wider than the area and then scrolls. Painting and
 * tooltips take the column width from the same geometry call, so the pointer always matches the
 * column drawn. The value scale is worked out once, from all months, in the constructor.
 */
#include "partners/screens/panels/partner_month_chart.h"

#include "core/base/russian_count.h"
#include "core/base/text.h"
#include "core/text/money.h"
#include "partners/model/partner_fleet_rules.h"
#include "partners/model/partner_text_formats.h"
#include "partners/screens/panels/partner_stats_blocks.h"
#include "ui/controls/wrap_layout.h"
#include "ui/theme/app_colors.h"

#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>

namespace nurv {

namespace {

constexpr int kChartBarBox = 171;
constexpr int kChartLabelGap = 6;
// The bar box, a gap, then two text lines of 18 and 16 px: 171 + 6 + 18 + 16 = 211. paintEvent()
// places the texts with the same numbers, so a change to one line's height has to be made in both.
constexpr int kChartColumnsHeight = kChartBarBox + kChartLabelGap + 18 + 16;
// The order is shared by index with chartSeriesColours() and the legend labels; moving a key alone
// would give a series the wrong colour and name.
const char* const kChartSeriesKeys[] = {"paid_rent_net", "accrued", "paid_out"};

std::vector<QColor> chartSeriesColours() {
    const AppColors& c = currentAppColors();
    return {c.accent, c.success, c.warning};
}

}  // namespace

PartnerMonthColumns::PartnerMonthColumns(std::vector<Json> months, bool partnerView, QWidget* parent)
    : QWidget(parent), months_(std::move(months)), partnerView_(partnerView) {
    setObjectName(QStringLiteral("partner_month_chart_columns"));
    // Reads the member, not the parameter, which has already been moved from in the initialiser
    // list.
    const MonthChartScale scale = monthChartScale(months_);
    scale_ = scale.scale;
    years_ = scale.years;
    setMouseTracking(true);
    setAvailableWidth(600);
}

// The lower bound of 1 keeps a zero width out of the geometry. Rounding up stops a fractional
// width from cutting the last column. The explicit update() covers the case where the size stays
// the same and Qt would not repaint by itself.
void PartnerMonthColumns::setAvailableWidth(int width) {
    available_ = std::max(width, 1);
    const MonthChartGeometry geometry = monthChartGeometry(available_, static_cast<int>(months_.size()));
    setFixedSize(static_cast<int>(std::ceil(geometry.chartWidth)), kChartColumnsHeight);
    update();
}

double PartnerMonthColumns::columnWidth() const {
    return monthChartGeometry(available_, static_cast<int>(months_.size())).columnWidth;
}

double PartnerMonthColumns::barWidth() const {
    return monthChartGeometry(available_, static_cast<int>(months_.size())).barWidth;
}

// Dividing by the column width gives the month: with columns of 80 px, x = 170 falls into index 2.
// A position left of the first or right of the last column yields an empty string, which event()
// takes as no tooltip.
QString PartnerMonthColumns::tooltipAt(int x) const {
    const double c = columnWidth();
    const auto index = static_cast<int>(std::floor(x / c));
    if (x < 0 || index >= static_cast<int>(months_.size())) return {};
    return QString::fromStdString(monthChartTooltip(months_[static_cast<std::size_t>(index)], partnerView_));
}

// Uses the same keys and scale as paintEvent(), so the numbers are the heights drawn. A column
// outside the months throws std::out_of_range from at().
std::vector<double> PartnerMonthColumns::barHeights(int column) const {
    std::vector<double> heights;
    for (const char* key : kChartSeriesKeys)
        heights.push_back(monthChartBarHeight(
            parsePlainDecimal(months_.at(static_cast<std::size_t>(column)).value(key, Json())), scale_));
    return heights;
}

bool PartnerMonthColumns::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = tooltipAt(help->pos().x());
        if (text.isEmpty()) {
            // Without this the tip of the previous column could stay on screen over an empty spot.
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), text, this);
        }
        return true;
    }
    return QWidget::event(event);
}

void PartnerMonthColumns::paintEvent(QPaintEvent*) {
    const AppColors& c = currentAppColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double area = kMonthChartBarArea;
    painter.setPen(QPen(c.border, 1));
    // Four lines at equal steps, from the zero line at y = area up to the top of the scale at y =
    // 0. The bars stand on the lowest one, since y grows downwards.
    for (double fraction : {0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0}) {
        const double y = area * (1.0 - fraction);
        painter.drawLine(QPointF(0, y), QPointF(width(), y));
    }
    const std::vector<QColor> colours = chartSeriesColours();
    const double column = columnWidth();
    const double bar = barWidth();
    // Three bars and the two 4 px gaps between them. Bars of 14 px make a group of 50, which in a
    // column of 80 leaves 15 px on either side.
    const double group = 3 * bar + 2 * 4;
    for (std::size_t i = 0; i < months_.size(); ++i) {
        const double left = static_cast<double>(i) * column;
        double x = left + (column - group) / 2;
        for (std::size_t s = 0; s < 3; ++s) {
            const double value = parsePlainDecimal(months_[i].value(kChartSeriesKeys[s], Json()));
            const double height = monthChartBarHeight(value, scale_);
            QColor fill = colours[s];
            // A month without a positive amount is drawn faint, which tells it apart from a small
            // real sum.
            if (value <= 0) fill.setAlphaF(0.25);
            const QRectF rect(x, area - height, bar, height);
            QPainterPath path;
            // The radius never exceeds half the bar's width or its height: a bar 2 px high gets a
            // radius of 2, and the outline does not cross itself. Only the top corners are
            // rounded; the bottom ones stay square on the zero line.
            const double radius = std::min(4.0, std::min(bar / 2, height));
            path.moveTo(rect.bottomLeft());
            path.lineTo(rect.left(), rect.top() + radius);
            path.quadTo(rect.topLeft(), QPointF(rect.left() + radius, rect.top()));
            path.lineTo(rect.right() - radius, rect.top());
            path.quadTo(rect.topRight(), QPointF(rect.right(), rect.top() + radius));
            path.lineTo(rect.bottomRight());
            path.closeSubpath();
            painter.fillPath(path, fill);
            x += bar + 4;
        }
        const std::string key = months_[i].value("month", std::string());
        QFont bold = font();
        bold.setPixelSize(12);
        bold.setBold(true);
        painter.setFont(bold);
        painter.setPen(c.text);
        painter.drawText(QRectF(left, kChartBarBox + kChartLabelGap, column, 18), Qt::AlignHCenter | Qt::AlignTop,
                         QString::fromStdString(monthChartLabel(key, years_)));
        QFont small = font();
        small.setPixelSize(11);
        painter.setFont(small);
        painter.setPen(c.textMuted);
        const auto rentals = static_cast<long long>(parsePlainDecimal(months_[i].value("completed_rentals", Json())));
        painter.drawText(QRectF(left, kChartBarBox + kChartLabelGap + 18, column, 16), Qt::AlignHCenter | Qt::AlignTop,
                         QString::fromStdString(russianCount(rentals, "прокат", "проката", "прокатов")));
    }
}

PartnerMonthChart::PartnerMonthChart(std::vector<Json> months, bool partnerView, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("partner_month_chart"));
    // Needed for the top line's amount in the legend, and taken before the months are moved into
    // the columns below.
    const MonthChartScale scale = monthChartScale(months);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* legend = new QWidget;
    legend->setObjectName(QStringLiteral("partner_month_chart_legend"));
    auto* wrap = new WrapLayout(legend, 16);
    const std::vector<std::string> labels = monthChartSeriesLabels(partnerView);
    const std::vector<QColor> colours = chartSeriesColours();
    // The loop takes three labels by index, so monthChartSeriesLabels() has to return at least
    // three, in the order of the series keys.
    for (std::size_t i = 0; i < 3; ++i)
        wrap->addWidget(new ChartLegendEntry(colours[i], QString::fromStdString(labels[i])));
    auto* top = new QLabel(QString::fromStdString("верхняя линия — " + formatRublesExact(scale.top)));
    top->setObjectName(QStringLiteral("partner_month_chart_top"));
    top->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(currentAppColors().textMuted.name()));
    wrap->addWidget(top);
    column->addWidget(legend);
    columns_ = new PartnerMonthColumns(std::move(months), partnerView);
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("partner_month_chart_scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidget(columns_);
    // The columns keep the fixed size they set themselves; the scroll area must not stretch them
    // to its viewport.
    scroll_->setWidgetResizable(false);
    // Room for the horizontal scroll bar is reserved even when it is hidden. The vertical bar is
    // off, so otherwise the lower text line would be covered as soon as the columns overflow.
    scroll_->setFixedHeight(kChartColumnsHeight + scroll_->horizontalScrollBar()->sizeHint().height());
    column->addWidget(scroll_);
}

bool PartnerMonthChart::scrolls() const { return columns_->width() > scroll_->viewport()->width(); }

// The panel's own width can be passed on as it is, because the layout has no margins and the
// scroll area no frame.
void PartnerMonthChart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    columns_->setAvailableWidth(width());
}

}  // namespace nurv
