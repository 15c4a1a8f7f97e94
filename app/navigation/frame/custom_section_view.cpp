/*
 * Lays out an information section as a scrolling page: title, menu group, then one card per block.
 * Each card is built first as a plain widget without a parent and then handed, with its id and
 * title, to an editable block group, which decides its place and size. The page follows the width
 * of the viewport, so long texts wrap and scrolling is vertical only. All colours are read once
 * during construction.
 */
#include "navigation/frame/custom_section_view.h"

#include "ui/controls/app_icons.h"

#include "navigation/frame/editable_block_group.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace nurv {

// A null icon is a meaningful result: blockCard tests for it and shows a letter instead. The
// switch has no default branch, so a value outside the listed types falls through to the last
// return and is treated like a heading.
QIcon customBlockIcon(NurvCustomBlockType type) {
    switch (type) {
        case NurvCustomBlockType::heading:
            return {};
        case NurvCustomBlockType::text:
            return appDocumentIcon();
        case NurvCustomBlockType::instruction:
            return appCheckCircleIcon();
        case NurvCustomBlockType::warning:
            return appWarningIcon();
        case NurvCustomBlockType::knowledge:
            return appIconNamed(QStringLiteral("menu_book"));
    }
    return {};
}

namespace {

// The card is returned without a parent; the block frame that receives it puts it into a scroll
// area, which takes ownership.
QWidget* blockCard(const CustomSectionBlock& block) {
    const AppColors& c = currentAppColors();
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("custom_layout_block_") + QString::fromStdString(block.id));
    // The selector names this one object because QLabel derives from QFrame: a bare QFrame rule
    // would draw the border and background around the labels inside the card too.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                            .arg(card->objectName(), c.surface.name(), c.border.name()));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    const QColor tone = block.type == NurvCustomBlockType::warning ? c.warning : c.primaryStrong;
    const QColor tint = block.type == NurvCustomBlockType::warning ? c.warningTint : c.primaryTint;
    // A heading shows its letter; the other blocks their drawn icon.
    const QIcon drawn = customBlockIcon(block.type);
    auto* icon = new QLabel(drawn.isNull() ? QStringLiteral("T") : QString());
    // The 18 px pixmap is centred in the 34 px square set below, which leaves 8 px of tint on each
    // side.
    if (!drawn.isNull()) icon->setPixmap(tintedIcon(drawn, tone, 18).pixmap(18, 18));
    icon->setObjectName(QStringLiteral("custom_layout_block_icon"));
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(34, 34);
    icon->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px; font-size: 18px;")
                            .arg(tint.name(), tone.name()));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    // An empty title adds neither the label nor its 8 px gap, so the body starts level with the
    // icon.
    if (!block.title.empty()) {
        auto* title = new QLabel(QString::fromStdString(block.title));
        title->setWordWrap(true);
        title->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 800;").arg(c.text.name()));
        column->addWidget(title);
        column->addSpacing(8);
    }
    auto* body = new QLabel(QString::fromStdString(block.body));
    body->setObjectName(QStringLiteral("custom_layout_block_body"));
    body->setWordWrap(true);
    // Plain text shows the body exactly as typed; otherwise QLabel would guess the format and
    // could render markup-like text as rich text.
    body->setTextFormat(Qt::PlainText);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    body->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(c.text.name()));
    column->addWidget(body);
    row->addLayout(column, 1);
    return card;
}

}  // namespace

CustomSectionView::CustomSectionView(const CustomSection& section, QWidget* parent) : QScrollArea(parent) {
    const AppColors& c = currentAppColors();
    setObjectName(QStringLiteral("custom_layout_view_") + QString::fromStdString(section.id));
    setFrameShape(QFrame::NoFrame);
    // The page is resized with the viewport. Together with the hidden horizontal bar this makes
    // the labels wrap instead of running off to the side.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("custom_layout_page"));
    // Limited to the page by its object name, so the background is not inherited by the cards and
    // labels on it.
    page->setStyleSheet(QStringLiteral("QWidget#custom_layout_page { background: %1; }").arg(c.pageBackground.name()));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(0);
    auto* title = new QLabel(QString::fromStdString(section.title));
    title->setObjectName(QStringLiteral("custom_layout_title_label"));
    title->setWordWrap(true);
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(QStringLiteral("color: %1; font-size: 24px; font-weight: 800;").arg(c.text.name()));
    column->addWidget(title);
    column->addSpacing(4);
    auto* group = new QLabel(QString::fromStdString(section.group));
    group->setTextFormat(Qt::PlainText);
    group->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(c.textSecondary.name()));
    column->addWidget(group);
    column->addSpacing(18);
    std::vector<EditableBlock> blocks;
    for (const CustomSectionBlock& block : section.blocks) {
        // The substitute title reaches only the group, which uses it for the drag label; the card
        // itself still shows no title. The 10000 basis points are the default width, the full row.
        blocks.push_back(
            {block.id, block.title.empty() ? std::string("Блок раздела") : block.title, blockCard(block), 10000});
    }
    // The group id is part of every block's panel id, by which stored orders and sizes are looked
    // up. With another prefix the stored arrangement would not be found.
    column->addWidget(new EditableBlockGroup("custom_" + section.id, std::move(blocks), 12, 12));
    // Takes the height left over on a tall window, so the blocks stay at the top instead of being
    // spread out.
    column->addStretch(1);
    // The scroll area becomes the owner of the page and everything on it.
    setWidget(page);
}

}  // namespace nurv
