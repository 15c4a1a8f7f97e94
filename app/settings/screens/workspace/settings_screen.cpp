/*
 * Lays out the settings page and swaps the bodies of its sections. With inputs_.sectionName set it
 * shows that one section or a refusal; otherwise it adds a heading, a search and, depending on the
 * width, a section list or a picker. A choice by the user goes through selectSettingsSection,
 * which asks the leave guards before makeCurrent; renderMajor then rebuilds the frame and
 * renderContent the body. New inputs arrive through setInputs, and a body is kept while bodyKey
 * returns the same string. Form state lives in shared models (expense_, referral_, personal_)
 * rather than in the widgets, so a rebuilt body picks it up again.
 */
#include "settings/screens/workspace/settings_screen.h"

#include "settings/screens/sections/settings_cards.h"
#include "shell/tours/tour_cards.h"
#include "ui/catalog/catalog_category_editor.h"
#include "ui/controls/app_buttons.h"
#include "ui/fields/select_field.h"
#include "ui/kit/page_scroll_area.h"
#include "ui/theme/app_colors.h"

#include <QAction>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace nurv {

namespace {

// Used both for the outer layout's side margins and in majorWidth(), which must agree for the list
// or picker choice to match the real width.
constexpr int kScreenMargin = 24;

// The knowledge base's overview: the number of instructions, their
// categories and «Открыть базу знаний».
using KnowledgeBaseOverview = KnowledgeOverviewCard;

// Names a section in widget object names and in the picker's values; the picker's handler turns it
// back with settingsSectionNamed.
QString sectionKey(SettingsSection section) { return settingsQText(settingsSectionName(section)); }

QWidget* iconLabel(SettingsSectionIcon icon, const QColor& color, int size) {
    auto* label = new QLabel;
    label->setPixmap(settingsSectionIcon(icon, color, size).pixmap(size, size));
    // Two pixels more than the pixmap in both directions: an icon of size 20 gets a label of 22 by
    // 22.
    label->setFixedSize(size + 2, size + 2);
    label->setStyleSheet(QStringLiteral("background: transparent;"));
    return label;
}

// A tappable row: icon, bold title and a line below it.
QPushButton* sectionEntry(const QString& name, const SettingsSectionDescriptor& d, const QString& line, bool current,
                          int lineCount) {
    const AppColors& c = currentAppColors();
    auto* button = new QPushButton;
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(10);
    QWidget* icon = iconLabel(d.icon, current ? c.primary : c.textSecondary, 20);
    // The icon and both labels lie on top of the button. Letting mouse events pass through them
    // makes the whole row clickable instead of just the gaps.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* title = settingsText(settingsQText(d.title), {}, 14, 700);
    QLabel* below = settingsText(line, {}, 12, 400, true);
    // The labels' own fonts, whatever their fonts before their styles apply.
    QFont small = below->font();
    small.setPixelSize(12);
    QFont bold = title->font();
    bold.setPixelSize(14);
    bold.setWeight(QFont::Bold);
    // Height for lineCount lines of the small font plus 4 pixels of slack. With a line spacing of
    // 15 and two lines this is 34.
    const int lines = QFontMetrics(small).lineSpacing() * lineCount + 4;
    below->setMaximumHeight(lines);
    for (QLabel* label : {title, below}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(label);
    }
    row->addLayout(texts, 1);
    // The button's own height ignores its inner layout: room for the title
    // and the lines below it, in its own rule (the theme's button rule sets
    // a lower minimum when the sheet applies, over one set in code).
    const int height = 8 + QFontMetrics(bold).lineSpacing() + 2 + lines + 8;
    // The object name doubles as the style selector, which keeps the rule off other buttons. The
    // first arg call fills %1 to %3 in one go, and the second fills the remaining %4 with the
    // height.
    button->setStyleSheet(
        QStringLiteral("QPushButton#%1 { text-align: left; border: none; border-radius: 10px; "
                       "background: %2; min-height: %4px; } QPushButton#%1:hover { background: %3; }")
            .arg(name, current ? c.primaryTint.name() : QStringLiteral("transparent"), c.primaryTint.name())
            .arg(height));
    return button;
}

}  // namespace

// Prepares the shared models first, then builds the widgets from them, and starts the referral
// read last. The models hold callbacks that may run after the screen is gone, hence the QPointer
// in redraw.
SettingsScreen::SettingsScreen(SettingsScreenInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("settings_screen"));
    // Lets later code see whether the guard registry still exists, since it may be destroyed
    // before this screen.
    if (inputs_.leaveGuards != nullptr) guardsAlive_ = inputs_.leaveGuards->lifetime();
    visible_ = visibleSettingsSections(inputs_.area, inputs_.facts);
    if (inputs_.preferences != nullptr) {
        try {
            inputs_.preferences->loadUiPreferenceKeys({"app.scale"});
        } catch (const std::exception&) {
        }
        // Runs also when loading the keys has thrown: the label is then worked out from whatever
        // value the preferences return and the scale in effect, or 1.0 without a scale object.
        scaleLabel_ = shownUiScaleLabel(inputs_.preferences->value("app.scale"),
                                        inputs_.uiScale != nullptr ? inputs_.uiScale->value() : 1.0);
    }
    QPointer<SettingsScreen> self(this);
    // Raising ownRevision_ changes bodyKey for the two sections that draw these models, so
    // renderContent builds their body again. With another section on show the key stays the same
    // and nothing is redrawn.
    const auto redraw = [self] {
        if (self.isNull()) return;
        ++self->ownRevision_;
        self->renderContent();
    };
    expense_ = std::make_shared<ExpenseCategoriesSettings>();
    expense_->context = this;
    expense_->clock = inputs_.clock;
    expense_->changed = redraw;
    // A category typed but not added is unsaved input: a point switch, a
    // section switch or a quick action asks before it is dropped.
    if (inputs_.leaveGuards != nullptr) {
        // The guard holds a weak reference, so being registered does not keep the model alive. It
        // is registered under the model's address, and the destructor removes it by that same
        // address.
        std::weak_ptr<ExpenseCategoriesSettings> typed = expense_;
        inputs_.leaveGuards->add(expense_.get(), [typed] { return confirmLeaveTypedExpenseCategory(typed); });
    }
    referral_ = std::make_shared<ReferralSourcesSettings>();
    referral_->context = this;
    referral_->clock = inputs_.clock;
    referral_->preferences = inputs_.preferences;
    referral_->catalogueLookup = inputs_.catalogueLookup;
    referral_->changed = redraw;
    build();
    // The referral sources are read once, when the screen opens.
    static_cast<void>(loadSettingsReferralSources(referral_));
}

// The guards go first, while the models whose addresses identify them still exist. Both models are
// then marked as not shown, because a running task may still hold them.
SettingsScreen::~SettingsScreen() {
    if (inputs_.leaveGuards != nullptr && !guardsAlive_.expired()) inputs_.leaveGuards->remove(expense_.get());
    expense_->shown = false;
    referral_->shown = false;
    dropFormsBut(std::nullopt);
}

// Forgets the personal forms of sections other than the kept one; nullopt matches no owner, so the
// destructor uses it to drop them all. A form is marked removed and its guard taken out before the
// map entry goes, since the guard is identified by the page's address. Keeping the current
// section's page lets it outlast a change of layout.
void SettingsScreen::dropFormsBut(std::optional<SettingsSection> kept) {
    for (auto it = personal_.begin(); it != personal_.end();) {
        const SettingsSection owner =
            it->first == PersonalSettingsMode::appearance ? SettingsSection::interface : SettingsSection::workstation;
        if (kept == owner) {
            ++it;
            continue;
        }
        it->second->markRemoved();
        if (inputs_.leaveGuards != nullptr && !guardsAlive_.expired()) inputs_.leaveGuards->remove(it->second.get());
        it = personal_.erase(it);
    }
}

// Creates a page on first use and returns the same one until dropFormsBut removes it, so
// rebuilding the body does not start over with a new page. The preferences are dereferenced here:
// callers check the pointer first.
PersonalSettingsHandle SettingsScreen::personalPage(PersonalSettingsMode mode) {
    const auto found = personal_.find(mode);
    if (found != personal_.end()) return found->second;
    PersonalSettingsHandle page = personalSettingsPage(*inputs_.preferences, mode, QPointer<QWidget>(this));
    personal_[mode] = page;
    // The page's own address is passed as the guard's key, the one dropFormsBut later removes. The
    // task runs on by itself, so its handle is discarded.
    static_cast<void>(startPersonalWorkspaceSettings(page, inputs_.leaveGuards, page.get()));
    return page;
}

void SettingsScreen::setInputs(SettingsScreenInputs inputs) {
    // Taken before inputs_ and visible_ are replaced, because currentSection() reads both;
    // afterwards the old answer could no longer be worked out.
    const std::optional<SettingsSection> before = currentSection();
    std::vector<SettingsSection> shownBefore;
    for (const SettingsSectionDescriptor& d : visible_) shownBefore.push_back(d.section);
    inputs_ = std::move(inputs);
    visible_ = visibleSettingsSections(inputs_.area, inputs_.facts);
    // The referral model keeps its own copy of the lookup, so it has to be handed the new one. The
    // categories, the save callback and the busy flags are passed on in renderContent.
    referral_->catalogueLookup = inputs_.catalogueLookup;
    std::vector<SettingsSection> shownNow;
    for (const SettingsSectionDescriptor& d : visible_) shownNow.push_back(d.section);
    // Another set of sections (a new login or rights) makes the card anew;
    // otherwise only a body whose inputs changed is made again.
    if (shownNow != shownBefore || currentSection() != before) {
        // The search runs over visible_, so results on display must be made again when that set
        // changes. A screen fixed to one section has no search.
        if (!inputs_.sectionName) renderResults();
        renderMajor();
        return;
    }
    renderContent();
}

// Worked out anew on each call from the visible sections, the user's choice and the fixed name, so
// a change in any of them takes effect without a stored result to update.
std::optional<SettingsSection> SettingsScreen::currentSection() const {
    return currentSettingsSection(visible_, chosen_, inputs_.sectionName);
}

void SettingsScreen::setSearchText(const std::string& text) {
    search_ = text;
    // Setting the field fires textChanged, which stores the text and redraws the results too. The
    // comparison leaves the field alone when it already holds the text, so its cursor does not
    // jump. The call to renderResults below covers that case and a screen without a field.
    if (searchField_ != nullptr && searchField_->text().toStdString() != text)
        searchField_->setText(settingsQText(text));
    renderResults();
}

// Switches without asking; the question about unsaved input belongs to selectSettingsSection. The
// choice is stored first because renderMajor reads it through currentSection().
void SettingsScreen::makeCurrent(SettingsSection section, bool clearSearch) {
    chosen_ = section;
    if (clearSearch) setSearchText(std::string());
    renderMajor();
}

// Derived from the screen's own width, so it can be used before the layout has given major_ a
// size. A screen 1000 wide gives 1000 - 48 = 952.
int SettingsScreen::majorWidth() const { return width() - 2 * kScreenMargin; }

void SettingsScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (inputs_.sectionName || major_ == nullptr) return;
    // Rebuilds just when the width crosses the threshold between list and picker, not on each step
    // of a drag. listMode_ holds the layout drawn last.
    if ((majorWidth() >= kSettingsListColumnMinWidth) != listMode_) renderMajor();
}

void SettingsScreen::build() {
    const AppColors& c = currentAppColors();
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(kScreenMargin, 16, kScreenMargin, 16);
    column_->setSpacing(12);
    // A fixed section gets neither heading nor search, so results_ and searchField_ stay unset and
    // the code that uses them tests for null.
    if (inputs_.sectionName) {
        major_ = new QWidget;
        majorColumn_ = new QVBoxLayout(major_);
        majorColumn_->setContentsMargins(0, 0, 0, 0);
        column_->addWidget(major_, 1);
        renderMajor();
        return;
    }
    const SettingsAreaTexts& texts = settingsAreaTexts(inputs_.area);
    column_->addWidget(settingsText(settingsQText(texts.heading), QStringLiteral("settings_heading"), 24, 800));
    column_->addWidget(
        settingsText(settingsQText(texts.description), QStringLiteral("settings_description"), 13, 400, true));
    column_->addWidget(
        settingsText(settingsQText(texts.searchLabel), QStringLiteral("settings_search_label"), 12, 600));
    searchField_ = new QLineEdit;
    searchField_->setObjectName(QStringLiteral("settings_search"));
    searchField_->setPlaceholderText(settingsQText(texts.searchExample));
    searchField_->addAction(settingsGlyph(SettingsGlyph::search, c.textSecondary), QLineEdit::LeadingPosition);
    QAction* clear =
        searchField_->addAction(settingsGlyph(SettingsGlyph::remove, c.textSecondary), QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("settings_search_clear"));
    clear->setToolTip(QStringLiteral("Очистить поиск настроек"));
    clear->setVisible(false);
    connect(clear, &QAction::triggered, this, [this] { setSearchText(std::string()); });
    // Handles typing as well as setSearchText. The clear button is shown while the field holds any
    // text, even if the normalised search is empty.
    connect(searchField_, &QLineEdit::textChanged, this, [this, clear](const QString& text) {
        clear->setVisible(!text.isEmpty());
        search_ = text.toStdString();
        renderResults();
    });
    searchField_->setMinimumHeight(36);
    column_->addWidget(searchField_);
    QScrollArea* resultsScroll = settingsScrollArea(nullptr);
    resultsScroll->setObjectName(QStringLiteral("settings_search_results"));
    resultsScroll->setMaximumHeight(140);
    resultsScroll->setVisible(false);
    column_->addWidget(resultsScroll);
    results_ = resultsScroll;

    auto* major = new QFrame;
    major->setObjectName(QStringLiteral("settings_major"));
    major->setStyleSheet(QStringLiteral("QFrame#settings_major { background: %1; border: 1px solid %2; border-radius: "
                                        "14px; }")
                             .arg(c.surface.name(), c.border.name()));
    major_ = major;
    majorColumn_ = new QVBoxLayout(major_);
    majorColumn_->setContentsMargins(16, 14, 16, 16);
    majorColumn_->setSpacing(10);
    majorColumn_->addWidget(
        settingsText(settingsQText(texts.cardTitle), QStringLiteral("settings_major_title"), 16, 700));
    column_->addWidget(major_, 1);
    renderResults();
    renderMajor();
}

void SettingsScreen::renderResults() {
    // results_ is assigned in build() from a QScrollArea, which makes this cast valid; it is null
    // on a screen fixed to one section.
    auto* scroll = static_cast<QScrollArea*>(results_);
    if (scroll == nullptr) return;
    const std::string normalized = normalizeSettingsSearch(search_);
    scroll->setVisible(!normalized.empty());
    if (normalized.empty()) {
        delete scroll->takeWidget();
        return;
    }
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    // Searches the visible sections alone, so one the user may not open does not turn up here.
    const std::vector<SettingsSectionDescriptor> found = settingsSearchResults(visible_, search_);
    if (found.empty())
        rows->addWidget(settingsText(QString::fromUtf8(kSettingsNothingFound), QStringLiteral("settings_search_none")));
    QPointer<SettingsScreen> self(this);
    for (const SettingsSectionDescriptor& d : found) {
        const QString line =
            settingsQText(settingsSectionGroup(d.section)) + QStringLiteral(" · ") + settingsQText(d.subtitle);
        QPushButton* row =
            sectionEntry(QStringLiteral("settings_search_result_") + sectionKey(d.section), d, line, false, 1);
        const SettingsSection section = d.section;
        // Passing true clears the search once the switch is agreed to. If the user refuses to
        // leave, the text and its results remain.
        connect(row, &QPushButton::clicked, this,
                [self, section] { static_cast<void>(selectSettingsSection(self, section, true)); });
        rows->addWidget(row);
    }
    rows->addStretch(1);
    // The old list goes after this event: one of its rows may be running it.
    if (QWidget* old = scroll->takeWidget()) old->deleteLater();
    // setWidget deletes a widget that is still installed at once, which is why the old list is
    // taken out beforehand.
    scroll->setWidget(list);
    // Has to follow setWidget, which turns the automatic background on.
    list->setAutoFillBackground(false);
}

QWidget* SettingsScreen::buildSectionList() {
    const AppColors& c = currentAppColors();
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("settings_preferences"));
    panel->setStyleSheet(QStringLiteral("QFrame#settings_preferences { background: transparent; }"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(8, 10, 8, 10);
    column->setSpacing(4);
    const std::optional<SettingsSection> current = currentSection();
    QPointer<SettingsScreen> self(this);
    for (std::string_view group : settingsSectionGroups()) {
        // Delays the group's heading until its first visible section, so a group with none leaves
        // no empty heading.
        bool any = false;
        for (const SettingsSectionDescriptor& d : visible_) {
            if (settingsSectionGroup(d.section) != group) continue;
            if (!any) column->addWidget(settingsText(settingsQText(group), {}, 12, 700, true));
            any = true;
            QPushButton* entry = sectionEntry(QStringLiteral("settings_section_") + sectionKey(d.section), d,
                                              settingsQText(d.subtitle), current == d.section, 2);
            const SettingsSection section = d.section;
            // The handler carries a copy of the section and a guarded pointer, since the loop
            // variable is gone by the time of the click.
            connect(entry, &QPushButton::clicked, this,
                    [self, section] { static_cast<void>(selectSettingsSection(self, section, false)); });
            column->addWidget(entry);
        }
    }
    column->addStretch(1);
    auto* outer = new QFrame;
    outer->setObjectName(QStringLiteral("settings_preferences_panel"));
    outer->setStyleSheet(QStringLiteral("QFrame#settings_preferences_panel { background: %1; border-radius: 12px; }")
                             .arg(c.surfaceSubtle.name()));
    auto* outerColumn = new QVBoxLayout(outer);
    outerColumn->setContentsMargins(0, 0, 0, 0);
    QScrollArea* scroll = settingsScrollArea(panel);
    outerColumn->addWidget(scroll);
    outer->setFixedWidth(kSettingsListColumnWidth);
    return outer;
}

QWidget* SettingsScreen::buildSectionPicker() {
    std::vector<SelectMenuItem> items;
    for (const SettingsSectionDescriptor& d : visible_)
        items.push_back({sectionKey(d.section), settingsQText(d.title)});
    SelectFieldOptions options;
    options.label = QStringLiteral("Раздел настроек");
    QPointer<SettingsScreen> self(this);
    const std::optional<SettingsSection> current = currentSection();
    // Stays empty when there is no current section, so the picker opens without a choice.
    std::optional<QVariant> value;
    if (current) value = QVariant(sectionKey(*current));
    auto* picker = new SelectField(
        value, items,
        [self](const QVariant& chosen) {
            // A value that names no section is ignored.
            if (const std::optional<SettingsSection> section = settingsSectionNamed(chosen.toString().toStdString()))
                static_cast<void>(selectSettingsSection(self, *section, false));
        },
        options);
    picker->setObjectName(QStringLiteral("settings_section_picker"));
    return picker;
}

// Replaces everything below the title: the list or picker together with the content. Called when
// the section, the set of sections or the layout changes; a change within one body goes through
// renderContent.
void SettingsScreen::renderMajor() {
    // Hidden at once but deleted later, because the click that led here may come from a button
    // inside this body.
    if (majorBody_ != nullptr) {
        majorColumn_->removeWidget(majorBody_);
        majorBody_->hide();
        majorBody_->deleteLater();
    }
    // These refer to widgets of the body being thrown away. Resetting shownSection_ also makes
    // renderContent build the content even if section and key are the same as before; without it
    // the new host would stay empty.
    contentHost_ = nullptr;
    content_ = nullptr;
    shownSection_.reset();
    const std::optional<SettingsSection> current = currentSection();
    dropFormsBut(current);
    majorBody_ = new QWidget;
    // The named section is not available to this user. contentHost_ is still null at this point,
    // so later calls of renderContent do nothing until renderMajor finds a section.
    if (inputs_.sectionName && !current) {
        auto* column = new QVBoxLayout(majorBody_);
        QLabel* refusal =
            settingsText(QString::fromUtf8(kSettingsSectionRefused), QStringLiteral("settings_refused"), 15, 600);
        refusal->setAlignment(Qt::AlignCenter);
        column->addWidget(refusal, 1, Qt::AlignCenter);
        majorColumn_->addWidget(majorBody_, 1);
        return;
    }
    auto* host = new QWidget;
    contentHost_ = new QVBoxLayout(host);
    contentHost_->setContentsMargins(0, 0, 0, 0);
    if (inputs_.sectionName) {
        auto* column = new QVBoxLayout(majorBody_);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(host, 1);
    } else {
        // Remembered for resizeEvent. During construction the width is not yet the final one, and
        // a later resize that crosses the threshold corrects the choice.
        listMode_ = majorWidth() >= kSettingsListColumnMinWidth;
        if (listMode_) {
            auto* row = new QHBoxLayout(majorBody_);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(16);
            row->addWidget(buildSectionList());
            row->addWidget(host, 1);
        } else {
            auto* column = new QVBoxLayout(majorBody_);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(10);
            column->addWidget(buildSectionPicker());
            column->addWidget(host, 1);
        }
    }
    majorColumn_->addWidget(majorBody_, 1);
    renderContent();
}

// Describes as a string the inputs that a section's body is drawn from; renderContent rebuilds
// when it changes. An input that a body starts to show has to be added here, or a change of it
// will not appear until the section is drawn anew.
std::string SettingsScreen::bodyKey(SettingsSection section) const {
    const std::string busy = inputs_.busy ? "busy" : "idle";
    switch (section) {
        case SettingsSection::updates:
            return busy;
        // The prefixes keep the two lists apart, so an action that moves from offered to pinned
        // changes the key. When idle with the editor available, pinned 2 and 5 and offered 1, the
        // result is "idle||editor|p2|p5|o1".
        case SettingsSection::quickActions: {
            std::string key = busy + (inputs_.quickActions.saving ? "|saving" : "|") +
                              (inputs_.quickActions.openSectionButtonEditor ? "|editor" : "|");
            for (QuickActionId id : inputs_.quickActions.pinned) key += "|p" + std::to_string(static_cast<int>(id));
            for (QuickActionId id : inputs_.quickActions.offered) key += "|o" + std::to_string(static_cast<int>(id));
            return key;
        }
        // A callback cannot be compared, so just its presence counts. At revision 3 with saving
        // possible and one category "A" the key is "idle|3|save|A".
        case SettingsSection::financeCatalogs: {
            std::string key =
                busy + "|" + std::to_string(ownRevision_) + (inputs_.saveExpenseCategories ? "|save" : "|");
            for (const std::string& category : inputs_.expenseCategories) key += "|" + category;
            return key;
        }
        case SettingsSection::clientsAndForms:
            return busy + "|" + std::to_string(ownRevision_) + (inputs_.facts.superAdmin ? "|super" : "|");
        // A constant key: such a body stays as built until renderMajor runs or another section is
        // shown.
        default:
            return std::string();
    }
}

// Brings the shared models up to date, then rebuilds the body if its section or key has changed.
void SettingsScreen::renderContent() {
    if (contentHost_ == nullptr) return;
    const std::optional<SettingsSection> current = currentSection();
    if (!current) return;
    // Done before the early return below, so a card that is kept still works with the current
    // categories, save callback and busy state.
    expense_->categories = inputs_.expenseCategories;
    expense_->save = inputs_.saveExpenseCategories;
    expense_->busy = inputs_.busy;
    referral_->busy = inputs_.busy;
    const std::string key = bodyKey(*current);
    // Leaving the widgets in place keeps focus, scroll position and open editors through a change
    // of inputs that does not concern this body.
    if (shownSection_ == current && shownBodyKey_ == key) return;
    shownSection_ = current;
    shownBodyKey_ = key;
    QWidget* next = buildContent(*current);
    replaceSettingsBody(contentHost_, content_, next);
}

QWidget* SettingsScreen::buildContent(SettingsSection section) {
    const AppColors& c = currentAppColors();
    const SettingsSectionDescriptor& d = settingsSectionDescriptor(section);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(14);
    auto* header = new QFrame;
    header->setObjectName(QStringLiteral("settings_section_header"));
    header->setStyleSheet(QStringLiteral("QFrame#settings_section_header { background: %1; border-radius: 12px; }")
                              .arg(c.surfaceSubtle.name()));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(14, 12, 14, 12);
    headerRow->setSpacing(12);
    headerRow->addWidget(iconLabel(d.icon, c.primary, 28), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(settingsText(settingsQText(d.title), QStringLiteral("settings_section_title"), 18, 900));
    texts->addWidget(settingsText(settingsQText(d.subtitle), {}, 13, 400, true));
    texts->addWidget(
        settingsText(settingsQText(settingsScopeNote(section)), QStringLiteral("settings_scope"), 12, 600, true));
    headerRow->addLayout(texts, 1);
    column->addWidget(header);
    column->addWidget(buildBody(section));
    // Takes the spare height, so short sections stay at the top instead of spreading out.
    column->addStretch(1);
    QScrollArea* scroll = settingsScrollArea(inner);
    scroll->setObjectName(QStringLiteral("settings_section_content_") + sectionKey(section));
    // With no horizontal bar, the content has to fit the width it is given.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAlignment(Qt::AlignTop);
    scrollWithEnclosingPage(scroll);
    return scroll;
}

QWidget* SettingsScreen::controlPanel(const std::string& topic) {
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("task_settings_") + settingsQText(topic));
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    // Two cases end in the notice below: no factory was supplied, or the factory returned null for
    // this topic.
    QWidget* panel = inputs_.settingsControlPanel ? inputs_.settingsControlPanel(topic) : nullptr;
    if (panel == nullptr)
        panel = settingsText(QStringLiteral("Общие правила недоступны в этом подключении."),
                             QStringLiteral("settings_control_unavailable"));
    column->addWidget(panel);
    return holder;
}

QWidget* SettingsScreen::updatesBody() {
    SettingsCard card =
        settingsCard(QStringLiteral("Обновление и обслуживание"), QStringLiteral("settings_maintenance"));
    auto* row = new QHBoxLayout;
    // An action without a callback gets no button at all. The busy flag is part of this section's
    // key, so the buttons are made again when it flips.
    if (inputs_.checkForUpdate) {
        QPushButton* check = makeAppButton(QStringLiteral("Проверить обновление"),
                                           QStringLiteral("settings_check_update"), AppButtonLook::outlined);
        check->setEnabled(!inputs_.busy);
        // A copy, so the click does not reach back into the screen's inputs_. The button is the
        // connection's context, which ends the connection together with it.
        const auto run = inputs_.checkForUpdate;
        connect(check, &QPushButton::clicked, check, [run] { run(); });
        row->addWidget(check);
    }
    if (inputs_.reloadLocalData) {
        QPushButton* reload = makeAppButton(QStringLiteral("Обновить данные экрана"),
                                            QStringLiteral("settings_reload_local"), AppButtonLook::outlined);
        reload->setEnabled(!inputs_.busy);
        const auto run = inputs_.reloadLocalData;
        connect(reload, &QPushButton::clicked, reload, [run] { run(); });
        row->addWidget(reload);
    }
    row->addStretch(1);
    card.column->addLayout(row);
    return card.frame;
}

QWidget* SettingsScreen::interfaceBody() {
    SettingsCard card = settingsCard(QStringLiteral("Внешний вид"), QStringLiteral("settings_interface"));
    // The scale needs both a place to store it and an object to apply it to; without either the
    // field is left out.
    if (inputs_.preferences != nullptr && inputs_.uiScale != nullptr) {
        std::vector<SelectMenuItem> items;
        for (const char* label : kUiScaleLabels) items.push_back({QString::fromUtf8(label), QString::fromUtf8(label)});
        SelectFieldOptions options;
        options.label = QStringLiteral("Масштаб интерфейса");
        QPointer<SettingsScreen> self(this);
        auto* scale = new SelectField(
            QVariant(settingsQText(scaleLabel_)), items,
            [self](const QVariant& value) {
                if (self.isNull()) return;
                // The chosen label is kept first, so it stands if applyUiScale throws; otherwise
                // the label that applyUiScale returns replaces it.
                self->scaleLabel_ = value.toString().toStdString();
                try {
                    self->scaleLabel_ =
                        applyUiScale(self->scaleLabel_, *self->inputs_.preferences, *self->inputs_.uiScale);
                } catch (const std::exception&) {
                    // The scale is in effect; the next choice stores it again.
                }
            },
            options);
        scale->setObjectName(QStringLiteral("settings_ui_scale"));
        scale->setFixedWidth(180);
        card.column->addWidget(scale);
    }
    // personalPage dereferences the preferences, so this check has to come first. Both this form
    // and the workstation one take their page from there and find it again after a rebuild.
    if (inputs_.preferences != nullptr)
        card.column->addWidget(
            new PersonalSettingsForm({personalPage(PersonalSettingsMode::appearance), inputs_.themeChoice}));
    return card.frame;
}

QWidget* SettingsScreen::buildBody(SettingsSection section) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    switch (section) {
        case SettingsSection::updates:
            column->addWidget(updatesBody());
            break;
        case SettingsSection::shifts:
            column->addWidget(controlPanel("shifts"));
            break;
        case SettingsSection::helpOptions:
            column->addWidget(controlPanel("help"));
            break;
        case SettingsSection::systemStatus:
            // The card gets its own copy of the status inputs when it is made.
            column->addWidget(new SyncStatusCard(inputs_.status));
            break;
        case SettingsSection::knowledge: {
            const auto open = inputs_.openKnowledgeBase;
            // Passed to the callback as a guarded pointer, which turns null if the screen is
            // destroyed.
            QPointer<QWidget> context(this);
            column->addWidget(new KnowledgeBaseOverview(inputs_.knowledgeArticles,
                                                        [open, context](std::optional<NurvKnowledgeCategory> category) {
                                                            if (open) open(context, category);
                                                        }));
            break;
        }
        case SettingsSection::interface:
            column->addWidget(interfaceBody());
            break;
        case SettingsSection::quickActions: {
            QPointer<SettingsScreen> self(this);
            // Besides the inputs drawn now, the section gets a getter that reads the screen's
            // current ones when called. Once the screen is gone it returns empty inputs.
            column->addWidget(buildQuickActionsSettings(inputs_.quickActions, [self] {
                return self.isNull() ? QuickActionsSettingsInputs{} : self->inputs_.quickActions;
            }));
            break;
        }
        case SettingsSection::clientsAndForms:
            column->addWidget(buildReferralSourcesCard(referral_));
            // The shared rules for clients appear for a super admin alone; bodyKey includes that
            // flag, so a change of rights redraws the section.
            if (inputs_.facts.superAdmin) column->addWidget(controlPanel("clients"));
            break;
        case SettingsSection::financeCatalogs:
            column->addWidget(buildExpenseCategoriesCard(expense_));
            break;
        case SettingsSection::catalogCategories:
            // Two cards from one pattern: the kind goes into the object name and the editor, the
            // title heads the card, and the label heads the editor inside it.
            for (const auto& [kind, title, label] : {std::tuple{"services", "Категории услуг", "Услуги"},
                                                     std::tuple{"parts", "Категории запчастей", "Запчасти"}}) {
                SettingsCard card = settingsCard(QString::fromUtf8(title),
                                                 QStringLiteral("settings_categories_") + QString::fromUtf8(kind));
                CatalogCategoryEditorInputs editor;
                editor.kind = kind;
                editor.title = QString::fromUtf8(label);
                editor.hint = QString::fromUtf8(kCatalogCategoryEditorHint);
                editor.api = inputs_.api;
                editor.accessToken = inputs_.accessToken;
                editor.refreshCatalogCategories = inputs_.refreshCatalogCategories;
                card.column->addWidget(new CatalogCategoryEditor(std::move(editor)));
                column->addWidget(card.frame);
            }
            break;
        case SettingsSection::workstation:
            // Without preferences this section shows its header above an empty body.
            if (inputs_.preferences != nullptr)
                column->addWidget(new PersonalSettingsForm(
                    {personalPage(PersonalSettingsMode::workspace), nullptr, inputs_.deskOffered}));
            break;
    }
    return body;
}

// The common path of the section list, the picker and the search results. The parameters are taken
// by value because the coroutine may still be waiting for an answer after the click handler and
// its captures are gone.
QCoro::Task<void> selectSettingsSection(QPointer<SettingsScreen> screen, SettingsSection section, bool clearSearch) {
    if (screen.isNull()) co_return;
    LeaveGuardRegistry* guards = screen->inputs().leaveGuards;
    // Stays true without a registry, so the switch then happens straight away.
    bool agreed = true;
    if (guards != nullptr) agreed = co_await guards->confirmLeaveGuards();
    // Tested again because the screen may have been destroyed while the question was open.
    if (agreed && !screen.isNull()) screen->makeCurrent(section, clearSearch);
}

}  // namespace nurv
