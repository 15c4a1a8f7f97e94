/*
 * Builds the clients list with its toolbar, sortable header, table and empty-state page, and keeps
 * it in step with the section state held by ShellClientCards. Toolbar and header handlers change
 * that state first and then call refresh(), which recomputes the rows and button states from it.
 * Table rows are made on demand by a row source that shares the sorted records with the screen.
 * Their avatars start as initials and are replaced when a face preview arrives; the previews live
 * in program-wide maps without locks, meant for the GUI thread, and a generation counter cuts off
 * loads begun before the maps were cleared.
 */
#include "clients/screens/section/clients_list_screen.h"

#include "clients/flow/client_card_actions.h"
#include "clients/flow/client_photo_flows.h"
#include "clients/records/client_phone_rules.h"
#include "clients/screens/section/client_image_sources.h"
#include "clients/screens/section/client_photo_hover_preview.h"
#include "clients/screens/section/clients_list_rules.h"
#include "clients/screens/section/shell_client_cards.h"
#include "core/base/text.h"
#include "core/text/flexible_date.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/workspace_reload.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/kit/data_list_view.h"
#include "ui/kit/empty_state_placeholder.h"
#include "ui/kit/section_toolbar.h"
#include "ui/kit/windows_table_header.h"
#include "ui/theme/app_colors.h"
#include "ui/toolbar/toolbar_caption.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <cstdint>
#include <memory>
#include <set>

namespace nurv {

namespace {

QString rowKey(const ClientRecord& client) { return toQString(clientRecordIdKey(client)); }

}  // namespace

ClientsListScreen::ClientsListScreen(ShellClientCards& cards, QWidget* parent) : QWidget(parent), cards_(cards) {
    setObjectName(QStringLiteral("clients_list_screen"));
    const AppColors& colors = currentAppColors();
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(12, 10, 12, 10);
    column_->setSpacing(8);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("clients-search"));
    search_->setPlaceholderText(QStringLiteral("ФИО или телефон"));
    search_->setFixedWidth(260);
    search_->setMinimumHeight(34);
    find_ = makeAppButton(QStringLiteral("Найти"), QStringLiteral("clients-find"), AppButtonLook::outlined, this);
    show_ = new QComboBox(this);
    show_->setFixedWidth(310);
    show_->setMinimumHeight(34);
    // refresh() selects these items by position, 0 for all clients and 1 for the passport filter,
    // so their order must stay. The handler goes by the item data instead, so the captions can
    // change freely.
    show_->addItem(QStringLiteral("Все клиенты"), QString());
    show_->addItem(QStringLiteral("Скан есть, паспорт не заполнен"), QString::fromLatin1(kClientsPassportMissingValue));
    reset_ =
        makeAppButton(QStringLiteral("Сброс фильтров"), QStringLiteral("clients-reset"), AppButtonLook::text, this);
    create_ = makeAppButton(QStringLiteral("Новый клиент"), QStringLiteral("clients-new"), AppButtonLook::filled, this);
    open_ =
        makeAppButton(QStringLiteral("Открыть клиента"), QStringLiteral("clients-open"), AppButtonLook::outlined, this);
    blacklist_ = makeAppButton(QStringLiteral("Внести в чёрный список"), QStringLiteral("clients-blacklist"),
                               AppButtonLook::outlined, this);
    delete_ = makeAppButton(QStringLiteral("Удалить клиента"), QStringLiteral("clients-delete"),
                            AppButtonLook::outlined, this);
    photo_ = makeAppButton(QStringLiteral("Фото"), QStringLiteral("clients-photo"), AppButtonLook::outlined, this);
    history_ =
        makeAppButton(QStringLiteral("История"), QStringLiteral("clients-history"), AppButtonLook::outlined, this);
    // The toolbar wraps its items onto another row in a narrow window and
    // follows the layout stored for it in the workspace editor.
    auto* toolbar = new SectionToolbar({search_, find_, show_, new ToolbarDivider, reset_, new ToolbarDivider, create_,
                                        open_, blacklist_, delete_, photo_, history_},
                                       QStringLiteral("clients_toolbar"), this);
    column_->addWidget(toolbar);

    hint_ = new QLabel(this);
    hint_->setObjectName(QStringLiteral("clients-passport-missing-hint"));
    hint_->setWordWrap(true);
    QFont hintFont = hint_->font();
    hintFont.setPixelSize(13);
    hint_->setFont(hintFont);
    hint_->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textSecondary.name()));
    column_->addWidget(hint_);

    buildHeader();
    auto* body = new QWidget(this);
    // Two pages share this space: the table, and a box for the placeholder that refresh() fills
    // when there are no rows.
    stack_ = new QStackedLayout(body);
    table_ = new DataListView(body);
    table_->setObjectName(QStringLiteral("clients-table"));
    // Every row has the same height: the list sizes them all from the first
    // and builds (and reads the photos of) only the rows it draws.
    table_->setUniformItemSizes(true);
    stack_->addWidget(table_);
    ClientPhotoHoverPreview::Inputs hover;
    hover.clock = &cards_.runtime().state.clock();
    // The row number is checked against the present rows, as the list may have become shorter
    // since the pointer entered the row. The record is returned by value and so does not depend on
    // rows_ being kept.
    hover.clientAt = [this](int row) -> std::optional<ClientRecord> {
        if (row < 0 || row >= static_cast<int>(rows_->size())) return std::nullopt;
        return (*rows_)[static_cast<std::size_t>(row)];
    };
    hover.sourceOf = [this](const ClientRecord& client) {
        return clientHoverPhotoSource(client, cards_.clientPhotoRows(client), clientPhotoContextOf(cards_));
    };
    // Like the list's actions, the photo waits while a guarded action runs.
    hover.enabled = [this] { return !cards_.busy(); };
    photoHover_ = new ClientPhotoHoverPreview(table_, std::move(hover));
    placeholderBox_ = new QWidget(body);
    new QVBoxLayout(placeholderBox_);
    stack_->addWidget(placeholderBox_);
    column_->addWidget(body, 1);

    ShellClientCards* owner = &cards_;
    // textEdited fires for the user's typing alone, so the setText() in refresh() does not come
    // back here as a new search.
    connect(search_, &QLineEdit::textEdited, this, [this, owner](const QString& text) {
        owner->setSearchText(text.toStdString(), false);
        refresh();
    });
    connect(search_, &QLineEdit::returnPressed, this, [this, owner] {
        owner->setSearchText(search_->text().toStdString());
        refresh();
    });
    connect(find_, &QPushButton::clicked, this, [this, owner] {
        owner->section().searchText = search_->text().toStdString();
        owner->applyClientListSearch();
        refresh();
    });
    // activated is sent for a choice by the user, not for the setCurrentIndex() call in refresh(),
    // which therefore cannot switch the filter by itself.
    connect(show_, &QComboBox::activated, this, [this, owner](int index) {
        owner->setClientsPassportMissingFilter(show_->itemData(index).toString() ==
                                               QString::fromLatin1(kClientsPassportMissingValue));
        refresh();
    });
    connect(reset_, &QPushButton::clicked, this, [this, owner] {
        owner->section().searchText.clear();
        owner->saveClientsListPreferences();
        if (owner->section().passportFilterOn) owner->setClientsPassportMissingFilter(false);
        owner->setSearchText({});
        refresh();
    });
    connect(create_, &QPushButton::clicked, this, [this] { newClient(); });
    // The selection is read at the click, not when the handler is connected, and is checked again
    // here although refresh() disables the button without one.
    connect(open_, &QPushButton::clicked, this, [this, owner] {
        if (owner->section().selected) openClient(*owner->section().selected);
    });
    connect(blacklist_, &QPushButton::clicked, this, [owner] {
        if (owner->section().selected) static_cast<void>(toggleClientBlacklist(*owner, *owner->section().selected));
    });
    connect(delete_, &QPushButton::clicked, this, [owner] {
        if (owner->section().selected) static_cast<void>(deleteEmptyClientCard(*owner, *owner->section().selected));
    });
    connect(photo_, &QPushButton::clicked, this, [owner] { static_cast<void>(addClientPhotoFromFile(*owner)); });
    connect(history_, &QPushButton::clicked, this, [owner] { static_cast<void>(owner->showClientsLocalChanges()); });
    cards_.restoreClientsListPreferences();
    // This first refresh sets rows_, which the hover callbacks and the row avatars read, and gives
    // the buttons their initial state.
    refresh();
}

namespace {

// The row's avatar without a face preview: a circle with the first letter
// of the last name ("?" without one), in the selection's colours.
QIcon clientInitialAvatar(const ClientRecord& client, bool selected) {
    const AppColors& colors = currentAppColors();
    const QString last = toQString(trimText(client.last_name));
    // The name is trimmed first, so " иванов" gives "И" and a name of blanks gives "?".
    const QString letter = last.isEmpty() ? QStringLiteral("?") : last.left(1).toUpper();
    constexpr int kSide = 36;
    QPixmap picture(kSide, kSide);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(selected ? colors.primary : colors.primaryTint);
    painter.drawEllipse(QRectF(0, 0, kSide, kSide));
    QFont font = painter.font();
    font.setPixelSize(18);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(selected ? colors.onPrimary : colors.primary);
    painter.drawText(QRect(0, 0, kSide, kSide), Qt::AlignCenter, letter);
    // Painting has to be finished before the pixmap is copied into the icon.
    painter.end();
    return QIcon(picture);
}

// The row's avatar with a face preview: the photo filling the circle, ringed
// in the selection's colour on the selected row.
QIcon clientFaceAvatar(const QImage& face, bool selected) {
    const AppColors& colors = currentAppColors();
    constexpr int kSide = 36;  // as the initial's circle
    QPixmap picture(kSide, kSide);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, kSide, kSide));
    // The clip keeps the photo inside the circle; it is lifted again below so that it does not
    // trim the ring.
    painter.setClipPath(circle);
    // The shorter side becomes 36 and the longer one sticks out equally at both ends: a 300x400
    // photo is scaled to 36x48 and drawn at y = -6, so its middle shows.
    const QImage filled = face.scaled(kSide, kSide, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    painter.drawImage(QPoint((kSide - filled.width()) / 2, (kSide - filled.height()) / 2), filled);
    painter.setClipping(false);
    if (selected) {
        painter.setPen(QPen(colors.primary, 3));
        painter.setBrush(Qt::NoBrush);
        // The pen is 3 wide and centred on its path, so an inset of 1.5 puts the ring's outer edge
        // exactly on the circle's edge.
        painter.drawEllipse(QRectF(1.5, 1.5, kSide - 3, kSide - 3));
    }
    painter.end();
    return QIcon(picture);
}

// The face previews that failed to load, for the life of the program.
std::set<std::string>& failedClientFacePreviews() {
    static std::set<std::string> failed;
    return failed;
}

// The loaded face previews at the avatar's size, and the ones loading now,
// shared by every list the program builds: a rebuilt list (another look, a
// reload) shows them without asking again.
constexpr int kAvatarSide = 36;
// An upper limit for memory: when 1000 previews are held, the next one empties the map and becomes
// its first entry. Rows already built keep their icons, since each has its own pixmap.
constexpr std::size_t kLoadedAvatarsKept = 1000;
std::map<std::string, QImage>& loadedClientFacePreviews() {
    static std::map<std::string, QImage> loaded;
    return loaded;
}
// Keys are the same as in the loaded map. A key stays here from the start of its load until the
// load ends or the previews are forgotten, which keeps a second row or list from starting the same
// load.
std::set<std::string>& loadingClientFacePreviews() {
    static std::set<std::string> loading;
    return loading;
}
// Raised when the previews are forgotten: a load started before records
// nothing (its store may have ended with the shell it served).
std::uint64_t& clientFacePreviewGeneration() {
    static std::uint64_t generation = 0;
    return generation;
}

}  // namespace

// A key that failed is not asked for again until forgetClientFacePreviews() clears the set; until
// then its rows show the initial.
bool isFailedClientFacePreview(const std::string& key) { return failedClientFacePreviews().count(key) != 0; }

// Raising the generation must go with clearing the maps. Otherwise a load still running would put
// its old result into the emptied maps, or erase the loading mark of a newer load with the same
// key.
void forgetClientFacePreviews() {
    ++clientFacePreviewGeneration();
    failedClientFacePreviews().clear();
    loadedClientFacePreviews().clear();
    loadingClientFacePreviews().clear();
}

bool clientFacePreviewsLoading() { return !loadingClientFacePreviews().empty(); }

// Called by the row source while a row is being built. It returns at once with what is known: the
// face if it is loaded, else the initial, which showRowAvatar() replaces later. A client without a
// photo source, or with a failed one, gets the initial and starts no load.
QIcon ClientsListScreen::rowAvatar(const ClientRecord& client, bool selected, int index) {
    const std::optional<DeferredFileImage> source =
        clientRowAvatarSource(client, cards_.clientPhotoRows(client), clientPhotoContextOf(cards_));
    if (!source || isFailedClientFacePreview(source->key)) return clientInitialAvatar(client, selected);
    // The row is noted before any load starts, so that the end of the load can find it. One key
    // can hold several indexes, as rows may share a source key.
    avatarRows_[source->key].push_back(index);
    // The loaded map is asked first, since inserting a loaded key into the loading set would leave
    // it there with no load to remove it. The insert both tests and marks: it succeeds for the
    // first row with the key, and that row starts the load.
    const std::map<std::string, QImage>& loaded = loadedClientFacePreviews();
    // A load that ends at once (a preview already on disk) is seen below.
    if (loaded.count(source->key) == 0 && loadingClientFacePreviews().insert(source->key).second)
        static_cast<void>(loadRowAvatar(QPointer<ClientsListScreen>(this), *source));
    // If the load ended without waiting, showRowAvatar() has already run but skipped this row,
    // whose slot is still empty. The second look at the map picks up the face for it.
    if (const auto found = loaded.find(source->key); found != loaded.end())
        return clientFaceAvatar(found->second, selected);
    return clientInitialAvatar(client, selected);
}

// Runs detached: the caller drops the task and the coroutine goes on by itself. The screen may be
// deleted while it waits, so all that is needed later is copied before the co_await and self is
// tested before its next use.
QCoro::Task<void> ClientsListScreen::loadRowAvatar(QPointer<ClientsListScreen> self, DeferredFileImage source) {
    // Copied first, because source is moved from a few lines below.
    const std::string key = source.key;
    const std::uint64_t generation = clientFacePreviewGeneration();
    const std::shared_ptr<DeferredImageCache> cache = self->avatarCache_;
    ClientPhotoContext context = clientPhotoContextOf(self->cards_);
    ClientImageSource wrapped{std::move(source)};
    const QImage image = co_await loadClientImage(std::move(wrapped), cache, std::move(context));
    // After a forget the loading mark may belong to a newer load of the same key, so this one
    // leaves without touching any map or row.
    if (generation != clientFacePreviewGeneration()) co_return;
    // Kept also when the list has gone meanwhile: the next one shows it.
    loadingClientFacePreviews().erase(key);
    // The full picture is dropped from the cache, as a small copy for the avatar is all that is
    // kept from here on.
    cache->evict(key);
    if (image.isNull()) {
        failedClientFacePreviews().insert(key);
    } else {
        std::map<std::string, QImage>& loaded = loadedClientFacePreviews();
        if (loaded.size() >= kLoadedAvatarsKept) loaded.clear();
        loaded[key] = image.scaled(kAvatarSide, kAvatarSide, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    }
    if (self.isNull()) co_return;
    self->showRowAvatar(key);
}

// Puts the result of a finished load into the rows that are already built, without building the
// list again. When the placeholder is shown built_ is empty and there is nothing to update.
void ClientsListScreen::showRowAvatar(const std::string& key) {
    const auto rows = avatarRows_.find(key);
    if (rows == avatarRows_.end() || !built_) return;
    const std::map<std::string, QImage>& loaded = loadedClientFacePreviews();
    const auto image = loaded.find(key);
    for (const int index : rows->second) {
        if (index < 0 || index >= static_cast<int>(built_->size()) || index >= static_cast<int>(rows_->size()))
            continue;
        const std::unique_ptr<DataListRow>& slot = (*built_)[static_cast<std::size_t>(index)];
        // An empty slot is a row not drawn so far; the row source will ask rowAvatar() when it
        // builds it.
        if (!slot) continue;
        const ClientRecord& client = (*rows_)[static_cast<std::size_t>(index)];
        // After a failed load the key is not in the map, and the row gets its initial.
        slot->leading = image == loaded.end() ? clientInitialAvatar(client, slot->selected)
                                              : clientFaceAvatar(image->second, slot->selected);
    }
    // The icons were changed behind the model's back, so the view has to be told to repaint; once
    // is enough for all the rows.
    table_->viewport()->update();
}

void ClientsListScreen::buildHeader() {
    WindowsTableHeaderOptions options;
    // The numbers are the column widths' shares, 5, 2, 1, 2 and 2, and must match the flex of the
    // cells made in refresh(), or the titles no longer stand above their values. The last texts
    // are the keys that sortClientRows() understands.
    options.columns = {{QStringLiteral("ФИО"), 5, QStringLiteral("name")},
                       {QStringLiteral("Телефон"), 2, QStringLiteral("phone")},
                       {QStringLiteral("Карта"), 1, QStringLiteral("card")},
                       {QStringLiteral("Чёрный список"), 2, QStringLiteral("blacklist")},
                       {QStringLiteral("Создан"), 2, QStringLiteral("created")}};
    options.height = 40;
    options.tableKey = "clients";
    const ClientsSort& sort = cards_.section().sort;
    if (!sort.key.empty()) options.sortKey = toQString(sort.key);
    options.ascending = sort.ascending;
    options.onSort = [this](const QString& key) { sortBy(key); };
    auto* header = new WindowsTableHeader(std::move(options), this);
    header->setObjectName(QStringLiteral("clients-header"));
    if (header_ == nullptr) {
        column_->addWidget(header);
    } else {
        // replaceWidget() hands back the old layout item, which the caller owns, but leaves the
        // old header alive. The header is deleted later and not here because this can run inside
        // its own onSort callback.
        delete column_->replaceWidget(header_, header);
        header_->deleteLater();
    }
    header_ = header;
}

// sort refers to the section's own state, so the assignment is what the saving, the header and the
// refresh then read. The header is made anew because it takes its sort key and direction when
// constructed.
void ClientsListScreen::sortBy(const QString& key) {
    ClientsSort& sort = cards_.section().sort;
    sort = clientsSortAfterClick(sort, key.toStdString());
    cards_.saveClientsListPreferences();
    buildHeader();
    refresh();
}

void ClientsListScreen::newClient() { runRowAction(cards_, QStringLiteral("new"), std::nullopt); }

void ClientsListScreen::openClient(const ClientRecord& client) { runRowAction(cards_, QStringLiteral("open"), client); }

// Shared by the screen and the row menus. It takes the cards as an argument and uses no screen, so
// a menu choice still works after the list that opened it has gone. "new" and "refresh" need no
// client; without one the others do nothing.
void ClientsListScreen::runRowAction(ShellClientCards& cards, const QString& id,
                                     const std::optional<ClientRecord>& client) {
    if (id == QStringLiteral("new")) static_cast<void>(startNewClientWithSource(cards));
    if (id == QStringLiteral("refresh")) static_cast<void>(reloadLocalWorkspaceData(&cards.runtime().state));
    if (!client) return;
    if (id == QStringLiteral("open")) static_cast<void>(cards.openClientEditor(*client));
    if (id == QStringLiteral("delete")) static_cast<void>(deleteEmptyClientCard(cards, *client));
    if (id == QStringLiteral("blacklist")) static_cast<void>(toggleClientBlacklist(cards, *client));
    if (id == QStringLiteral("photo")) {
        // The photo action takes no client of its own, so the row's client is selected first: the
        // menu can be opened on a row other than the selected one.
        cards.selectClientAndLoadPhotos(*client);
        static_cast<void>(addClientPhotoFromFile(cards));
    }
}

// Brings every widget in line with the section state, and can be called again at any time. The
// toolbar comes first, then the rows, the buttons that depend on the selection, the hint, and last
// either the placeholder or the table.
void ClientsListScreen::refresh() {
    ClientsSectionState& state = cards_.section();
    const bool busy = cards_.busy();
    // The text is set only when it differs, because setText() moves the cursor to the end and
    // would disturb typing in the middle of a word.
    if (search_->text().toStdString() != state.searchText) {
        const QSignalBlocker blocker(search_);
        search_->setText(toQString(state.searchText));
    }
    {
        const QSignalBlocker blocker(show_);
        show_->setCurrentIndex(state.passportFilterOn ? 1 : 0);
        show_->setObjectName(state.passportFilterOn ? QStringLiteral("clients-show:true")
                                                    : QStringLiteral("clients-show:false"));
    }
    // The sorted rows are the table's own, shared with its row source.
    std::vector<ClientRecord> rows =
        state.passportFilterOn ? filterClientsMissingPassport(state.shown, state.passportIds) : state.shown;
    // A copy is sorted, so state.shown keeps its order and an empty sort key shows the rows in
    // that order.
    sortClientRows(rows, state.sort.key, state.sort.ascending);
    rows_ = std::make_shared<const std::vector<ClientRecord>>(std::move(rows));

    std::optional<ClientRecord> selected;
    // The selection is looked up among the rows on show. If a filter hides the selected client,
    // the buttons acting on it are disabled although the section still remembers it; the record
    // found in the list also supplies the current blacklist flag.
    if (state.selected) {
        for (const ClientRecord& client : *rows_)
            if (isSameClient(client, *state.selected)) {
                selected = client;
                break;
            }
    }
    for (QWidget* item : std::initializer_list<QWidget*>{search_, find_, show_, reset_, create_, history_})
        item->setEnabled(!busy);
    open_->setEnabled(!busy && selected.has_value());
    const bool listed = selected && selected->is_blacklisted;
    blacklist_->setVisible(cards_.canBlacklist());
    // The button names what a click will do; adding to the list has the danger look, removing has
    // the plain one.
    blacklist_->setText(listed ? QStringLiteral("Убрать из чёрного списка") : QStringLiteral("Внести в чёрный список"));
    setAppButtonLook(blacklist_, listed ? AppButtonLook::outlined : AppButtonLook::danger);
    blacklist_->setEnabled(!busy && selected.has_value());
    delete_->setVisible(cards_.canDeleteClients());
    setAppButtonLook(delete_, AppButtonLook::danger);
    delete_->setEnabled(!busy && selected.has_value());
    photo_->setEnabled(!busy && selected && selected->id >= 1);

    // While the ids are still unknown the hint stays hidden and the placeholder explains the wait.
    const bool hint = state.passportFilterOn && state.passportIds.has_value();
    hint_->setVisible(hint);
    // Counts rows_, because the local vector was moved from above.
    if (hint) hint_->setText(toQString(clientsPassportMissingHint(rows_->size())));

    if (rows_->empty()) {
        const ClientsPlaceholder texts =
            clientsListPlaceholder(state.passportFilterOn, state.passportIds.has_value(), state.searchText);
        // Made anew each time, as the texts depend on the filter and the search.
        if (placeholder_ != nullptr) placeholder_->deleteLater();
        placeholder_ = new EmptyStatePlaceholder(tintedIcon(appPersonIcon(), currentAppColors().textMuted, 34),
                                                 toQString(texts.title), toQString(texts.hint), placeholderBox_);
        placeholder_->setObjectName(QStringLiteral("clients-placeholder"));
        placeholder_->setAccessibleName(toQString(texts.title));
        placeholderBox_->layout()->addWidget(placeholder_);
        stack_->setCurrentWidget(placeholderBox_);
        // Without built rows and noted indexes, a preview that arrives now is still kept for later
        // but has no row to change.
        built_.reset();
        avatarRows_.clear();
        table_->listModel()->setRows({});
        return;
    }
    stack_->setCurrentWidget(table_);
    const std::shared_ptr<const std::vector<ClientRecord>> shared = rows_;
    // One empty slot for each record, filled at the first request for that row. The vector is
    // never resized and each row has its own allocation, so the pointers handed out stay valid
    // while it lives.
    const auto built = std::make_shared<std::vector<std::unique_ptr<DataListRow>>>(shared->size());
    built_ = built;
    // The old indexes belong to the previous order; rows note themselves again as they are built.
    avatarRows_.clear();
    const std::int64_t selectedId = state.selected ? state.selected->id : -1;
    const bool deleteRight = cards_.canDeleteClients();
    const bool blacklistRight = cards_.canBlacklist();
    QPointer<ClientsListScreen> self(this);
    // The rows' actions go to the section's shell side, which outlives this
    // screen: a rebuild while a row's menu is open keeps the choice.
    ShellClientCards* cards = &cards_;
    // The source holds shared ownership of its records and slots, so it can still answer after a
    // later refresh has given the screen new ones. Selection and rights are captured as they are
    // now; a change of either shows in the rows after the next refresh.
    table_->listModel()->setRowSource(
        static_cast<int>(shared->size()),
        [shared, built, selectedId, deleteRight, blacklistRight, self, cards](int index) -> const DataListRow* {
            std::unique_ptr<DataListRow>& slot = (*built)[static_cast<std::size_t>(index)];
            if (slot) return slot.get();
            const ClientRecord& client = (*shared)[static_cast<std::size_t>(index)];
            auto row = std::make_unique<DataListRow>();
            row->key = rowKey(client);
            row->tableKey = QStringLiteral("clients");
            row->selected = client.id == selectedId;
            // If the screen has gone, the row is drawn with the initial and no load is started.
            row->leading = self.isNull() ? clientInitialAvatar(client, row->selected)
                                         : self->rowAvatar(client, row->selected, index);
            const std::string name = trimText(clientDisplayName(client));
            row->cells.push_back(
                DataListCell{cellTitleSubtitle(toQString(name.empty() ? std::string("Без имени") : name),
                                               toQString(clientRowSubtitle(client))),
                             5});
            DataListCell phone;
            phone.content.text = toQString(clientRowPhone(client));
            phone.flex = 2;
            row->cells.push_back(phone);
            DataListCell card;
            card.content.chip =
                RowValueChip{client.has_card ? QStringLiteral("Да") : QStringLiteral("Нет"), client.has_card, false};
            card.flex = 1;
            row->cells.push_back(card);
            DataListCell listed;
            listed.content.chip =
                RowValueChip{client.is_blacklisted ? QStringLiteral("В списке") : QStringLiteral("Нет"),
                             !client.is_blacklisted, client.is_blacklisted};
            listed.flex = 2;
            row->cells.push_back(listed);
            DataListCell created;
            // The view points into a temporary string that lives until the end of this statement,
            // so the formatted text must be converted within it.
            created.content.text = toQString(
                formatShortLocalDateTime(std::string_view(trimText(client.created_at.value_or(std::string())))));
            created.flex = 2;
            row->cells.push_back(created);
            // The callbacks capture the client by value: an action can refresh the list and let go
            // of the records while it is still running.
            row->onTap = [cards, client] { cards->selectClientAndLoadPhotos(client); };
            row->onDoubleTap = [cards, client] { runRowAction(*cards, QStringLiteral("open"), client); };
            row->contextActions = {
                RowContextAction{QStringLiteral("new"), QStringLiteral("Новый клиент")},
                RowContextAction{QStringLiteral("open"), QStringLiteral("Открыть клиента")},
            };
            if (deleteRight) {
                RowContextAction remove{QStringLiteral("delete"), QStringLiteral("Удалить клиента")};
                remove.destructive = true;
                row->contextActions.push_back(remove);
            }
            if (blacklistRight) {
                RowContextAction listedAction{QStringLiteral("blacklist"),
                                              client.is_blacklisted ? QStringLiteral("Убрать из чёрного списка")
                                                                    : QStringLiteral("Внести в чёрный список")};
                // Marked as destructive just for adding to the blacklist, in line with the toolbar
                // button.
                listedAction.destructive = !client.is_blacklisted;
                row->contextActions.push_back(listedAction);
            }
            RowContextAction photoAction{QStringLiteral("photo"), QStringLiteral("Фото клиента")};
            // The same condition as for the toolbar's photo button: the client needs a local id of
            // at least 1.
            photoAction.enabled = client.id >= 1;
            row->contextActions.push_back(photoAction);
            row->contextActions.push_back(RowContextAction{QStringLiteral("refresh"), QStringLiteral("Обновить")});
            row->onContextAction = [cards, client](const QString& id) { runRowAction(*cards, id, client); };
            // Stored last, so the slot stays empty during the build and showRowAvatar() never
            // meets a half-made row.
            slot = std::move(row);
            return slot.get();
        });
}

}  // namespace nurv
