/*
 * Builds the small read-only views of the analytics panels from plain values handed to their
 * constructors, so a changed figure means building a new widget. Text labels get their colour,
 * size and weight through styleAnalyticsLabel. Free functions turn raw numbers into limited
 * fractions and percent texts, which the widgets then print or draw. Palette colours are read at
 * construction, except the fill bar's track, which is read at each paint. Larger cards nest
 * smaller ones: the new-clients card holds stat tiles, a fill bar and either a ring with its
 * legend or an empty note.
 */
#include "analytics/screens/cards/analytics_cards.h"

#include "core/base/text.h"
#include "core/text/money_format.h"
#include "ui/controls/share_bar.h"
#include "ui/painters/ring_chart_painter.h"
#include "ui/theme/app_colors.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace nurv {

namespace {

// Gives the painter a widget of fixed size to draw on. It holds its own painter, so the one
// RingChartWithLegend fills as a local can go once that constructor ends.
class RingChartView : public QWidget {
public:
    explicit RingChartView(RingChartPainter painter, QWidget* parent = nullptr)
        : QWidget(parent), painter_(std::move(painter)) {
        setObjectName(QStringLiteral("analytics_ring_chart"));
        setFixedSize(94, 94);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        painter_.paint(p, QSizeF(size()));
    }

private:
    RingChartPainter painter_;
};

// Shows at most `lines` lines; a longer text ends with an ellipsis.
class ElidedLinesLabel : public QLabel {
public:
    // Keeps the full text for later measuring but does not show it yet; elidedLinesLabel sets the
    // visible text. The tooltip holds the whole text however much is cut.
    ElidedLinesLabel(const QString& text, int lines) : full_(text), lines_(lines) {
        setWordWrap(true);
        setToolTip(text);
    }

protected:
    // The cut depends on the width, so it is worked out anew at each resize. It starts from full_
    // and not from the text on show; otherwise a label once narrowed could not get its words back
    // when widened.
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        const QFontMetrics metrics(font());
        const int w = std::max(1, width());
        QString shown = full_;
        const auto height = [&](const QString& t) {
            return metrics.boundingRect(QRect(0, 0, w, 10000), Qt::TextWordWrap, t).height();
        };
        // One pixel of slack over the lines' height: two lines with a spacing of 15 give a limit
        // of 31.
        const int limit = metrics.lineSpacing() * lines_ + 1;
        // Drops one character at a time until the rest plus the ellipsis fits, and stops at one
        // character even if that is still too high. Trimming keeps a space from standing before
        // the ellipsis.
        if (height(shown) > limit) {
            while (shown.size() > 1 && height(shown + QStringLiteral("…")) > limit) shown.chop(1);
            shown = shown.trimmed() + QStringLiteral("…");
        }
        // Setting the text makes the layout ask for sizes again, which can bring another resize.
        // Skipping an unchanged text lets that settle.
        if (text() != shown) setText(shown);
        setMaximumHeight(limit);
    }

private:
    QString full_;
    int lines_;
};

}  // namespace

QString analyticsText(const std::string& text) { return toQString(text); }

QString analyticsMoney(Money value) { return toQString(formatRublesExact(value)); }

// Replaces the label's whole style sheet, so rules set on it earlier are lost. A size or weight of
// 0 leaves its rule out, and the label then inherits that value.
void styleAnalyticsLabel(QLabel* label, const QColor& color, int pixelSize, int weight) {
    QString style = QStringLiteral("color: %1; background: transparent;").arg(color.name());
    if (pixelSize > 0) style += QStringLiteral(" font-size: %1px;").arg(pixelSize);
    if (weight > 0) style += QStringLiteral(" font-weight: %1;").arg(weight);
    label->setStyleSheet(style);
}

// Wrapping is on by default. Callers showing a figure switch it off afterwards, so that an amount
// or percentage is not broken over two lines.
QLabel* analyticsLabel(const QString& text, const QColor& color, int pixelSize, int weight, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    styleAnalyticsLabel(label, color, pixelSize, weight);
    return label;
}

QLabel* elidedLinesLabel(const QString& text, int lines, const QColor& color, int pixelSize, int weight) {
    auto* label = new ElidedLinesLabel(text, lines);
    styleAnalyticsLabel(label, color, pixelSize, weight);
    // The constructor only stored the text. Setting it here gives the layout a size hint from the
    // full text before the first resize cuts it.
    label->setText(text);
    return label;
}

// newClientsBody indexes this list by position and relies on its having six entries; a shorter
// list needs a lower bound in that loop.
std::vector<QColor> analyticsChartColors() {
    const AppColors& c = currentAppColors();
    return {c.primary, c.success, c.warning, c.danger, c.accent, c.primarySoft};
}

// NaN is replaced before the limit is applied, because std::clamp would let it through and the
// painted width would be undefined. The height is fixed while the width follows the layout, from
// 40 pixels up.
AnalyticsFillBar::AnalyticsFillBar(double fraction, const QColor& color, int height, QWidget* parent)
    : QWidget(parent), fraction_(std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0)), color_(color) {
    setObjectName(QStringLiteral("analytics_fill_bar"));
    setFixedHeight(height);
    setMinimumWidth(40);
}

void AnalyticsFillBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    pill.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    // Both fills are plain rectangles, and the clip rounds them, so it must be set first. At 200
    // wide and a fraction of 0.25 the colour covers the left 50 pixels: round at the pill's left
    // end, straight where it meets the track.
    p.setClipPath(pill);
    p.fillRect(rect(), currentAppColors().border);
    p.fillRect(QRectF(0, 0, width() * fraction_, height()), color_);
}

void styleAnalyticsPanel(QFrame* frame, const QString& extraRules) {
    const AppColors& c = currentAppColors();
    // The style sheet's selector matches on this property, so it is set before the sheet is
    // applied. Restyling a widget for a property changed later would need a repolish.
    frame->setProperty("analyticsPanel", true);
    frame->setStyleSheet(QStringLiteral("QFrame[analyticsPanel=\"true\"] { background: %1; border: 1px solid %2; "
                                        "border-radius: 14px; } ")
                             .arg(c.surface.name(), c.border.name()) +
                         extraRules);
}

// The content may be null, which leaves a card with only its title. Otherwise the layout makes it
// a child of the card, which then owns it.
AnalyticsSectionCard::AnalyticsSectionCard(const QString& title, QWidget* content, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("analytics_section_card"));
    const AppColors& c = currentAppColors();
    // The selector names the object because QLabel is itself a QFrame: a bare QFrame rule would
    // draw the border around the labels inside too.
    setStyleSheet(QStringLiteral("QFrame#analytics_section_card { background: %1; border: 1px solid %2; "
                                 "border-radius: 14px; }")
                      .arg(c.surface.name(), c.border.name()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 14);
    column->setSpacing(10);
    QLabel* heading = analyticsLabel(title, c.text, 15, 800);
    heading->setObjectName(QStringLiteral("analytics_section_card_title"));
    column->addWidget(heading);
    if (content) column->addWidget(content);
    // Takes up spare height, so title and content stay at the top when the card is stretched.
    column->addStretch(1);
}

StatTile::StatTile(const QString& label, long long count, const QColor& accent, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("analytics_stat_tile"));
    QColor tint = accent;
    tint.setAlphaF(0.08);
    // The tint needs the form with alpha, since the plain colour name drops it and the box would
    // be filled with the full accent. An alpha of 0.08 comes out as the leading hex pair 14.
    setStyleSheet(QStringLiteral("QFrame#analytics_stat_tile { background: %1; border-radius: 10px; }")
                      .arg(tint.name(QColor::HexArgb)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(2);
    QLabel* value = analyticsLabel(QString::number(count), accent, 24, 900);
    value->setObjectName(QStringLiteral("analytics_stat_value"));
    column->addWidget(value);
    column->addWidget(elidedLinesLabel(label, 2, currentAppColors().textSecondary, 12));
}

KpiCard::KpiCard(const QString& title, const QString& value, const QColor& valueColor, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("analytics_kpi_card"));
    const AppColors& c = currentAppColors();
    setStyleSheet(QStringLiteral("QFrame#analytics_kpi_card { background: %1; border: 1px solid %2; "
                                 "border-radius: 12px; }")
                      .arg(c.surface.name(), c.border.name()));
    setMinimumWidth(120);
    setMaximumWidth(220);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    column->addWidget(analyticsLabel(title, c.textMuted, 12));
    QLabel* shown = analyticsLabel(value, valueColor, 20, 700);
    // Without wrapping, the label's minimum width is that of the whole figure. It feeds the card's
    // minimum size hint, which kpiTileWidthFor reads.
    shown->setWordWrap(false);
    shown->setObjectName(QStringLiteral("analytics_kpi_value"));
    shown->setProperty("tone", valueColor.name());
    column->addWidget(shown);
}

// Returns a function that measures the card when called, not now. With a needed width of 180,
// spacing 10 and 800 available, the share is 190 × 10000 / 800 = 2375: a basis of 2000 is raised
// to 2375, a basis of 2500 stays. With only 150 available the share is limited to 10000, a full
// row. The basis itself must not exceed 10000, the clamp's upper bound.
std::function<int(int available)> kpiTileWidthFor(QWidget* card, int basisPoints, int spacing) {
    // The returned function may outlive the card. The guarded pointer turns null when the card is
    // deleted, and the plain basis is returned then.
    QPointer<QWidget> shown(card);
    return [shown, basisPoints, spacing](int available) {
        if (shown.isNull() || available <= 0) return basisPoints;
        // The sizes of the style sheet's fonts.
        shown->ensurePolished();
        for (QWidget* child : shown->findChildren<QWidget*>()) child->ensurePolished();
        const int needed = std::max(shown->minimumWidth(), shown->minimumSizeHint().width());
        // Rounded up, so the tile does not come out a fraction narrower than the card needs.
        const int share = static_cast<int>(std::ceil((needed + spacing) * 10000.0 / available));
        return std::clamp(share, basisPoints, 10000);
    };
}

// Rounds to the nearest whole percent: 0.256 gives "26%", 1.2 gives "100%", and NaN gives "0%".
QString sharePercentText(double share) {
    const double percent = std::isnan(share) ? 0.0 : std::clamp(100 * share, 0.0, 100.0);
    return QString::number(static_cast<long long>(std::llround(percent))) + QStringLiteral("%");
}

ShareRow::ShareRow(const QString& label, Money amount, double share, QWidget* parent) : QWidget(parent) {
    const AppColors& c = currentAppColors();
    setObjectName(QStringLiteral("analytics_share_row"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* line = new QHBoxLayout;
    line->addWidget(elidedLinesLabel(label, 2, c.text, 13, 600), 1);
    QLabel* figure =
        analyticsLabel(analyticsMoney(amount) + QStringLiteral(" · ") + sharePercentText(share), c.text, 13, 700);
    figure->setObjectName(QStringLiteral("analytics_share_value"));
    figure->setWordWrap(false);
    line->addWidget(figure, 0, Qt::AlignRight | Qt::AlignTop);
    column->addLayout(line);
    // The same limits as in sharePercentText, so bar and text agree at the edges: a share of 1.2
    // reads "100%" over a full bar. ShareBar is given percent, while the "fraction" property keeps
    // the 0..1 value.
    const double bounded = std::isnan(share) ? 0.0 : std::clamp(share, 0.0, 1.0);
    auto* bar = new ShareBar(bounded * 100);
    bar->setObjectName(QStringLiteral("analytics_share_bar"));
    bar->setProperty("fraction", bounded);
    bar->setFixedHeight(6);
    column->addWidget(bar);
}

// The sign is ignored: -5000 against a largest of 20000 gives 0.25. A largest of zero or less
// returns 0 and avoids the division.
double valueBarFraction(double value, double largest) {
    if (largest <= 0) return 0;
    return std::clamp(std::fabs(value) / largest, 0.0, 1.0);
}

ValueBarList::ValueBarList(const std::vector<MoneyBarItem>& items, QWidget* parent) : QWidget(parent) {
    const AppColors& c = currentAppColors();
    // The bars' lengths are shares of the largest amount, in kopecks.
    double largest = 0;
    // A first pass over the items, since no bar's length is known before the largest amount is.
    // Magnitudes are compared, so a negative amount can be the one that sets the scale.
    for (const MoneyBarItem& item : items)
        largest = std::max(largest, std::fabs(static_cast<double>(item.amount.kopecks())));
    setObjectName(QStringLiteral("analytics_value_bars"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    for (const MoneyBarItem& item : items) {
        auto* line = new QHBoxLayout;
        line->addWidget(elidedLinesLabel(item.label, 2, c.text, 13, 700), 1);
        QLabel* amount = analyticsLabel(analyticsMoney(item.amount), c.text, 13, 800);
        amount->setObjectName(QStringLiteral("analytics_value_bar_amount"));
        amount->setWordWrap(false);
        line->addWidget(amount, 0, Qt::AlignRight);
        column->addLayout(line);
        column->addWidget(
            new AnalyticsFillBar(valueBarFraction(static_cast<double>(item.amount.kopecks()), largest), item.color, 9));
    }
}

QString ringLegendShare(double value, double totalCount) {
    // Written as a negation so that a NaN total also ends here, not only zero and negative ones.
    if (!(totalCount > 0)) return QStringLiteral("0%");
    // Each share is rounded by itself, so the shown figures need not add up to 100: three equal
    // values read "33%" each.
    return QString::number(static_cast<long long>(std::llround(value / totalCount * 100))) + QStringLiteral("%");
}

RingChartWithLegend::RingChartWithLegend(const std::vector<ChartItem>& items, QWidget* parent) : QWidget(parent) {
    const AppColors& c = currentAppColors();
    double totalCount = 0;
    RingChartPainter painter;
    for (const ChartItem& item : items) {
        totalCount += item.value;
        painter.segments.push_back({item.value, item.color});
    }
    setObjectName(QStringLiteral("analytics_ring_legend"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(new RingChartView(painter), 0, Qt::AlignTop);
    auto* legend = new QVBoxLayout;
    legend->setSpacing(6);
    // Items after the fifth still have a segment in the ring and count in the total, so the
    // legend's shares can add up to less than 100%.
    for (std::size_t i = 0; i < items.size() && i < 5; ++i) {
        const ChartItem& item = items[i];
        auto* line = new QHBoxLayout;
        auto* dot = new QLabel;
        dot->setFixedSize(10, 10);
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(item.color.name()));
        line->addWidget(dot, 0, Qt::AlignVCenter);
        line->addWidget(elidedLinesLabel(item.label, 2, c.text, 12), 1);
        QLabel* share = analyticsLabel(ringLegendShare(item.value, totalCount), c.text, 12, 700);
        share->setObjectName(QStringLiteral("analytics_legend_share"));
        share->setWordWrap(false);
        line->addWidget(share);
        legend->addLayout(line);
    }
    legend->addStretch(1);
    row->addLayout(legend, 1);
}

LegendList::LegendList(const std::vector<LegendEntry>& entries, QWidget* parent) : QWidget(parent) {
    const AppColors& c = currentAppColors();
    setObjectName(QStringLiteral("analytics_legend_list"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    for (const LegendEntry& entry : entries) {
        auto* line = new QHBoxLayout;
        auto* mark = new QLabel;
        mark->setFixedSize(4, 28);
        mark->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(entry.color.name()));
        line->addWidget(mark);
        line->addWidget(elidedLinesLabel(entry.label, 4, c.text, 13, 700), 1);
        QLabel* value = analyticsLabel(entry.value, c.text, 13, 800);
        value->setObjectName(QStringLiteral("analytics_legend_value"));
        value->setWordWrap(false);
        line->addWidget(value);
        column->addLayout(line);
    }
}

EmptySectionNote::EmptySectionNote(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setObjectName(QStringLiteral("analytics_empty_note"));
    styleAnalyticsLabel(this, currentAppColors().textSecondary, 13, 0);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setContentsMargins(0, 24, 0, 24);
}

// More cards than clients still gives 1: 15 cards to 12 clients is limited, while 3 to 12 gives
// 0.25.
double clubCardShare(long long newClients, long long clubCards) {
    if (newClients <= 0) return 0;
    return std::clamp(static_cast<double>(clubCards) / static_cast<double>(newClients), 0.0, 1.0);
}

namespace {

// A free function because its result is passed to the base class constructor, before
// NewClientsPanel itself exists. The body has no parent until AnalyticsSectionCard puts it in its
// column.
QWidget* newClientsBody(long long newClients, long long clubCards,
                        const std::vector<std::pair<std::string, long long>>& sources) {
    const AppColors& c = currentAppColors();
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("analytics_new_clients"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* tiles = new QGridLayout;
    tiles->setHorizontalSpacing(10);
    tiles->addWidget(new StatTile(QStringLiteral("Новые клиенты"), newClients, c.primary), 0, 0);
    tiles->addWidget(new StatTile(QStringLiteral("Клубные карты"), clubCards, c.success), 0, 1);
    tiles->setColumnStretch(0, 1);
    tiles->setColumnStretch(1, 1);
    column->addLayout(tiles);
    // Worked out once for both the text and the bar: 3 cards to 12 clients show "25%" and a bar
    // filled to a quarter.
    const double share = clubCardShare(newClients, clubCards);
    auto* line = new QHBoxLayout;
    line->addWidget(analyticsLabel(QStringLiteral("Доля с клубной картой"), c.textSecondary, 13), 1);
    QLabel* shareText = analyticsLabel(sharePercentText(share), c.text, 13, 800);
    shareText->setObjectName(QStringLiteral("analytics_club_share"));
    shareText->setWordWrap(false);
    line->addWidget(shareText);
    column->addLayout(line);
    auto* bar = new AnalyticsFillBar(share, c.success, 8);
    bar->setObjectName(QStringLiteral("analytics_club_share_bar"));
    column->addWidget(bar);
    column->addWidget(analyticsLabel(QStringLiteral("Откуда пришли"), c.text, 13, 700));
    if (sources.empty()) {
        column->addWidget(new EmptySectionNote(QStringLiteral("У новых клиентов источник пока не указан")));
    } else {
        const std::vector<QColor> colors = analyticsChartColors();
        std::vector<ChartItem> items;
        // The limit of six matches the number of chart colours, which keeps colors[j] in range.
        // Sources are taken in the order given, with no sorting here, and the percentages are
        // shares of the entries passed on.
        for (std::size_t j = 0; j < sources.size() && j < 6; ++j) {
            items.push_back({toQString(sources[j].first) + QStringLiteral(" · ") + QString::number(sources[j].second),
                             static_cast<double>(sources[j].second), colors[j]});
        }
        column->addWidget(new RingChartWithLegend(items));
    }
    return body;
}

}  // namespace

NewClientsPanel::NewClientsPanel(long long newClients, long long clubCards,
                                 const std::vector<std::pair<std::string, long long>>& sources, QWidget* parent)
    : AnalyticsSectionCard(QStringLiteral("Новые клиенты"), newClientsBody(newClients, clubCards, sources), parent) {}

}  // namespace nurv
