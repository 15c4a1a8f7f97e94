#pragma once
// What the reports screen shows of a report, as plain values: the period
// presets, the metrics strip, the five section cards with their tiles and
// the widths that follow the content width.

#include "cache/lists/report_snapshot.h"
#include "core/base/clock.h"
#include "core/base/instant.h"
#include "reports/screens/cards/report_tiles.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace nurv {

struct ReportPresetPeriod {
    std::optional<Instant> from;
    std::optional<Instant> to;
};

// The presets in the order of the choice: today, week, month, all.
const std::vector<std::pair<QString, QString>>& reportPeriodPresets();

// The dates of a preset; both open for "all" (and an unknown key).
ReportPresetPeriod reportPresetPeriod(const QString& key, const Clock& clock);

// The preset the fields show: "all" when both are blank; else the preset
// whose dates equal the parsed ones; empty for any other range.
QString reportPeriodKey(const QString& startField, const QString& endField, const Clock& clock);

// DD.MM.YYYY of a bound, empty when open.
QString reportPeriodFieldText(const std::optional<Instant>& bound);

// Tiles per row of the metrics strip: 5 above 1280, 3 above 900, 2 above
// 520, else 1.
int reportMetricColumns(int contentWidth);

struct ReportBlockFigures {
    QString key;
    QString title;
    std::vector<ReportFigure> figures;
};

// The five metric blocks (one figure each).
std::vector<ReportBlockFigures> reportMetricBlocks(const ReportSnapshot& report);

// The five sections with their tiles.
std::vector<ReportBlockFigures> reportSectionBlocks(const ReportSnapshot& report);

// The sections shown for the selected key: all for an empty key, none for
// "issues", else the one with that key.
std::vector<ReportBlockFigures> shownReportSections(const ReportSnapshot& report, const QString& selectedSection);

// The "Раздел" options: "Все" (empty), cash, rental, service, stock,
// shifts, issues.
const std::vector<std::pair<QString, QString>>& reportSectionChoices();

}  // namespace nurv
