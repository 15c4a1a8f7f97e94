#include "navigation/settings/catalogs_workspace.h"

#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

constexpr const char* kNotInSharedEditorHint = "Пока в прежнем редакторе. Переедет в общий редактор списков.";

QPushButton* entryTile(const SettingsSectionItem& item, bool chosen) {
    const AppColors& colors = currentAppColors();
    auto* tile = new QPushButton(qt(item.title));
    // An entry still in an older editor carries a drawn clock at its end.
    if (!item.inSharedEditor) {
        auto* row = new QHBoxLayout(tile);
        row->setContentsMargins(0, 0, 8, 0);
        row->addStretch(1);
        row->addWidget(drawnIconLabel(appClockIcon(), colors.textSecondary, 14, tile,
                                      QStringLiteral("nurv-catalogs-entry-clock-") + qt(item.key)));
    }
    tile->setObjectName(QStringLiteral("nurv-catalogs-entry-") + qt(item.key));
    tile->setCursor(Qt::PointingHandCursor);
    // The entry's sign as the program's drawn icon; none where it has none.
    if (const QIcon drawn = appIconForGlyph(item.icon); !drawn.isNull()) {
        tile->setIcon(tintedIcon(drawn, colors.textSecondary, 16));
        tile->setIconSize(QSize(16, 16));
    }
    tile->setCheckable(true);
    tile->setChecked(chosen);
    if (!item.inSharedEditor) tile->setToolTip(QString::fromUtf8(kNotInSharedEditorHint));
    tile->setStyleSheet(
        QStringLiteral("QPushButton { text-align: left; padding: 7px %6px 7px 10px; border-radius: 8px; "
                       "border: none; background: %1; color: %2; font-weight: %3; font-style: %5; }"
                       "QPushButton:hover { background: %4; }")
            .arg(chosen ? colors.primarySoft.name() : QStringLiteral("transparent"), colors.text.name(),
                 chosen ? QStringLiteral("700") : QStringLiteral("500"), colors.navItemHover.name(),
                 item.inSharedEditor ? QStringLiteral("normal") : QStringLiteral("italic"))
            .arg(item.inSharedEditor ? 10 : 30));
    return tile;
}

}  // namespace

CatalogsWorkspace::CatalogsWorkspace(std::vector<SettingsSectionItem> items, QString emptyText, QWidget* parent)
    : QWidget(parent), items_(std::move(items)), emptyText_(std::move(emptyText)) {
    setObjectName(QStringLiteral("nurv-catalogs-workspace"));
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(24);
    rebuild();
}

std::string CatalogsWorkspace::chosenKey() const {
    for (const SettingsSectionItem& item : items_)
        if (item.key == chosen_) return item.key;
    return items_.empty() ? std::string() : items_.front().key;
}

void CatalogsWorkspace::choose(const std::string& key) {
    if (key == chosenKey()) return;
    chosen_ = key;
    // The pressed tile goes with the rebuild. Hiding it while it holds the
    // focus would pass the focus along the tab chain, and the scrolled area
    // around the workspace would scroll to wherever that lands, moving the
    // list under the pointer: the focus waits on the workspace and goes to
    // the new chosen tile, which is where the pressed one was.
    QWidget* focused = QApplication::focusWidget();
    const bool held = focused != nullptr && isAncestorOf(focused);
    if (held) setFocus(Qt::OtherFocusReason);
    rebuild();
    if (held && chosenTile_) chosenTile_->setFocus(Qt::OtherFocusReason);
}

void CatalogsWorkspace::rebuild() {
    while (QLayoutItem* held = row_->takeAt(0)) {
        if (QWidget* widget = held->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete held;
    }
    if (items_.empty()) {
        auto* empty = new QLabel(emptyText_);
        empty->setObjectName(QStringLiteral("nurv-catalogs-empty"));
        empty->setAlignment(Qt::AlignCenter);
        row_->addWidget(empty, 1);
        return;
    }
    const std::string chosen = chosenKey();
    auto* tree = new QWidget;
    tree->setObjectName(QStringLiteral("nurv-catalogs-tree"));
    // 300 px, or what the widest entry's words need (a chosen one is bold).
    tree->setMinimumWidth(300);
    tree->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(tree);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // Groups in the order of their first entry, entries in list order.
    std::vector<std::string> groups;
    for (const SettingsSectionItem& item : items_)
        if (std::find(groups.begin(), groups.end(), item.group) == groups.end()) groups.push_back(item.group);
    for (const std::string& group : groups) {
        auto* header = new QLabel(qt(group));
        header->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; font-weight: 600; padding-top: 6px;")
                                  .arg(currentAppColors().textSecondary.name()));
        column->addWidget(header);
        for (const SettingsSectionItem& item : items_) {
            if (item.group != group) continue;
            QPushButton* tile = entryTile(item, item.key == chosen);
            if (item.key == chosen) chosenTile_ = tile;
            const std::string key = item.key;
            connect(tile, &QPushButton::clicked, this, [this, key] { choose(key); });
            column->addWidget(tile);
        }
    }
    column->addStretch(1);
    // Shown at once rather than by the layout's queued call: the layout
    // would otherwise settle without them first, shrinking the workspace,
    // and the scrolled area around it would lose its place.
    row_->addWidget(tree);
    tree->show();
    for (const SettingsSectionItem& item : items_) {
        if (item.key != chosen) continue;
        QWidget* page = item.page ? item.page() : new QWidget;
        auto* pane = new QWidget;
        pane->setObjectName(QStringLiteral("nurv-catalogs-pane-") + qt(item.key));
        auto* paneColumn = new QVBoxLayout(pane);
        paneColumn->setContentsMargins(0, 0, 0, 0);
        paneColumn->addWidget(page, 1);
        row_->addWidget(pane, 1);
        pane->show();
    }
}

}  // namespace nurv
