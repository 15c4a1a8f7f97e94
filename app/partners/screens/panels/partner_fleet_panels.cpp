/*
 * Builds two bike panels from JSON records: a grid showing every bike under its status, and a
 * ranked list with bars. The grid has no Qt layout for its cells; one routine both measures and
 * places them, so the height reported to the parent matches what a resize then applies. The
 * ranking sorts, cuts and scales its data once in the constructor, and later only rebuilds the row
 * widgets when the width crosses the compact limit. Status colours come from one function, so
 * chips and cell badges agree.
 */
#include "partners/screens/panels/partner_fleet_panels.h"

#include "core/base/text.h"
#include "partners/model/partner_text_formats.h"
#include "ui/controls/wrap_layout.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {

namespace {

// These four statuses keep the normal text colour for the bike's title in the grid; every other
// one is muted. They are the same four that have a case of their own in fleetStatusColors(), so a
// new status that should look ordinary needs an entry in both.
bool fleetOrdinaryStatus(PartnerFleetStatus status) {
    return status == PartnerFleetStatus::rented || status == PartnerFleetStatus::free ||
           status == PartnerFleetStatus::repair || status == PartnerFleetStatus::reserved;
}

// The status follows from two fields together, the status itself and the current owner. A missing
// key goes on as a null Json, so the rule function decides what absence means.
PartnerFleetStatus fleetStatusOfBike(const Json& bike) {
    return partnerFleetStatusOf(bike.value("status", Json()), bike.value("current_owner", Json()));
}

// Number 12 and name "Urban" give "№ 12 · Urban"; an empty number gives "№ — · Urban", so the
// title keeps its shape.
QString fleetBikeTitle(const Json& bike) {
    const std::string number = partnerValueText(bike.value("inventory_number", Json()));
    return QString::fromStdString("№ " + (number.empty() ? std::string("—") : number) + " · " +
                                  partnerValueText(bike.value("name", Json())));
}

// The first letter is raised after decoding to QString, because a Cyrillic letter takes two bytes
// in UTF-8 and a bytewise toupper would not change it. The empty check keeps shown[0] within
// range.
QString fleetCapitalised(const std::string& text) {
    QString shown = QString::fromStdString(text);
    if (!shown.isEmpty()) shown[0] = shown[0].toUpper();
    return shown;
}

// The ranking bar: a soft track with the filled part in an accent gradient.
class RankingBar final : public QWidget {
public:
    // The fixed height of 14 is twice the corner radius used in painting, which makes the ends of
    // the track half circles.
    explicit RankingBar(double fraction) : fraction_(fraction) { setFixedHeight(14); }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppColors& c = currentAppColors();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(c.primaryTint);
        painter.drawRoundedRect(rect(), 7, 7);
        // With nothing to fill, the track alone stays visible.
        if (fraction_ <= 0) return;
        // The filled part is a share of the current width: 0.25 of a 200 px bar fills 50 px. The
        // gradient spans the filled part and not the track, so even a short bar runs through both
        // colours.
        QRectF fill(0, 0, width() * fraction_, height());
        QLinearGradient gradient(fill.topLeft(), fill.topRight());
        gradient.setColorAt(0, c.accent);
        gradient.setColorAt(1, c.primaryStrong);
        painter.setBrush(gradient);
        painter.drawRoundedRect(fill, 7, 7);
    }

private:
    double fraction_;
};

}  // namespace

// Returns the foreground first and the background second, the order in which FleetStatusBadge
// unpacks them. A status without its own case gets the neutral grey pair.
std::pair<QColor, QColor> fleetStatusColors(PartnerFleetStatus status) {
    const AppColors& c = currentAppColors();
    switch (status) {
        case PartnerFleetStatus::free:
            return {c.success, c.successTint};
        case PartnerFleetStatus::rented:
            // The strong primary: the plain one on its tint falls just short
            // of 4.5:1.
            return {c.primaryStrong, c.primaryTint};
        case PartnerFleetStatus::repair:
            return {c.danger, c.dangerTint};
        case PartnerFleetStatus::reserved:
            return {c.warning, c.warningTint};
        default:
            break;
    }
    return {c.textSecondary, c.surfaceMuted};
}

// The colours are resolved here once and written into the style sheet as fixed values; the badge
// does not read the theme again.
FleetStatusBadge::FleetStatusBadge(PartnerFleetStatus status, const QString& text, QWidget* parent)
    : QLabel(text, parent) {
    const auto [foreground, background] = fleetStatusColors(status);
    setObjectName(QStringLiteral("fleet_status_badge"));
    setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 9px; padding: 2px 8px; font-size: 12px; "
                                 "font-weight: 700;")
                      .arg(foreground.name(), background.name()));
}

PartnerFleetOverview::PartnerFleetOverview(std::vector<Json> bikes, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("partner_fleet_overview"));
    const AppColors& c = currentAppColors();
    // Counted before the loop below moves the bikes away; after that move the vector must not be
    // read.
    const std::map<PartnerFleetStatus, int> counts = fleetStatusCounts(bikes);
    chips_ = new QWidget(this);
    auto* wrap = new WrapLayout(chips_, 8);
    // Walking the enum gives the chips a fixed order whatever the order of the bikes. A status
    // absent from the counts gets no chip.
    for (PartnerFleetStatus status : enumValues<PartnerFleetStatus>()) {
        const auto found = counts.find(status);
        if (found == counts.end()) continue;
        auto* chip = new FleetStatusBadge(
            status, QString::fromStdString(partnerFleetStatusLabel(status) + " · " + std::to_string(found->second)));
        // Replaces the name the badge gave itself, so that each count can be found by its status.
        chip->setObjectName(QString::fromStdString("partner-fleet-count-" + std::string(enumValueName(status))));
        wrap->addWidget(chip);
    }
    int n = 0;
    for (const Json& bike : sortFleetOverviewBikes(std::move(bikes))) {
        const PartnerFleetStatus status = fleetStatusOfBike(bike);
        // The parent is passed here because no layout adopts the cells: layoutCells() sets their
        // geometry directly.
        auto* cell = new QWidget(this);
        cell->setObjectName(QStringLiteral("partner-fleet-cell-%1").arg(n++));
        auto* row = new QHBoxLayout(cell);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto* title = new QLabel(fleetBikeTitle(bike));
        title->setObjectName(QStringLiteral("partner_fleet_cell_text"));
        title->setStyleSheet(QStringLiteral("font-weight: 600; color: %1;")
                                 .arg((fleetOrdinaryStatus(status) ? c.text : c.textMuted).name()));
        title->setMinimumWidth(40);
        // The ignored width hint lets a long title shrink below its text, down to the 40 px
        // minimum, instead of pushing the badge out of the cell.
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(title, 1);
        row->addWidget(new FleetStatusBadge(status, QString::fromStdString(partnerFleetStatusLabel(status))));
        cells_.push_back(cell);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Puts the chips on top, then the cells row by row, and returns the total height; without apply it
// only measures. Columns are 16 px apart: a width of 616 with two columns gives cells of 300, the
// second starting at 316. A row counts as high as the last cell placed in it, which relies on
// cells of equal height. Without cells the result is the chips' height plus the 12 px gap.
int PartnerFleetOverview::layoutCells(int width, bool apply) const {
    const int chipsHeight = chips_->layout()->heightForWidth(width);
    if (apply) chips_->setGeometry(0, 0, width, chipsHeight);
    const int columns = fleetOverviewColumns(width);
    const double cellWidth = (width - 16.0 * (columns - 1)) / columns;
    int y = chipsHeight + 12;
    int rowHeight = 0;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        const auto column = static_cast<int>(i % static_cast<std::size_t>(columns));
        // The step down happens when a new row starts, not when one ends, so the last row leaves
        // no gap below it. With three columns, cell 3 is the first to move y.
        if (column == 0 && i > 0) y += rowHeight + 6;
        rowHeight = cells_[i]->sizeHint().height();
        if (apply)
            cells_[i]->setGeometry(static_cast<int>(column * (cellWidth + 16)), y, static_cast<int>(cellWidth),
                                   rowHeight);
    }
    return y + rowHeight;
}

int PartnerFleetOverview::heightForWidth(int width) const { return layoutCells(width, false); }
// The floor of 320 matters before the first real layout, when a child still has a small default
// width that would yield an exaggerated height.
QSize PartnerFleetOverview::sizeHint() const { return {600, layoutCells(std::max(width(), 320), false)}; }

void PartnerFleetOverview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutCells(width(), true);
    // The size hint depends on the current width, so the parent has to be told to ask for it
    // again.
    updateGeometry();
}

PartnerBikeRanking::PartnerBikeRanking(std::vector<Json> bikes, BikeRankingMetric metric, bool moneyConfirmed,
                                       std::optional<int> limit, QWidget* parent)
    : QWidget(parent), metric_(metric), moneyConfirmed_(moneyConfirmed) {
    setObjectName(QStringLiteral("partner_bike_ranking"));
    // Highest value first; the stable sort leaves bikes with equal values in the order they came
    // in, so ties do not change places between builds.
    std::stable_sort(bikes.begin(), bikes.end(), [metric, moneyConfirmed](const Json& a, const Json& b) {
        return bikeRankingValue(metric, moneyConfirmed, a) > bikeRankingValue(metric, moneyConfirmed, b);
    });
    // Read after the sort, when the front holds the largest value. An empty list gives 0, which
    // also turns off the highlight of the first place.
    top_ = bikes.empty() ? 0 : bikeRankingValue(metric, moneyConfirmed, bikes.front());
    if (limit && static_cast<int>(bikes.size()) > *limit) bikes.resize(static_cast<std::size_t>(*limit));
    bikes_ = std::move(bikes);
    for (const Json& bike : bikes_) {
        const double value = bikeRankingValue(metric, moneyConfirmed, bike);
        // Bars are relative to the best bike: with a top of 40, a value of 10 fills 0.25. A top of
        // zero or less would make the division meaningless, so all bars are empty then, and the
        // clamp keeps a negative value at 0.
        fractions_.push_back(top_ > 0 ? std::clamp(value / top_, 0.0, 1.0) : 0.0);
    }
    // The layout installs itself on the widget and must exist before arrange(), which adds its
    // rows through layout().
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    layout()->setSpacing(0);
    arrange();
}

// Rebuilds every row from the stored bikes and fractions, in the form that fits the current width.
// It records that form first, so resizeEvent() can tell when it is outdated. Old rows go through
// deleteLater() because this also runs inside a resize event.
void PartnerBikeRanking::arrange() {
    compactShown_ = compact();
    for (QWidget* row : rows_) row->deleteLater();
    rows_.clear();
    const AppColors& c = currentAppColors();
    for (std::size_t i = 0; i < bikes_.size(); ++i) {
        const Json& bike = bikes_[i];
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("partner-ranking-row-%1").arg(i));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 6, 0, 6);
        line->setSpacing(12);
        auto* place = new QLabel(QString::number(i + 1));
        place->setFixedSize(28, 28);
        place->setAlignment(Qt::AlignCenter);
        // The first place gets the accent only if its value is above zero; a period without
        // results has no leader.
        const bool first = i == 0 && top_ > 0;
        place->setStyleSheet(
            QStringLiteral("border-radius: 14px; font-weight: 700; font-size: 12px; background: %1; "
                           "color: %2;")
                .arg((first ? c.accent : c.primaryTint).name(), (first ? c.onPrimary : c.primaryStrong).name()));
        line->addWidget(place, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* title = new QLabel(fleetBikeTitle(bike));
        title->setStyleSheet(QStringLiteral("font-weight: 700;"));
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(title);
        const std::string subtitle =
            fleetCapitalised(partnerFleetStatusLabel(fleetStatusOfBike(bike))).toStdString() + " · " +
            formatRentalHours(static_cast<long long>(parsePlainDecimal(bike.value("rental_minutes", Json())))) + " · " +
            formatDistanceKm(bike.value("distance_km", Json()));
        auto* sub = new QLabel(QString::fromStdString(subtitle));
        sub->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(c.textMuted.name()));
        sub->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(sub);
        auto* bar = new RankingBar(fractions_[i]);
        bar->setObjectName(QStringLiteral("partner-ranking-bar-%1").arg(i));
        auto* value = new QLabel(QString::fromStdString(bikeRankingValueText(metric_, moneyConfirmed_, bike)));
        value->setObjectName(QStringLiteral("partner-ranking-value-%1").arg(i));
        value->setStyleSheet(QStringLiteral("font-weight: 700;"));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Compact rows put bar and value on a line below the texts. Wide rows set them side by
        // side, and there the value's fixed width of 112 makes the bars of all rows end at the
        // same x, so their lengths can be compared.
        if (compactShown_) {
            auto* barLine = new QHBoxLayout;
            barLine->setSpacing(10);
            barLine->addWidget(bar, 1);
            barLine->addWidget(value);
            texts->addSpacing(6);
            texts->addLayout(barLine);
            line->addLayout(texts, 1);
        } else {
            line->addLayout(texts, 2);
            line->addWidget(bar, 3);
            value->setFixedWidth(112);
            line->addWidget(value);
        }
        layout()->addWidget(row);
        rows_.push_back(row);
    }
}

void PartnerBikeRanking::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only a change across the 560 px limit rebuilds the rows, for example from 559 to 560; at
    // other sizes the layouts stretch what is there.
    if (compact() != compactShown_) arrange();
}

}  // namespace nurv
