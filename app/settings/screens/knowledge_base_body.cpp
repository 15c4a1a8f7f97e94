/*
 * Builds the body of the knowledge base: a category column or, when narrow, a drop-down, then a
 * search field and below it either the list of matching topics or one article. What is chosen
 * lives in a KnowledgeBaseState the body only borrows. Handlers change that state and call
 * refresh(), which marks the category and rebuilds the lower part from it; typing alone waits for
 * a pause first. The column and the drop-down are built once and both lead to chooseCategory, and
 * the width decides which of them is visible.
 */
#include "settings/screens/knowledge_base_body.h"

#include "core/base/enum_text.h"
#include "core/base/text.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/controls/wrap_layout.h"
#include "ui/theme/app_colors.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {
namespace {

// A category's entry: a button whose row (icon, a name that wraps, count)
// is laid out inside it, as high as that row needs at its width (a button's
// own size takes no account of the layout inside it, so a name on two lines
// was cut at its foot).
class CategoryEntry final : public QPushButton {
public:
    // The button has no layout until buildCategoryColumn gives it one, so the size queries that
    // use the layout also have an answer without it.
    bool hasHeightForWidth() const override { return layout() != nullptr && layout()->hasHeightForWidth(); }
    // The row's height at this width, but never below the minimum. With a minimum of 36, a row
    // that needs 28 px gives 36, and one whose name wraps and needs 44 gives 44.
    int heightForWidth(int width) const override {
        return std::max(minimumHeight(), layout() != nullptr ? layout()->totalHeightForWidth(width) : 0);
    }
    QSize sizeHint() const override {
        const QSize row = layout() != nullptr ? layout()->totalSizeHint() : QPushButton::sizeHint();
        return {row.width(), std::max(minimumHeight(), row.height())};
    }
    // A minimum width of 0 leaves the width to the column, so a long name wraps and doesn't widen
    // its entry.
    QSize minimumSizeHint() const override { return {0, minimumHeight()}; }
};

QString qs(const std::string& text) { return QString::fromStdString(text); }

// The name of a category's picture (the drawn icon of that name).
const char* knowledgeCategoryIcon(std::optional<KnowledgeCategory> category) {
    // No category stands for the «Все инструкции» entry.
    if (!category) return "grid_view";
    // There is no default label, so a compiler that checks enum switches can point out a category
    // without a picture. The return after the switch serves a value outside the enumerators.
    switch (*category) {
        case KnowledgeCategory::gettingStarted:
            return "rocket_launch";
        case KnowledgeCategory::clients:
            return "people";
        case KnowledgeCategory::rental:
            return "pedal_bike";
        case KnowledgeCategory::repairs:
            return "build";
        case KnowledgeCategory::stockAndCatalogs:
            return "inventory_2";
        case KnowledgeCategory::salesAndCash:
            return "point_of_sale";
        case KnowledgeCategory::team:
            return "badge";
        case KnowledgeCategory::reports:
            return "bar_chart";
        case KnowledgeCategory::administration:
            return "admin_panel_settings";
        case KnowledgeCategory::settingsAndSync:
            return "sync";
    }
    return "grid_view";
}

// Plain text format shows a sign such as < in a topic as it is and doesn't read it as a tag.
// Colour, size and weight go through the style sheet, which overrides a font set on the label, so
// another look means replacing the sheet, as the step badge in buildArticle does.
QLabel* kbLabel(const QString& text, const QString& name, const QColor& color, int pixelSize, int weight,
                bool wrap = true) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setWordWrap(wrap);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: %2px; font-weight: %3; background: "
                                        "transparent; }")
                             .arg(color.name())
                             .arg(pixelSize)
                             .arg(weight));
    return label;
}

// The drawn icon of the name, in one colour, its name kept on the label.
QLabel* kbMark(const char* iconName, const QString& name, const QColor& color, int size) {
    QLabel* label = drawnIconLabel(appIconNamed(QString::fromUtf8(iconName)), color, size, nullptr, name);
    label->setProperty("iconName", QString::fromUtf8(iconName));
    // A mark often lies on a button; a press on it has to reach that button.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QLabel* kbIcon(std::optional<KnowledgeCategory> category, const QString& name, int size) {
    return kbMark(knowledgeCategoryIcon(category), name, currentAppColors().primary, size);
}

// A null iconName gives a chip with text alone. The text doesn't wrap, which keeps the chip one
// line high. The name also serves as the style sheet's selector, so it has to be a valid one.
QWidget* kbChip(const QString& text, const QString& name, const char* iconName) {
    const AppColors& c = currentAppColors();
    auto* chip = new QWidget;
    chip->setObjectName(name);
    chip->setAttribute(Qt::WA_StyledBackground);
    chip->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 12px; }").arg(name, c.primaryTint.name()));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(6);
    // The mark in the chip's text colour: the plain primary reads too faint on the tint.
    if (iconName != nullptr) row->addWidget(kbMark(iconName, name + QStringLiteral("_icon"), c.primaryStrong, 14));
    row->addWidget(kbLabel(text, name + QStringLiteral("_text"), c.primaryStrong, 12, 700, false));
    return chip;
}

QWidget* kbDivider(bool vertical) {
    auto* line = new QFrame;
    line->setObjectName(vertical ? QStringLiteral("nurv_knowledge_column_divider")
                                 : QStringLiteral("nurv_knowledge_picker_divider"));
    if (vertical)
        line->setFixedWidth(1);
    else
        line->setFixedHeight(1);
    line->setStyleSheet(
        QStringLiteral("QFrame { background: %1; border: none; }").arg(currentAppColors().border.name()));
    return line;
}

QLabel* kbHeading(const QString& text, const QString& name) {
    return kbLabel(text, name, currentAppColors().text, 15, 800);
}

// A line of a list with its mark in front.
QWidget* kbMarkedLine(const char* iconName, const QString& text, const QString& name, const QColor& markColor) {
    auto* line = new QWidget;
    line->setObjectName(name);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(10);
    QLabel* sign = kbMark(iconName, name + QStringLiteral("_mark"), markColor, 16);
    // The 16 px mark is centred in at least 22 px, so with the spacing of 10 the text starts 32 px
    // in on each line.
    sign->setMinimumWidth(22);
    sign->setAlignment(Qt::AlignCenter);
    row->addWidget(sign, 0, Qt::AlignTop);
    row->addWidget(kbLabel(text, name + QStringLiteral("_text"), currentAppColors().text, 13, 400), 1);
    return line;
}

// Makes the content scroll downwards only. A resizable widget follows the viewport's width, and
// that is what makes the labels inside wrap. The scroll area takes ownership of the content.
QScrollArea* kbScroll(QWidget* content, const QString& name) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(name);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // Replaces any name the content had. The name is then the selector of the sheet below, which
    // keeps the transparent background off the cards and labels inside.
    content->setObjectName(name + QStringLiteral("_content"));
    content->setStyleSheet(QStringLiteral("#%1 { background: transparent; }").arg(content->objectName()));
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

}  // namespace

// The limit itself already counts as wide.
bool knowledgeBaseShowsCategoryColumn(int bodyWidth) { return bodyWidth >= kKnowledgeBaseColumnMinWidth; }

// The column names its entries with this key, and refresh() finds the current one by comparing
// names, so both must get it from here. No category gives nurv_knowledge_category_all.
QString knowledgeCategoryKey(std::optional<KnowledgeCategory> category) {
    return QStringLiteral("nurv_knowledge_category_") +
           (category ? QString::fromUtf8(std::string(enumValueName(*category)).c_str()) : QStringLiteral("all"));
}

// The state isn't owned and must outlive the body. It may already hold a category, a search text
// or an open topic, and the first refresh() shows them. The pause calls refresh() by the given
// clock.
KnowledgeBaseBody::KnowledgeBaseBody(KnowledgeBaseState* state, Clock& clock, QWidget* parent)
    : QWidget(parent), state_(state), typingPause_(clock, kKnowledgeSearchPause, [this] { refresh(); }) {
    const AppColors& c = currentAppColors();
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    column_ = buildCategoryColumn();
    outer->addWidget(column_);
    columnDivider_ = kbDivider(true);
    outer->addWidget(columnDivider_);

    auto* right = new QWidget;
    right->setObjectName(QStringLiteral("nurv_knowledge_search_area"));
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(0);

    pickerRow_ = new QWidget;
    pickerRow_->setObjectName(QStringLiteral("nurv_knowledge_picker_row"));
    auto* pickerColumn = new QVBoxLayout(pickerRow_);
    pickerColumn->setContentsMargins(16, 12, 16, 12);
    pickerColumn->setSpacing(4);
    pickerColumn->addWidget(kbLabel(QStringLiteral("Раздел базы знаний"), QStringLiteral("nurv_knowledge_picker_label"),
                                    c.textSecondary, 12, 600, false));
    picker_ = new QComboBox;
    picker_->setObjectName(QStringLiteral("nurv_knowledge_category_picker"));
    // The entry for all instructions comes first, so a category's item index is its place in
    // enumValues plus one.
    picker_->addItem(QStringLiteral("Все инструкции"), QString());
    for (const KnowledgeCategory category : enumValues<KnowledgeCategory>())
        picker_->addItem(qs(std::string(knowledgeCategoryLabel(category))),
                         QString::fromUtf8(std::string(enumValueName(category)).c_str()));
    // activated comes from the user's choice and not from setCurrentIndex, so refresh() can move
    // the selection without coming back here. Index 3 means the category at place 2 of enumValues;
    // 0 or less means all instructions.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        if (index <= 0) {
            chooseCategory(std::nullopt);
            return;
        }
        chooseCategory(enumValues<KnowledgeCategory>()[static_cast<std::size_t>(index - 1)]);
    });
    pickerColumn->addWidget(picker_);
    auto* pickerBlock = new QWidget;
    pickerBlock->setObjectName(QStringLiteral("nurv_knowledge_picker_block"));
    auto* pickerBlockColumn = new QVBoxLayout(pickerBlock);
    pickerBlockColumn->setContentsMargins(0, 0, 0, 0);
    pickerBlockColumn->setSpacing(0);
    pickerBlockColumn->addWidget(pickerRow_);
    pickerBlockColumn->addWidget(kbDivider(false));
    rightColumn->addWidget(pickerBlock);
    // From here on the member points at the block that also holds the divider, so arrangeForWidth
    // hides the line together with the drop-down.
    pickerRow_ = pickerBlock;

    auto* searchRow = new QWidget;
    auto* searchLine = new QHBoxLayout(searchRow);
    searchLine->setContentsMargins(16, 14, 16, 8);
    searchLine->setSpacing(6);
    auto* searchColumn = new QVBoxLayout;
    searchColumn->setSpacing(4);
    searchColumn->addWidget(kbLabel(QStringLiteral("Что нужно сделать?"), QStringLiteral("nurv_knowledge_search_label"),
                                    c.textSecondary, 12, 600, false));
    auto* fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(4);
    fieldRow->addWidget(kbMark("search", QStringLiteral("nurv_knowledge_search_icon"), c.textSecondary, 18));
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("nurv_knowledge_search"));
    // The field in the theme's colours (the dialog's own sheet draws its
    // frame only; a bare field stays white in the dark theme).
    search_->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; "
                                          "border-radius: 8px; padding: 6px 10px; } "
                                          "QLineEdit:focus { border-color: %4; }")
                               .arg(c.fieldFill.name(), c.text.name(), c.borderStrong.name(), c.primary.name()));
    search_->setPlaceholderText(QStringLiteral("Например: новая запчасть, закрыть прокат, выдать ремонт"));
    // The text is put back before the signal is connected. Otherwise a restored search would run
    // searchChanged, which closes the open topic and uses clear_, not yet made at this point.
    search_->setText(qs(state_->searchText));
    connect(search_, &QLineEdit::textChanged, this, &KnowledgeBaseBody::searchChanged);
    fieldRow->addWidget(search_, 1);
    clear_ = makeAppIconButton(QStringLiteral("✕"), QStringLiteral("Очистить поиск"),
                               QStringLiteral("nurv_knowledge_search_clear"), AppButtonLook::text);
    // Emptied by the button, not typed: the whole list at once.
    connect(clear_, &QToolButton::clicked, this, [this] {
        // Runs searchChanged at once, which empties the state's text and starts the pause; the
        // refresh() that follows cancels the pause again.
        search_->clear();
        refresh();
    });
    fieldRow->addWidget(clear_);
    searchColumn->addLayout(fieldRow);
    searchLine->addLayout(searchColumn, 1);
    rightColumn->addWidget(searchRow);

    // Holds one widget at a time, the one shown_ points at; refresh() swaps it.
    area_ = new QVBoxLayout;
    area_->setContentsMargins(0, 0, 0, 0);
    rightColumn->addLayout(area_, 1);
    outer->addWidget(right, 1);
    // These two calls use the column, the drop-down, the search field, the clear button and the
    // area, so they come after all of them. The width known now may not be the final one;
    // resizeEvent arranges again.
    refresh();
    arrangeForWidth(width());
}

void KnowledgeBaseBody::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrangeForWidth(event->size().width());
}

// Shows exactly one of the two ways to choose a category. refresh() keeps both up to date even
// while hidden, so crossing the limit needs no rebuild and loses no choice.
void KnowledgeBaseBody::arrangeForWidth(int width) {
    const bool wide = knowledgeBaseShowsCategoryColumn(width);
    column_->setVisible(wide);
    columnDivider_->setVisible(wide);
    pickerRow_->setVisible(!wide);
}

// The state follows each keystroke, the list only after the pause. Until then an open article
// stays on screen although selectedTopic is already empty. A refresh() that comes earlier, say
// from a category click, already sees the new text.
void KnowledgeBaseBody::searchChanged(const QString& text) {
    state_->searchText = text.toStdString();
    state_->selectedTopic.reset();
    clear_->setVisible(!text.isEmpty());
    typingPause_.trigger();
}

// The open topic has to be dropped, or refresh() would go on showing the article in place of the
// category's list. The search text stays as it is.
void KnowledgeBaseBody::chooseCategory(std::optional<KnowledgeCategory> category) {
    state_->selectedCategory = category;
    state_->selectedTopic.reset();
    refresh();
}

// An unknown id changes nothing. A topic opened from the list leaves the category and the search
// alone, so closeArticle comes back to the same list.
void KnowledgeBaseBody::openTopic(const std::string& id, bool fromRelatedLink) {
    const KnowledgeTopic* topic = findKnowledgeTopic(state_->topics(), id);
    if (topic == nullptr) return;
    state_->selectedTopic = *topic;
    if (fromRelatedLink) {
        // The linked topic may belong to another category or not match the search, so the list
        // behind the article moves to its category and drops the search.
        state_->selectedCategory = topic->category;
        state_->searchText.clear();
        // Unblocked, clear() would run searchChanged, which resets the selectedTopic just set, and
        // refresh() would draw the list in place of the article. As the signal is held back, the
        // state's text is emptied by hand above.
        const QSignalBlocker quiet(search_);
        search_->clear();
    }
    refresh();
}

void KnowledgeBaseBody::closeArticle() {
    state_->selectedTopic.reset();
    refresh();
}

// Runs once, from the constructor. Later refreshes change just which entry is checked, so the
// names and counts stay as they were built.
QWidget* KnowledgeBaseBody::buildCategoryColumn() {
    const AppColors& c = currentAppColors();
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("nurv_knowledge_categories"));
    column->setFixedWidth(kKnowledgeBaseCategoryColumnWidth);
    auto* list = new QVBoxLayout(column);
    list->setContentsMargins(10, 12, 10, 12);
    list->setSpacing(2);
    // std::nullopt leads the list, in the same place as «Все инструкции» in the drop-down.
    std::vector<std::optional<KnowledgeCategory>> entries{std::nullopt};
    for (const KnowledgeCategory category : enumValues<KnowledgeCategory>()) entries.emplace_back(category);
    for (const std::optional<KnowledgeCategory>& category : entries) {
        const QString key = knowledgeCategoryKey(category);
        auto* entry = new CategoryEntry;
        entry->setObjectName(key);
        QSizePolicy policy = entry->sizePolicy();
        policy.setHeightForWidth(true);
        entry->setSizePolicy(policy);
        // A click flips the mark by itself, so pressing the current entry would clear it; the
        // refresh() that chooseCategory ends with sets it again.
        entry->setCheckable(true);
        entry->setCursor(Qt::PointingHandCursor);
        entry->setMinimumHeight(36);
        entry->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 8px; background: transparent; "
                                            "text-align: left; } QPushButton:hover { background: %1; } "
                                            "QPushButton:checked { background: %2; }")
                                 .arg(c.navItemHover.name(), c.primaryTint.name()));
        auto* row = new QHBoxLayout(entry);
        row->setContentsMargins(10, 6, 10, 6);
        row->setSpacing(8);
        row->addWidget(kbIcon(category, key + QStringLiteral("_icon"), 15));
        const QString label =
            category ? qs(std::string(knowledgeCategoryLabel(*category))) : QStringLiteral("Все инструкции");
        QLabel* text = kbLabel(label, key + QStringLiteral("_label"), c.text, 12, 600);
        // Like the icon and the count, the name lies over the button and has to let the press
        // through to it.
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(text, 1);
        // Counted with an empty search, so the number is the category's total and doesn't move
        // while the user types.
        const std::size_t count = filterKnowledgeTopics("", category, state_->topics()).size();
        QLabel* number =
            kbLabel(QString::number(count), key + QStringLiteral("_count"), c.textSecondary, 12, 700, false);
        number->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(number);
        connect(entry, &QPushButton::clicked, this, [this, category] { chooseCategory(category); });
        list->addWidget(entry);
    }
    list->addStretch(1);
    return column;
}

// Brings the widgets in line with the state and builds the lower part anew each time, so nothing
// kept inside that part, such as the scroll position, survives a call.
void KnowledgeBaseBody::refresh() {
    // The current search is drawn right now, so a pause still running would only draw it a second
    // time.
    typingPause_.cancel();
    // Goes through all entries, not just the new one, so the former entry loses its mark.
    // setChecked doesn't emit clicked, so chooseCategory isn't entered again.
    for (QPushButton* entry : column_->findChildren<QPushButton*>()) {
        const bool current = entry->objectName() == knowledgeCategoryKey(state_->selectedCategory);
        entry->setChecked(current);
    }
    {
        const QSignalBlocker quiet(picker_);
        int index = 0;
        // Relies on the enumerators counting from 0 in the order of enumValues, in which the items
        // were added: the value 2 gives index 3, with index 0 kept for all instructions.
        if (state_->selectedCategory) index = static_cast<int>(*state_->selectedCategory) + 1;
        picker_->setCurrentIndex(index);
    }
    clear_->setVisible(!search_->text().isEmpty());
    // Null on the first call, when the constructor has shown nothing yet.
    if (shown_ != nullptr) {
        area_->removeWidget(shown_);
        // Gone at the next turn; its keys belong to the new part at once.
        shown_->setObjectName(QString());
        for (QWidget* child : shown_->findChildren<QWidget*>()) child->setObjectName(QString());
        shown_->hide();
        // The click that led here may come from a button inside this very part, such as a card or
        // the back button. Deleting it at once would destroy the sender while its signal is still
        // being handled.
        shown_->deleteLater();
    }
    // An open topic goes before the list. The new part is made without a parent and gets one when
    // it enters the layout below.
    shown_ = state_->selectedTopic ? buildArticle(*state_->selectedTopic) : buildResults();
    area_->addWidget(shown_, 1);
}

// Returns a new widget without a parent: a notice when nothing matches, else a scrolling list with
// a card for each topic.
QWidget* KnowledgeBaseBody::buildResults() {
    const AppColors& c = currentAppColors();
    const std::vector<KnowledgeTopic> topics = state_->filteredTopics();
    if (topics.empty()) {
        auto* notice = new QWidget;
        notice->setObjectName(QStringLiteral("nurv_knowledge_nothing_found"));
        auto* column = new QVBoxLayout(notice);
        column->setContentsMargins(16, 32, 16, 16);
        QLabel* mark = kbMark("search_off", QStringLiteral("nurv_knowledge_nothing_found_icon"), c.textSecondary, 28);
        mark->setAlignment(Qt::AlignCenter);
        column->addWidget(mark);
        QLabel* text = kbLabel(QStringLiteral("Ничего не найдено. Попробуйте более короткий запрос."),
                               QStringLiteral("nurv_knowledge_nothing_found_text"), c.textSecondary, 14, 600);
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text);
        column->addStretch(1);
        return notice;
    }
    auto* content = new QWidget;
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(16, 4, 16, 16);
    list->setSpacing(8);
    for (const KnowledgeTopic& topic : topics) {
        const QString key = QStringLiteral("nurv_kb_") + qs(topic.id);
        auto* card = new QPushButton;
        card->setObjectName(key);
        card->setCursor(Qt::PointingHandCursor);
        card->setStyleSheet(QStringLiteral("QPushButton#%1 { background: %2; border: 1px solid %3; border-radius: "
                                           "12px; text-align: left; } QPushButton#%1:hover { border-color: %4; }")
                                .arg(key, c.surface.name(), c.border.name(), c.primary.name()));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(14, 10, 14, 10);
        row->setSpacing(12);
        row->addWidget(kbIcon(topic.category, key + QStringLiteral("_icon"), 18), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        // The title, then the summary and the audience in one label; plain text format keeps the
        // line break between them.
        for (QLabel* label : {kbLabel(qs(topic.title), key + QStringLiteral("_title"), c.text, 14, 700),
                              kbLabel(qs(topic.summary) + QStringLiteral("\n") + qs(topic.audience),
                                      key + QStringLiteral("_summary"), c.textSecondary, 12, 400)}) {
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(label);
        }
        row->addLayout(texts, 1);
        QLabel* chevron =
            kbLabel(QStringLiteral("›"), key + QStringLiteral("_chevron"), c.textSecondary, 20, 400, false);
        // The arrow is a character and not a drawn icon, but it carries iconName just like the
        // marks from kbMark.
        chevron->setProperty("iconName", QStringLiteral("chevron_right"));
        chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(chevron);
        // A plain push button sizes itself by its own text, which is empty here, so the row's
        // height is given to it as a minimum.
        card->setMinimumHeight(row->sizeHint().height());
        // The handler needs a copy of the id, as the list of topics is gone when this method
        // returns.
        const std::string id = topic.id;
        connect(card, &QPushButton::clicked, this, [this, id] { openTopic(id, false); });
        list->addWidget(card);
    }
    // Takes up the spare height, so a few cards stay at the top at their own size.
    list->addStretch(1);
    return kbScroll(content, QStringLiteral("nurv_knowledge_article_list"));
}

// Lays the article out from top to bottom. The prerequisites and the notes are left out with their
// headings when empty, while the heading of the steps is always there. The topic is only read
// during the call; handlers keep ids, not references to it.
QWidget* KnowledgeBaseBody::buildArticle(const KnowledgeTopic& topic) {
    const AppColors& c = currentAppColors();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 4, 16, 20);
    column->setSpacing(10);
    QPushButton* back = makeAppButton(QStringLiteral("‹ К списку инструкций"), QStringLiteral("nurv_knowledge_back"),
                                      AppButtonLook::text);
    back->setText(QStringLiteral("К списку инструкций"));
    connect(back, &QPushButton::clicked, this, &KnowledgeBaseBody::closeArticle);
    column->addWidget(back, 0, Qt::AlignLeft);

    auto* head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(kbIcon(topic.category, QStringLiteral("nurv_knowledge_article_icon"), 26), 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(kbLabel(qs(topic.title), QStringLiteral("nurv_knowledge_article_title"), c.text, 20, 900));
    titles->addWidget(
        kbLabel(qs(topic.summary), QStringLiteral("nurv_knowledge_article_summary"), c.textSecondary, 13, 400));
    head->addLayout(titles, 1);
    column->addLayout(head);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    chips->addWidget(kbChip(qs(std::string(knowledgeCategoryLabel(topic.category))),
                            QStringLiteral("nurv_knowledge_article_category"), nullptr));
    chips->addWidget(kbChip(qs(topic.audience), QStringLiteral("nurv_knowledge_article_audience"), "shield"));
    chips->addStretch(1);
    column->addLayout(chips);

    auto* body = new QLabel;
    body->setObjectName(QStringLiteral("nurv_knowledge_article_body"));
    body->setWordWrap(true);
    body->setTextFormat(Qt::RichText);
    // The line height needs rich text, so the body has to be escaped first: a sign such as < is
    // then shown as written and not taken for the start of a tag.
    body->setText(QStringLiteral("<p style=\"line-height:145%\">%1</p>").arg(qs(topic.body).toHtmlEscaped()));
    body->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 14px; }").arg(c.text.name()));
    column->addWidget(body);

    if (!topic.prerequisites.empty()) {
        column->addWidget(kbHeading(QStringLiteral("Перед началом"), QStringLiteral("nurv_knowledge_prerequisites")));
        for (std::size_t i = 0; i < topic.prerequisites.size(); ++i)
            column->addWidget(kbMarkedLine("check_circle", qs(topic.prerequisites[i]),
                                           QStringLiteral("nurv_knowledge_prerequisite_%1").arg(i), c.success));
    }
    column->addWidget(kbHeading(QStringLiteral("Пошагово"), QStringLiteral("nurv_knowledge_steps")));
    for (std::size_t i = 0; i < topic.steps.size(); ++i) {
        auto* step = new QWidget;
        // Steps count from 1 in the name as on the badge, while the prerequisites and notes are
        // named from 0.
        step->setObjectName(QStringLiteral("nurv_knowledge_step_%1").arg(i + 1));
        auto* row = new QHBoxLayout(step);
        row->setContentsMargins(0, 2, 0, 2);
        row->setSpacing(10);
        QLabel* badge = kbLabel(QString::number(i + 1), step->objectName() + QStringLiteral("_number"), c.onPrimary, 12,
                                800, false);
        badge->setAlignment(Qt::AlignCenter);
        // A square of 24 px with a radius of 12, half its side, comes out as a circle.
        badge->setFixedSize(24, 24);
        // Replaces the sheet from kbLabel as a whole, so the text's colour, size and weight are
        // given again beside the background.
        badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 12px; font-size: 12px; "
                                            "font-weight: 800; }")
                                 .arg(c.onPrimary.name(), c.primary.name()));
        row->addWidget(badge, 0, Qt::AlignTop);
        row->addWidget(kbLabel(qs(topic.steps[i]), step->objectName() + QStringLiteral("_text"), c.text, 13, 400), 1);
        column->addWidget(step);
    }
    if (!topic.importantNotes.empty()) {
        column->addWidget(kbHeading(QStringLiteral("Важно"), QStringLiteral("nurv_knowledge_important")));
        for (std::size_t i = 0; i < topic.importantNotes.size(); ++i)
            column->addWidget(kbMarkedLine("error_outline", qs(topic.importantNotes[i]),
                                           QStringLiteral("nurv_knowledge_note_%1").arg(i), c.warning));
    }
    // Ids that name no topic are passed over here, so the loop over the links never meets a null
    // pointer. The pointers are used within this call alone.
    std::vector<const KnowledgeTopic*> related;
    for (const std::string& id : topic.related)
        if (const KnowledgeTopic* other = findKnowledgeTopic(state_->topics(), id)) related.push_back(other);
    if (!topic.related.empty()) {
        column->addWidget(kbHeading(QStringLiteral("Связанные инструкции"), QStringLiteral("nurv_knowledge_related")));
        auto* links = new QWidget;
        links->setObjectName(QStringLiteral("nurv_knowledge_related_links"));
        auto* wrap = new WrapLayout(links, 8);
        for (const KnowledgeTopic* other : related) {
            QPushButton* link = makeAppButton(qs(other->title), QStringLiteral("nurv_kb_related_") + qs(other->id),
                                              AppButtonLook::text);
            const std::string id = other->id;
            // Passing true makes openTopic move to the linked topic's category and drop the
            // search. The id is captured by value, since the link is clicked long after this
            // method returns.
            connect(link, &QPushButton::clicked, this, [this, id] { openTopic(id, true); });
            wrap->addWidget(link);
        }
        column->addWidget(links);
    }
    column->addStretch(1);
    // The name carries the topic's id, so one article's scroll area can be told from another's.
    return kbScroll(content, QStringLiteral("nurv_kb_article_") + qs(topic.id));
}

// The builder that showKnowledgeBase hands to the dialog. It names no clock, unlike
// knowledgeBaseBodyOn.
QWidget* buildKnowledgeBaseBody(const KnowledgeBaseBodyInputs& inputs) { return new KnowledgeBaseBody(inputs.state); }

// For a caller that brings its own clock to time the search pause. The factory holds the clock by
// reference, so it must outlive both the factory and the bodies made with it.
KnowledgeBaseViewFactory knowledgeBaseBodyOn(Clock& clock) {
    return [&clock](const KnowledgeBaseBodyInputs& inputs) -> QWidget* {
        return new KnowledgeBaseBody(inputs.state, clock);
    };
}

// The arguments come by value because a coroutine can outlast its caller's variables, and a
// reference could dangle after co_await. The QPointer turns null if the context widget is
// destroyed in the meantime.
QCoro::Task<void> showKnowledgeBase(QPointer<QWidget> context, std::optional<std::string> topicId,
                                    std::optional<KnowledgeCategory> category) {
    co_await showKnowledgeBaseDialog(std::move(context), buildKnowledgeBaseBody, std::move(topicId), category);
}

}  // namespace nurv
