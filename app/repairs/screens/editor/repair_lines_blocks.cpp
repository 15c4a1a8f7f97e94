/*
 * Builds the services and parts blocks of the repair form from a snapshot of catalogs and chosen
 * quantities. Each catalog is walked once for rows, entries with a positive quantity become lines,
 * and one shared builder lays out either block with its summary. Nothing is edited here: a remove
 * button reports quantity 0 through its setter and the pick buttons call their callbacks, so the
 * widgets change when the caller builds them again.
 */
#include "repairs/screens/editor/repair_lines_blocks.h"

#include "core/base/text.h"
#include "core/text/money_format.h"
#include "repairs/screens/pickers/catalog_picker_entries.h"
#include "shell/lists/catalog_list_search_fields.h"
#include "ui/controls/app_buttons.h"
#include "ui/theme/app_colors.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace nurv {

namespace {

// An absent id reads as 0, so callers treat a missing entry and a stored zero alike.
std::int64_t repairLinesCount(const RepairQuantities& counts, std::int64_t id) {
    const auto it = counts.find(id);
    return it == counts.end() ? 0 : it->second;
}

QLabel* repairLinesText(const std::string& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setWordWrap(true);
    label->setStyleSheet(style);
    return label;
}

// One chosen line, already turned into text, so the block builder needs to know nothing of
// services or parts. The key becomes the row's object name.
struct RepairLinesRow {
    QString key;
    std::string title;
    std::string subtitle;
    std::function<void()> remove;
};

// The key, "services" or "parts", keeps the object names of the two blocks apart. pickEnabled
// comes separately from readOnly because an empty catalog also disables picking, while removal
// depends on readOnly alone.
QWidget* repairLinesBlock(const QString& key, const QString& button, const std::string& summary, const QString& hint,
                          const std::vector<RepairLinesRow>& rows, bool pickEnabled, bool readOnly,
                          const std::function<void()>& pick, QWidget* parent) {
    const AppColors& c = currentAppColors();
    auto* block = new QFrame(parent);
    block->setObjectName(QStringLiteral("repair-editor-%1-block").arg(key));
    block->setStyleSheet(QStringLiteral("QFrame#%1 { border-radius: 8px; }").arg(block->objectName()));
    auto* v = new QVBoxLayout(block);
    v->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout;
    auto* pickButton = new QPushButton(button, block);
    pickButton->setObjectName(QStringLiteral("repair-editor-pick-%1").arg(key));
    pickButton->setEnabled(pickEnabled);
    // pick is a reference to the caller's function, but the capture copies it, so the button still
    // works after the caller's inputs are gone. With an empty function the press does nothing.
    QObject::connect(pickButton, &QPushButton::clicked, block, [pick] {
        if (pick) pick();
    });
    header->addWidget(pickButton);
    QLabel* summaryLabel =
        repairLinesText(summary, QStringLiteral("font-weight: 700; color: %1;").arg(c.text.name()), block);
    summaryLabel->setObjectName(QStringLiteral("repair-editor-%1-summary").arg(key));
    header->addWidget(summaryLabel, 1);
    v->addLayout(header);

    auto* box = new QFrame(block);
    box->setObjectName(QStringLiteral("repair-editor-%1-lines").arg(key));
    // The selector names this one object: QLabel and QScrollArea derive from QFrame, so a bare
    // QFrame rule would draw the border around them too. The object name must be set first, as it
    // is read back here.
    box->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 8px; }")
                           .arg(box->objectName(), c.border.name()));
    box->setMinimumHeight(48);
    box->setMaximumHeight(150);
    auto* boxLayout = new QVBoxLayout(box);
    auto* scroll = new QScrollArea(box);
    scroll->setFrameShape(QFrame::NoFrame);
    // The rows take the width of the viewport, so the wrapped labels break at the visible edge.
    scroll->setWidgetResizable(true);
    auto* lines = new QWidget(scroll);
    lines->setObjectName(QStringLiteral("repair-editor-%1-rows").arg(key));
    lines->setStyleSheet(
        QStringLiteral("QWidget#%1 { background: %2; }").arg(lines->objectName(), currentAppColors().surface.name()));
    auto* lv = new QVBoxLayout(lines);
    lv->setContentsMargins(0, 0, 0, 0);
    if (rows.empty())
        lv->addWidget(repairLinesText(hint.toStdString(), QStringLiteral("color: %1;").arg(c.textMuted.name()), lines));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            auto* divider = new QFrame(lines);
            divider->setFixedHeight(1);
            divider->setStyleSheet(QStringLiteral("background: %1;").arg(c.border.name()));
            lv->addWidget(divider);
        }
        auto* row = new QWidget(lines);
        row->setObjectName(rows[i].key);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(4, 2, 4, 2);
        auto* texts = new QVBoxLayout;
        texts->addWidget(repairLinesText(rows[i].title, QStringLiteral("color: %1;").arg(c.text.name()), row));
        texts->addWidget(
            repairLinesText(rows[i].subtitle, QStringLiteral("color: %1;").arg(c.textSecondary.name()), row));
        h->addLayout(texts, 1);
        auto* remove = new QToolButton(row);
        remove->setObjectName(rows[i].key + QStringLiteral("-remove"));
        remove->setText(QStringLiteral("✕"));
        showGlyphAsDrawnIcon(remove, c.textSecondary, 14);
        remove->setToolTip(QStringLiteral("Убрать"));
        remove->setEnabled(!readOnly);
        // The row's function is copied, since the vector of rows belongs to the caller and is gone
        // before a click.
        QObject::connect(remove, &QToolButton::clicked, row, [f = rows[i].remove] {
            if (f) f();
        });
        h->addWidget(remove);
        lv->addWidget(row);
    }
    lv->addStretch();
    scroll->setWidget(lines);
    boxLayout->addWidget(scroll);
    v->addWidget(box);
    return block;
}

}  // namespace

// A single service shows its bare name, and from two on the count leads: 1 gives "Мойка", 3 gives
// "3 x Мойка". A blank name falls back to the id, such as "Услуга #7".
std::string repairServiceLineTitle(const ServiceRecord& service, std::int64_t count) {
    const std::string name = trimText(service.name).empty() ? "Услуга #" + std::to_string(service.id) : service.name;
    return count >= 2 ? std::to_string(count) + " x " + name : name;
}

// Price and labour cover the whole line: 2 pieces at 500 ₽ and 45 minutes each give 1 000 ₽ and 90
// minutes.
std::string repairServiceLineSubtitle(const ServiceRecord& service, std::int64_t count) {
    return categoryLabelOrNone(service) + " · " + formatRublesExact(service.price.times(count)) + " · " +
           formatLabourDuration(count * serviceLaborMinutes(service));
}

// Unlike a service, a part shows its count even for one piece, as in "1 x Цепь".
std::string repairPartLineTitle(const PartStockRecord& part, std::int64_t count) {
    const std::string name = trimText(part.name).empty() ? "Запчасть #" + std::to_string(part.id) : part.name;
    return std::to_string(count) + " x " + name;
}

// The sum is multiplied by the count, but the remainder is the stored stock; the chosen pieces are
// not taken off it.
std::string repairPartLineSubtitle(const PartStockRecord& part, std::int64_t count) {
    return partDisplayCategory(part) + " · " + formatRublesExact(part.selling_price.times(count)) + " · остаток " +
           std::to_string(part.quantity);
}

// Money and minutes are summed over the catalog, where price and labour are known; the number of
// pieces is summed over the quantity map. Two of one service and one of another read as 3 pieces.
std::string repairServicesSummary(const std::vector<ServiceRecord>& catalog, const RepairQuantities& counts) {
    bool anyChosen = false;
    Money sum;
    std::int64_t minutes = 0;
    for (const ServiceRecord& service : catalog) {
        const std::int64_t n = repairLinesCount(counts, service.id);
        if (n <= 0) continue;
        anyChosen = true;
        sum += service.price.times(n);
        minutes += n * serviceLaborMinutes(service);
    }
    if (!anyChosen) return "Услуги не выбраны";
    std::int64_t total = 0;
    for (const auto& [id, n] : counts) total += n;
    return std::to_string(total) + " шт. · " + formatRublesExact(sum) + " · " + formatLabourDuration(minutes);
}

// Counts positions, not pieces: 4 of one part and 1 of another give "2 поз.", while the sum covers
// all 5 pieces.
std::string repairPartsSummary(const std::vector<PartStockRecord>& parts, const RepairQuantities& counts) {
    std::size_t lines = 0;
    Money sum;
    for (const PartStockRecord& part : parts) {
        const std::int64_t n = repairLinesCount(counts, part.id);
        if (n <= 0) continue;
        ++lines;
        sum += part.selling_price.times(n);
    }
    if (lines == 0) return "Запчасти не выбраны";
    return std::to_string(lines) + " поз. · " + formatRublesExact(sum);
}

// With ids 1, 2, 3, current {1: 2, 2: 1} and returned {2: 1, 3: 4}, the setter gets (1, 0) and (3,
// 4), and 2 is left alone. set is called without a check, so it has to hold a function.
void applyPickedRepairCounts(const std::vector<std::int64_t>& ids, const RepairQuantities& current,
                             const RepairQuantities& returned,
                             const std::function<void(std::int64_t id, std::int64_t count)>& set) {
    for (const std::int64_t id : ids) {
        const std::int64_t chosen = repairLinesCount(returned, id);
        if (chosen != repairLinesCount(current, id)) set(id, chosen);
    }
}

QWidget* buildRepairLinesBlocks(const RepairLinesBlockInputs& in, QWidget* parent) {
    auto* blocks = new QWidget(parent);
    auto* v = new QVBoxLayout(blocks);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    std::vector<RepairLinesRow> serviceRows;
    // Rows follow catalog order, whatever order the quantities were chosen in.
    for (const ServiceRecord& service : in.services) {
        const std::int64_t n = repairLinesCount(in.serviceQuantities, service.id);
        if (n <= 0) continue;
        // The closure keeps its own copy of the setter and the id, because the inputs are only
        // referenced here and the button outlives this call.
        serviceRows.push_back({QStringLiteral("repair-editor-service-line-%1").arg(service.id),
                               repairServiceLineTitle(service, n), repairServiceLineSubtitle(service, n),
                               [set = in.setRepairServiceQuantity, id = service.id] {
                                   if (set) set(id, 0);
                               }});
    }
    v->addWidget(repairLinesBlock(QStringLiteral("services"), QStringLiteral("Выбрать услуги"),
                                  repairServicesSummary(in.services, in.serviceQuantities),
                                  QStringLiteral("Нажмите «Выбрать услуги», чтобы добавить работы."), serviceRows,
                                  !in.readOnly && !in.services.empty(), in.readOnly, in.pickServices, blocks));
    std::vector<RepairLinesRow> partRows;
    for (const PartStockRecord& part : in.parts) {
        const std::int64_t n = repairLinesCount(in.partQuantities, part.id);
        if (n <= 0) continue;
        // The parts setter takes the whole record rather than an id, so each closure carries a
        // copy of its part.
        partRows.push_back({QStringLiteral("repair-editor-part-line-%1").arg(part.id), repairPartLineTitle(part, n),
                            repairPartLineSubtitle(part, n), [set = in.setRepairPartQuantity, part] {
                                if (set) set(part, 0);
                            }});
    }
    v->addWidget(repairLinesBlock(QStringLiteral("parts"), QStringLiteral("Выбрать запчасти"),
                                  repairPartsSummary(in.parts, in.partQuantities),
                                  QStringLiteral("Нажмите «Выбрать запчасти», чтобы добавить материалы."), partRows,
                                  !in.readOnly && !in.parts.empty(), in.readOnly, in.pickParts, blocks));
    return blocks;
}

}  // namespace nurv
