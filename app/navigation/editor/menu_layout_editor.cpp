/*
 * Lets the user rearrange, rename, hide, add and delete menu entries on a working copy, which
 * becomes the result when the apply button is pressed. Edits end in applyEditedLayout(),
 * updateOrder() or setHidden(); the first two also redraw the list through rebuild(). While
 * rebuild() makes the cards, each registers itself in targets_, which eventFilter() searches on
 * mouse release to find where a dragged entry landed, and dropOn() then picks the edit. working_
 * holds the profile and topLevel_ the order shown, so a change to one has to be carried into the
 * other.
 */
#include "navigation/editor/menu_layout_editor.h"

#include "ui/controls/drawn_icon_label.h"

#include "ui/controls/app_icons.h"

#include "core/base/clock.h"
#include "navigation/editor/layout_confirm_dialog.h"
#include "navigation/editor/section_title_dialog.h"
#include "navigation/layout/layout_navigation.h"
#include "navigation/layout/menu_entry_edits.h"
#include "navigation/layout/menu_layout_operations.h"
#include "ui/controls/app_buttons.h"
#include "ui/kit/reorderable_list.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

QLabel* mutedLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(currentAppColors().textMuted.name()));
    return label;
}

QLabel* boldLabel(const QString& text, int weight) {
    auto* label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("color: %1; font-weight: %2;").arg(currentAppColors().text.name()).arg(weight));
    return label;
}

// The id selector limits the fill and border to this frame. QLabel is itself a QFrame, so a plain
// QFrame rule would draw a box around the texts inside too.
QFrame* card(const QString& key, bool folder) {
    const AppColors& c = currentAppColors();
    auto* frame = new QFrame;
    frame->setObjectName(key);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                             .arg(key, (folder ? c.surfaceSubtle : c.surface).name(), c.border.name()));
    return frame;
}

}  // namespace

// The editor reaches its dialogs and the clock through these functions. Leaving askTitle,
// editCustomSection or confirmDelete empty turns that action off, while an empty nowMicros falls
// back to the system clock.
MenuLayoutEditorDialogs modalMenuLayoutEditorDialogs() {
    MenuLayoutEditorDialogs dialogs;
    dialogs.askTitle = askSectionTitle;
    dialogs.editCustomSection = showCustomSectionDialog;
    dialogs.confirmDelete = confirmCustomSectionDelete;
    dialogs.nowMicros = [] { return Clock::system().now().microsSinceEpoch(); };
    return dialogs;
}

// The profile is copied twice: input_ stays as received, so it can be returned when nothing was
// edited, and working_ takes the edits.
MenuLayoutEditor::MenuLayoutEditor(UiLayoutProfile profile, std::set<std::string> extraRequired,
                                   std::function<void(const std::string&)> showTransientMessage, QWidget* parent,
                                   MenuLayoutEditorDialogs dialogs)
    : QDialog(parent),
      input_(profile),
      working_(profile),
      topLevel_(buildSectionKeyList(profile)),
      extraRequired_(std::move(extraRequired)),
      showTransientMessage_(std::move(showTransientMessage)),
      dialogs_(std::move(dialogs)) {
    const AppColors& c = currentAppColors();
    setObjectName(QStringLiteral("menu_layout_editor"));
    setModal(true);
    // A window of its own: the theme of the active mode for its buttons,
    // switches and scroll bars, on the page background.
    applyActiveTheme(this);
    setAutoFillBackground(true);
    setMaximumSize(920, 760);
    resize(920, 760);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("Разделы и подразделы"));
    title->setStyleSheet(QStringLiteral("color: %1; font-size: 20px; font-weight: 900;").arg(c.text.name()));
    titles->addWidget(title);
    titles->addWidget(
        mutedLabel(QStringLiteral("Раздел на раздел — создать папку. Раздел в папку — добавить. Из "
                                  "папки можно вынести обратно.")));
    header->addLayout(titles, 1);
    QToolButton* close = makeAppIconButton(QStringLiteral("✕"), QStringLiteral("Закрыть без применения"),
                                           QStringLiteral("close_menu_layout_editor"), AppButtonLook::text);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);

    auto* promote = new QLabel(QStringLiteral("Вынести в самостоятельные разделы — перетащите сюда элемент из папки"));
    promote->setObjectName(QStringLiteral("windows_layout_promote_drop_zone"));
    promote->setMinimumHeight(44);
    promote->setStyleSheet(QStringLiteral("color: %1; font-weight: 800; border: 1px dashed %2; border-radius: 12px;"
                                          " padding: 0 12px;")
                               .arg(c.primaryStrong.name(), c.primary.name()));
    // This has to be the first entry of targets_: rebuild() cuts the list back to one element and
    // relies on that being the promote zone.
    targets_.push_back({TargetKind::promoteZone, "", "", 0, promote});
    column->addWidget(promote);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    auto* holder = new QWidget;
    // Holds the current list widget; rebuild() replaces the widget in here and leaves the rest of
    // the dialog alone.
    listSlot_ = new QVBoxLayout(holder);
    listSlot_->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(holder);
    // After setWidget, which turns the fill on: the list lies on the
    // dialog's own background (a fill would take the platform's grey).
    holder->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    QPushButton* add = makeAppButton(QStringLiteral("+  Добавить свой раздел"),
                                     QStringLiteral("add_custom_layout_section"), AppButtonLook::outlined);
    connect(add, &QPushButton::clicked, this, [this] { addCustomSection(); });
    buttons->addWidget(add);
    buttons->addStretch(1);
    QPushButton* cancel =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("cancel_windows_layout_sections"), AppButtonLook::text);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    QPushButton* apply = makeAppButton(QStringLiteral("Применить"), QStringLiteral("apply_windows_layout_sections"),
                                       AppButtonLook::filled);
    connect(apply, &QPushButton::clicked, this, [this] {
        // Without edits the original profile is returned. changed_ is never cleared, so an edit
        // that was later undone by hand still returns the working copy.
        result_ = changed_ ? working_ : input_;
        accept();
    });
    buttons->addWidget(apply);
    column->addLayout(buttons);
    // Comes last because it needs both the promote zone in targets_ and the layout in listSlot_.
    rebuild();
}

// The entries disappear from the list but stay in topLevel_, so the resulting order still contains
// them. Each call replaces the previous set.
void MenuLayoutEditor::leaveOut(std::set<std::string> sections) {
    leftOut_ = std::move(sections);
    rebuild();
}

// QDialog's accept() and reject() both end here. The flag stops an edit whose own modal dialog
// returns after the editor has been closed.
void MenuLayoutEditor::done(int result) {
    closed_ = true;
    QDialog::done(result);
}

// Writes the order shown on screen into a copy of the profile, so that an edit starts from what
// the user sees.
UiLayoutProfile MenuLayoutEditor::orderedWorking() const {
    UiLayoutProfileChanges changes;
    changes.sectionOrder = topLevel_;
    return copyUiLayoutProfile(working_, std::move(changes));
}

void MenuLayoutEditor::updateEditedLayout(const std::function<UiLayoutProfile(const UiLayoutProfile&)>& edit) {
    if (closed_) return;
    try {
        // The edit finishes before applyEditedLayout() assigns anything, so if it throws, the
        // profile, the order and the list remain as they were.
        applyEditedLayout(edit(orderedWorking()));
    } catch (const LayoutProfileShapeError&) {
        // A text the layout rules refuse changes nothing.
    }
}

// Serves sections and folders alike, as both kinds of card pass their id here. Cancelling or
// entering an empty title leaves the name unchanged.
void MenuLayoutEditor::renameLayoutEntry(const std::string& id) {
    if (!dialogs_.askTitle) return;
    const std::optional<std::string> title = dialogs_.askTitle(this, layoutEntryTitle(working_, id));
    if (!title || title->empty()) return;
    updateEditedLayout([&](const UiLayoutProfile& profile) { return renameMenuEntry(profile, id, *title); });
}

void MenuLayoutEditor::addCustomSection() {
    // Checked before the dialog opens, so nobody fills in a section that would then be refused.
    // The last free place can still be used: the refusal starts once the count has reached the
    // limit.
    if (working_.customSections().size() >= kMaxCustomSections) {
        if (showTransientMessage_) showTransientMessage_(kCustomSectionLimitMessage);
        return;
    }
    if (!dialogs_.editCustomSection) return;
    const std::optional<CustomSectionInput> texts = dialogs_.editCustomSection(this, std::nullopt);
    if (!texts) return;
    // The time is read after the dialog was answered, not when it was opened.
    const std::int64_t now = dialogs_.nowMicros ? dialogs_.nowMicros() : Clock::system().now().microsSinceEpoch();
    updateEditedLayout([&](const UiLayoutProfile& profile) {
        return addCustomMenuSection(profile, now, texts->title, texts->group, texts->content);
    });
}

void MenuLayoutEditor::editCustomSectionContent(const std::string& id) {
    const auto& customs = working_.customSections();
    const auto custom =
        std::find_if(customs.begin(), customs.end(), [&](const CustomSection& c) { return c.id == id; });
    if (custom == customs.end() || !dialogs_.editCustomSection) return;
    // Copies the texts before the dialog opens, so nothing points into working_ while it runs. The
    // body of the first block is offered for editing; a section without blocks starts with an
    // empty text.
    const CustomSectionInput current{custom->title, custom->group,
                                     custom->blocks.empty() ? std::string() : custom->blocks.front().body};
    const std::optional<CustomSectionInput> texts = dialogs_.editCustomSection(this, current);
    if (!texts) return;
    updateEditedLayout([&](const UiLayoutProfile& profile) {
        return editCustomMenuSection(profile, id, texts->title, texts->group, texts->content);
    });
}

void MenuLayoutEditor::deleteCustomSection(const std::string& id) {
    // Built-in sections are turned away here, before any question is asked. Without a
    // confirmDelete function nothing can be deleted.
    if (!working_.isCustomSection(id) || !dialogs_.confirmDelete) return;
    if (!dialogs_.confirmDelete(this, layoutEntryTitle(working_, id))) return;
    updateEditedLayout([&](const UiLayoutProfile& profile) { return deleteCustomMenuSection(profile, id); });
}

// Callers cast the result back to QToolButton, which holds because makeAppIconButton() returns
// one. Returning another widget class from here would break those casts.
QWidget* MenuLayoutEditor::iconButton(const QString& key, const QString& glyph, const QString& toolTip) {
    return makeAppIconButton(glyph, toolTip, key, AppButtonLook::text);
}

// The controls shared by top-level sections and folder children. The content button appears just
// for custom sections, the ones editCustomSectionContent() can find.
QWidget* MenuLayoutEditor::entryActions(const std::string& id) {
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(visibilitySwitch(id));
    auto* renameButton = static_cast<QToolButton*>(iconButton(QStringLiteral("rename_layout_section_") + q(id),
                                                              QStringLiteral("✎"), QStringLiteral("Переименовать")));
    // The id is captured by value, because the button lives on after this call and the reference
    // has ended by then.
    connect(renameButton, &QToolButton::clicked, this, [this, id] { renameLayoutEntry(id); });
    row->addWidget(renameButton);
    if (working_.isCustomSection(id)) {
        auto* edit = static_cast<QToolButton*>(iconButton(QStringLiteral("edit_custom_layout_section_") + q(id),
                                                          QStringLiteral("¶"), QStringLiteral("Изменить содержимое")));
        connect(edit, &QToolButton::clicked, this, [this, id] { editCustomSectionContent(id); });
        row->addWidget(edit);
    }
    return holder;
}

// Kept apart from entryActions() so that both kinds of card can put it at the far end, in a folder
// child after the promote button.
QWidget* MenuLayoutEditor::deleteButton(const std::string& id) {
    auto* remove = static_cast<QToolButton*>(iconButton(QStringLiteral("delete_custom_layout_section_") + q(id),
                                                        QStringLiteral("✕"), QStringLiteral("Удалить свой раздел")));
    connect(remove, &QToolButton::clicked, this, [this, id] { deleteCustomSection(id); });
    return remove;
}

// The order matters: topLevel_ is derived from the new profile, and rebuild() reads both. Callers
// compute the new profile completely before calling, so a refused edit never gets this far.
void MenuLayoutEditor::applyEditedLayout(const UiLayoutProfile& profile) {
    working_ = profile;
    topLevel_ = buildSectionKeyList(working_);
    changed_ = true;
    rebuild();
}

void MenuLayoutEditor::updateOrder(std::vector<std::string> topLevel) {
    UiLayoutProfileChanges changes;
    // Copied here and moved into topLevel_ further down; moving it at this point would leave
    // topLevel_ empty.
    changes.sectionOrder = topLevel;
    working_ = copyUiLayoutProfile(working_, std::move(changes));
    topLevel_ = std::move(topLevel);
    changed_ = true;
    rebuild();
}

// There is no rebuild, since the checkbox that led here already shows the new state. Hiding a
// hidden entry or showing a visible one leaves the set as it is, but still marks the layout as
// changed.
void MenuLayoutEditor::setHidden(const std::string& id, bool hidden) {
    std::set<std::string> set = working_.hiddenSections();
    if (hidden)
        set.insert(id);
    else
        set.erase(id);
    UiLayoutProfileChanges changes;
    changes.hiddenSections = std::vector<std::string>(set.begin(), set.end());
    // The shown order goes along with the visibility, so the profile and topLevel_ keep agreeing.
    changes.sectionOrder = topLevel_;
    working_ = copyUiLayoutProfile(working_, std::move(changes));
    changed_ = true;
}

QWidget* MenuLayoutEditor::dragSource(const std::string& id) {
    QLabel* source = drawnIconLabel(appDragIcon(), currentAppColors().textSecondary, 16, nullptr,
                                    QStringLiteral("drag_layout_section_") + q(id));
    source->setToolTip(QStringLiteral("Перетащить в папку или на другой раздел"));
    source->setCursor(Qt::OpenHandCursor);
    source->setFixedSize(28, 28);
    source->setAlignment(Qt::AlignCenter);
    // The property marks the label as a drag source and carries the entry's id; eventFilter()
    // ignores watched objects without it. The property and the installed filter are both needed
    // for a drag to start.
    source->setProperty("layoutDragId", q(id));
    source->installEventFilter(this);
    return source;
}

QWidget* MenuLayoutEditor::visibilitySwitch(const std::string& id) {
    auto* toggle = new QCheckBox;
    toggle->setObjectName(QStringLiteral("layout_visibility_") + q(id));
    // A checked box means visible, the reverse of the stored hidden set, which is why the handler
    // passes !on.
    toggle->setChecked(!working_.hiddenSections().contains(id));
    toggle->setEnabled(!isRequiredMenuEntry(id, extraRequired_));
    // Connected after setChecked(), so that setting the initial state does not call setHidden()
    // and mark an untouched layout as changed.
    connect(toggle, &QCheckBox::toggled, this, [this, id](bool on) { setHidden(id, !on); });
    return toggle;
}

QWidget* MenuLayoutEditor::sectionCard(const std::string& id) {
    QFrame* frame = card(QStringLiteral("layout_section_") + q(id), false);
    auto* row = new QHBoxLayout(frame);
    row->addWidget(dragSource(id));
    auto* texts = new QVBoxLayout;
    texts->addWidget(boldLabel(q(layoutEntryTitle(working_, id)), 700));
    QString subtitle = q(layoutGroupLabel(working_, id));
    // The custom case is tested first, so a custom section gets its own note even if its id is
    // also in the required set.
    if (working_.isCustomSection(id))
        subtitle += QStringLiteral(" · свой информационный раздел");
    else if (isRequiredMenuEntry(id, extraRequired_))
        subtitle += QStringLiteral(" · обязательный");
    subtitle += QStringLiteral("\nПеретащите на другой раздел — появится папка.");
    texts->addWidget(mutedLabel(subtitle));
    row->addLayout(texts, 1);
    row->addWidget(entryActions(id));
    if (working_.isCustomSection(id)) row->addWidget(deleteButton(id));
    // Makes the card a place to drop on: another section released here forms a folder with this
    // one. The folder id and position mean nothing for this kind.
    targets_.push_back({TargetKind::section, id, "", 0, frame});
    return frame;
}

// The position is the zero-based index inside the folder. It is shown in the subtitle and kept in
// the drop target, so a drop on the first child passes index 0 on.
QWidget* MenuLayoutEditor::childCard(const SectionFolder& folder, int position, const std::string& id) {
    QFrame* frame = card(QStringLiteral("layout_folder_child_") + q(folder.id) + QStringLiteral("_") + q(id), false);
    auto* row = new QHBoxLayout(frame);
    row->addWidget(dragSource(id));
    auto* texts = new QVBoxLayout;
    texts->addWidget(boldLabel(q(layoutEntryTitle(working_, id)), 700));
    texts->addWidget(mutedLabel(QString::number(position) + QStringLiteral(" · ") + q(layoutGroupLabel(working_, id))));
    row->addLayout(texts, 1);
    row->addWidget(entryActions(id));
    auto* promote =
        static_cast<QToolButton*>(iconButton(QStringLiteral("promote_layout_section_") + q(id), QStringLiteral("⇪"),
                                             QStringLiteral("Вынести из папки в разделы")));
    connect(promote, &QToolButton::clicked, this, [this, id] {
        // Handled here and not through updateEditedLayout(), which swallows a refusal silently;
        // here the user is told that the move was refused.
        try {
            applyEditedLayout(promoteSectionFromFolder(working_, id));
        } catch (const LayoutProfileShapeError&) {
            if (showTransientMessage_) showTransientMessage_(kLayoutMoveRefusedMessage);
        }
    });
    row->addWidget(promote);
    if (working_.isCustomSection(id)) row->addWidget(deleteButton(id));
    targets_.push_back({TargetKind::child, id, folder.id, position, frame});
    return frame;
}

QWidget* MenuLayoutEditor::folderCard(const SectionFolder& folder) {
    QFrame* frame = card(QStringLiteral("layout_folder_") + q(folder.id), true);
    auto* column = new QVBoxLayout(frame);
    auto* header = new QHBoxLayout;
    header->addWidget(boldLabel(QStringLiteral("⊞  ") + q(folder.title), 900), 1);
    // The handlers need copies of the id, because the folder reference points to a local of
    // rebuild() that is gone when a button is clicked.
    const std::string renameId = folder.id;
    auto* renameFolder =
        static_cast<QToolButton*>(iconButton(QStringLiteral("rename_layout_folder_") + q(folder.id),
                                             QStringLiteral("✎"), QStringLiteral("Переименовать папку")));
    connect(renameFolder, &QToolButton::clicked, this, [this, renameId] { renameLayoutEntry(renameId); });
    header->addWidget(renameFolder);
    auto* dissolve = static_cast<QToolButton*>(iconButton(QStringLiteral("dissolve_layout_folder_") + q(folder.id),
                                                          QStringLiteral("⊟"),
                                                          QStringLiteral("Вынести все разделы и убрать папку")));
    const std::string folderId = folder.id;
    connect(dissolve, &QToolButton::clicked, this,
            [this, folderId] { applyEditedLayout(dissolveSectionFolder(working_, folderId)); });
    header->addWidget(dissolve);
    column->addLayout(header);
    column->addWidget(mutedLabel(QStringLiteral("Бросьте сюда раздел. Внутри папки тоже можно менять порядок.")));
    // The children register as drop targets before their folder does. That order is of no
    // consequence, since eventFilter() ranks the targets by kind.
    for (std::size_t i = 0; i < folder.sectionIds.size(); ++i)
        column->addWidget(childCard(folder, static_cast<int>(i), folder.sectionIds[i]));
    targets_.push_back({TargetKind::folder, folder.id, "", 0, frame});
    return frame;
}

// Replaces the whole list from working_, topLevel_ and leftOut_. The old targets must go first, as
// they point to cards about to be deleted; the card builders then add the new ones.
void MenuLayoutEditor::rebuild() {
    targets_.resize(1);  // the promote zone stays
    // A drop rebuilds from inside an event of the old list: it goes later.
    if (list_ != nullptr) {
        // Deletion waits for the event loop, so until then the old list is taken out of the layout
        // and hidden, or it would show beside the new one.
        listSlot_->removeWidget(list_);
        list_->hide();
        list_->deleteLater();
    }
    std::vector<std::string> listed;
    for (const std::string& id : topLevel_)
        if (!leftOut_.contains(id)) listed.push_back(id);
    // A move among the listed entries; the left-out ones keep their places.
    auto* list = new ReorderableList(Qt::Vertical, [this, listed](int from, int to) {
        // The indices count the listed entries alone, so the move is made on the captured copy of
        // exactly that list.
        const std::vector<std::string> moved = moveListEntry(listed, std::size_t(from), std::size_t(to));
        std::vector<std::string> order;
        std::size_t next = 0;
        // Left-out entries keep their slots and the moved ones fill the rest. With the order a, x,
        // b, c and x left out, a move that yields c, a, b gives c, x, a, b.
        for (const std::string& id : topLevel_) order.push_back(leftOut_.contains(id) ? id : moved.at(next++));
        updateOrder(std::move(order));
    });
    list->setObjectName(QStringLiteral("windows_layout_section_list"));
    for (const std::string& id : listed) {
        auto* item = new QWidget;
        item->setObjectName(QStringLiteral("layout_root_") + q(id));
        auto* row = new QHBoxLayout(item);
        row->setContentsMargins(0, 0, 0, 0);
        // This handle reorders the top level through ReorderableList. The similar icon inside a
        // card comes from dragSource() and moves entries into and out of folders through
        // eventFilter().
        QLabel* handle = drawnIconLabel(appDragIcon(), currentAppColors().textSecondary, 16, nullptr,
                                        QStringLiteral("reorder_layout_") + q(id));
        handle->setFixedWidth(24);
        // An id in the top-level order may name a folder or a section; finding a folder decides
        // which card is built.
        const std::optional<SectionFolder> folder = findSectionFolder(working_, id);
        handle->setToolTip(folder ? QStringLiteral("Изменить порядок папок и разделов")
                                  : QStringLiteral("Изменить порядок"));
        row->addWidget(handle, 0, Qt::AlignTop);
        row->addWidget(folder ? folderCard(*folder) : sectionCard(id), 1);
        list->addItem(item, handle, 8);
    }
    list_ = list;
    listSlot_->addWidget(list_);
}

// Like the two drop methods below, it lets LayoutProfileShapeError pass to dropOn(), which catches
// it and tells the user.
void MenuLayoutEditor::dropSectionOnFolder(const std::string& section, const std::string& folder) {
    applyEditedLayout(moveSectionIntoFolder(working_, section, folder));
}

void MenuLayoutEditor::dropSectionIntoFolderAt(const std::string& folder, const std::string& section, int index) {
    const std::optional<SectionFolder> own = findFolderOfSection(working_, section);
    // A section already in this folder just changes its place; one from elsewhere is moved in
    // first and then positioned. Dropped on the child at position 1, it enters the folder and is
    // then placed with index 1. Both steps work on a local profile, so a refusal of the second
    // leaves no half-done move.
    UiLayoutProfile profile = own && own->id == folder ? working_ : moveSectionIntoFolder(working_, section, folder);
    applyEditedLayout(moveSectionWithinFolder(profile, folder, index, section));
}

void MenuLayoutEditor::dropSectionOnSection(const std::string& dragged, const std::string& target) {
    const bool inFolder = findFolderOfSection(working_, dragged).has_value();
    // A section dragged out of a folder is promoted first, so the new folder is made from two
    // top-level sections. The target is passed before the dragged one.
    UiLayoutProfile profile = inFolder ? promoteSectionFromFolder(working_, dragged) : working_;
    applyEditedLayout(createFolderFromSections(profile, target, dragged));
}

// The dragged id belongs to a section, never to a folder, as drag sources are made just for
// section and child cards. Dropping an entry on itself, or a top-level section on the promote
// zone, changes nothing.
void MenuLayoutEditor::dropOn(const std::string& dragged, const DropTarget& target) {
    try {
        switch (target.kind) {
            case TargetKind::promoteZone:
                if (findFolderOfSection(working_, dragged))
                    applyEditedLayout(promoteSectionFromFolder(working_, dragged));
                return;
            case TargetKind::section:
                if (target.id != dragged) dropSectionOnSection(dragged, target.id);
                return;
            case TargetKind::folder:
                dropSectionOnFolder(dragged, target.id);
                return;
            case TargetKind::child:
                if (target.id != dragged) dropSectionIntoFolderAt(target.folderId, dragged, target.position);
                return;
        }
    } catch (const LayoutProfileShapeError&) {
        // The working copy stays as it was.
        if (showTransientMessage_) showTransientMessage_(kLayoutMoveRefusedMessage);
    }
}

bool MenuLayoutEditor::eventFilter(QObject* watched, QEvent* event) {
    const QVariant id = watched->property("layoutDragId");
    if (!id.isValid()) return false;
    if (event->type() == QEvent::MouseButtonPress) {
        dragging_ = id.toString().toStdString();
        // The press is consumed, so it does not travel on to the card and the widgets behind it.
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && dragging_) {
        // Qt delivers the release to the label that was pressed, wherever the pointer is by then,
        // so the target has to be searched by global position.
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        const std::string dragged = *dragging_;
        // Cleared before the drop is handled, so a release over no target ends the drag as well.
        dragging_.reset();
        // Innermost first: child cards lie inside folder cards.
        std::optional<DropTarget> hit;
        // Over a child card both the child and its folder contain the point. Taking the kinds in
        // this order picks the child, which gives an exact position and not just the folder.
        for (const TargetKind kind :
             {TargetKind::child, TargetKind::folder, TargetKind::section, TargetKind::promoteZone}) {
            for (const DropTarget& target : targets_) {
                if (target.kind == kind && target.widget->rect().contains(target.widget->mapFromGlobal(global))) {
                    // The target is copied, because the drop rebuilds the list and rebuild()
                    // shrinks targets_; a reference into it would dangle.
                    hit = target;
                    break;
                }
            }
            if (hit) break;
        }
        // A section released on its own card is a cancelled drag. The same case for folder
        // children is caught in dropOn().
        if (hit && !(hit->kind == TargetKind::section && hit->id == dragged)) dropOn(dragged, *hit);
        return true;
    }
    return false;
}

}  // namespace nurv
