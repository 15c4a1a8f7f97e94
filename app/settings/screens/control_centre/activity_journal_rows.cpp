/*
 * Builds the journal's table from plain frames, a header of flat sort buttons and one frame for an
 * entry, without an item view or model. Header and rows are separate layouts that line up because
 * both take their stretch factors from one column table. Neither keeps journal state: a pressed
 * header hands its column key to the chooseSort callback, a pressed description hands a copy of
 * its entry to the opener. Colours, texts and the sort mark are read once while building, so a
 * change of theme, sort or entry needs new widgets.
 */
#include "settings/screens/control_centre/activity_journal_rows.h"

#include "core/base/text.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/kit/hover_hint_wrapper.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace nurv {
namespace activity_journal_row_parts {

// The key is compared with the sort's column and passed back to chooseSort; the share is a layout
// stretch factor, not a width in pixels.
struct Column {
    const char* header;
    const char* key;
    int share;
};
// The shares add up to 15, so of 750 pixels left for cells the description gets 400 and the point
// 50. ActivityAuditRow picks its shares by position, 0 to 4, so moving an entry here means moving
// its cell there too.
constexpr std::array<Column, 5> kColumns = {{{"Дата и время", "date", 2},
                                             {"Сотрудник", "employee", 2},
                                             {"Точка", "point", 1},
                                             {"Описание", "description", 8},
                                             {"Результат", "result", 2}}};

QString rowCss(const QColor& color) { return color.name(QColor::HexArgb); }

// Caps the height at the given number of lines, measured after the bold font is set: with a line
// spacing of 16, two lines give 34 pixels. Wrapping is on only when more than one line is allowed.
QLabel* cellLabel(const QString& text, bool bold, const QColor& color, int lines) {
    auto* label = new QLabel(text);
    label->setWordWrap(lines > 1);
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(rowCss(color)));
    label->setMaximumHeight(label->fontMetrics().lineSpacing() * lines + 2);
    label->setMinimumWidth(0);
    // Ignoring the text's own width leaves the column share in charge, so a long name cannot push
    // the row out of line with the header.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

}  // namespace activity_journal_row_parts

using namespace activity_journal_row_parts;

ActivityAuditHeader::ActivityAuditHeader(const ActivityJournalSort& sort, std::function<void(std::string)> chooseSort,
                                         QWidget* parent)
    : QFrame(parent) {
    const AppColors& c = currentAppColors();
    setObjectName(QStringLiteral("activity-audit-table-header"));
    setStyleSheet(QStringLiteral("QFrame#activity-audit-table-header { background: %1; }").arg(rowCss(c.surfaceMuted)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    for (const Column& column : kColumns) {
        const bool current = sort.column == column.key;
        // For a sort by date descending, the date shows ↓ and the other columns ↕.
        const QString mark =
            current ? (sort.ascending ? QStringLiteral(" ↑") : QStringLiteral(" ↓")) : QStringLiteral(" ↕");
        auto* cell = new QPushButton(QString::fromUtf8(column.header) + mark);
        cell->setObjectName(QStringLiteral("activity-audit-sort-") + QString::fromLatin1(column.key));
        cell->setFlat(true);
        cell->setCursor(Qt::PointingHandCursor);
        cell->setStyleSheet(
            QStringLiteral("QPushButton { text-align: left; font-weight: bold; border: none; padding: 4px 0;"
                           " color: %1; }")
                .arg(rowCss(current ? c.primaryStrong : c.text)));
        cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        const std::string key = column.key;
        connect(cell, &QPushButton::clicked, this, [chooseSort, key] {
            if (chooseSort) chooseSort(key);
        });
        row->addWidget(cell, column.share);
    }
}

ActivityAuditRow::ActivityAuditRow(ActivityJournalEntry entry, ActivityJournalEntryOpener open, QWidget* parent)
    : QFrame(parent) {
    const AppColors& c = currentAppColors();
    setObjectName(QStringLiteral("activity-audit-row-") + toQString(entry.idText));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    QLabel* time = cellLabel(toQString(formatDayMonthTime(entry.occurredAt)), false, c.textSecondary, 1);
    time->setObjectName(QStringLiteral("activity-audit-time"));
    wrapWithHoverHint(toQString(describeLateServerReceipt(entry.occurredAt, entry.receivedAt)), time);
    row->addWidget(time, kColumns[0].share);
    auto* who = new QWidget;
    who->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* whoColumn = new QVBoxLayout(who);
    whoColumn->setContentsMargins(0, 0, 0, 0);
    whoColumn->setSpacing(0);
    // A name of blanks alone counts as missing and is shown as the system's.
    const std::string actor = trimText(entry.actorName);
    // A full name takes two lines in its narrow column rather than losing its end.
    whoColumn->addWidget(cellLabel(toQString(actor.empty() ? "Система" : actor), true, c.text, 2));
    whoColumn->addWidget(cellLabel(toQString(entry.actorRole), false, c.textSecondary, 1));
    row->addWidget(who, kColumns[1].share);
    row->addWidget(cellLabel(toQString(entry.pointName), false, c.textSecondary, 2), kColumns[2].share);
    const QString description = toQString(activityJournalDescription(entry));
    // The handler below calls the opener without testing it, so the rule has to refuse a link when
    // told there is no opener: an empty std::function throws when called.
    if (canOpenActivityJournalEntry(entry, static_cast<bool>(open))) {
        link_ = new QPushButton(description);
        link_->setObjectName(QStringLiteral("audit-entity-") + toQString(trimText(entry.entityId)));
        link_->setFlat(true);
        link_->setCursor(Qt::PointingHandCursor);
        wrapWithHoverHint(description, link_);
        link_->setAccessibleName(description + QStringLiteral(". Открыть запись"));
        link_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        link_->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; font-weight: bold; "
                                            "text-decoration: underline; color: %1; }")
                                 .arg(rowCss(c.primaryStrong)));
        // Opener and entry are captured by value, since the press comes long after the
        // constructor's parameters are gone.
        connect(link_, &QPushButton::clicked, this, [open, entry] { open(entry); });
        row->addWidget(link_, kColumns[3].share);
    } else {
        QLabel* text = cellLabel(description, true, c.text, 1);
        wrapWithHoverHint(description, text);
        row->addWidget(text, kColumns[3].share);
    }
    // One flag picks the colour, the icon and the object name, so the three agree; the words stay
    // those of the entry.
    const bool success = isActivityJournalSuccess(entry.result);
    const QColor tone = success ? c.success : c.danger;
    // The result's words after its drawn mark: a check, else a blocked sign.
    auto* resultCell = new QWidget;
    resultCell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* resultRow = new QHBoxLayout(resultCell);
    resultRow->setContentsMargins(0, 0, 0, 0);
    resultRow->setSpacing(4);
    resultRow->addWidget(drawnIconLabel(success ? appDoneIcon() : appBlockedIcon(), tone, 14, nullptr,
                                        QStringLiteral("activity-audit-result-icon")),
                         0);
    QLabel* result = cellLabel(toQString(entry.result), true, tone, 1);
    result->setObjectName(success ? QStringLiteral("activity-audit-result-ok")
                                  : QStringLiteral("activity-audit-result-failed"));
    resultRow->addWidget(result, 1);
    row->addWidget(resultCell, kColumns[4].share);
}

}  // namespace nurv
