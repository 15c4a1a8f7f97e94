/*
 * Shows one reference catalogue as an editable list, lets the person change a working copy of it
 * and publishes the result as a new revision. State lives in state_: the loaded document, the copy
 * being edited, and the busy, online, error, notice and journal fields. Handlers change it inside
 * update(), which then either rebuilds the body or only refreshes the widgets in place. Server
 * calls and dialogs are coroutines started from clicks; each takes a QPointer to the editor and
 * checks it after waiting, because the widget may be gone by then. The journal view replaces the
 * rows in the same body and can bring back an earlier revision.
 */
#include "navigation/catalog/catalog_editor_list.h"

#include "ui/controls/drawn_icon_label.h"

#include "ui/controls/app_icons.h"

#include "core/base/clock.h"
#include "core/base/text.h"
#include "core/errors/state_refusal_text.h"
#include "ui/controls/app_buttons.h"
#include "ui/dialogs/branded_dialog.h"
#include "ui/dialogs/dialog_run.h"
#include "ui/forms/field_refusal_line.h"
#include "ui/theme/app_colors.h"

#include <qcorosignal.h>
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QDateTime>
#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <utility>

namespace nurv {

namespace catalog_editor_parts {

// The subcategory prompt takes this many characters. The title fields in the rows and the
// new-record field take twice as many, 160, so a longer text can be typed there and is judged by
// the title checks.
constexpr int kEditorTitleLength = 80;
constexpr int kEditorReasonLength = 240;
// Measured on the trimmed reason: two letters with spaces around them count as 2 and are refused.
constexpr int kEditorMinReason = 3;
// Widest the details button may grow, in pixels. Its caption is cut to 24 less, 276, so that the
// ellipsis fits inside the button.
constexpr int kDetailsWidth = 300;
// The move dialog's answer for the top level: no record id can equal it.
const std::string kTopLevelMarker = std::string(1, '\0') + "top";

// The log context of the editor's failures: the catalogue's id prefix.
std::string editorLogContext(const CatalogEditorOptions& options, const char* step) {
    // With the prefix "menu" and the step "save" this gives "catalog_editor:menu save failed:".
    return "catalog_editor:" + options.idPrefix + " " + step + " failed:";
}

// Turns a caught failure into the text for the problem line. The pointer must hold an exception,
// since rethrowing a null one is undefined; callers test it first. The step goes into the log
// context, the lead into the shown text.
std::string personFailureText(const std::exception_ptr& failure, const char* lead, const CatalogEditorOptions& options,
                              const char* step) {
    try {
        // Rethrown so that the handlers below can sort it by type. They are tried in order, so the
        // catalogue's own rejection has to stand before the general std::exception.
        std::rethrow_exception(failure);
    } catch (const CatalogEditRejection& rejection) {
        // A rejection already carries a text for the person, so it is shown as it is, without the
        // lead.
        return rejection.message();
    } catch (const std::exception& error) {
        return std::string(lead) + personRefusalShown(error, editorLogContext(options, step), options.log);
    } catch (...) {
        return lead;
    }
}

// Reads a field for display and does not throw on an odd shape: a missing key, a null or a value
// that is no object gives an empty text, and a field of another type gives its JSON form, so the
// number 5 reads "5".
std::string jsonText(const Json& value, const char* key) {
    if (!value.is_object() || !value.contains(key)) return {};
    const Json& field = value.at(key);
    return field.is_string() ? field.get<std::string>() : (field.is_null() ? std::string() : field.dump());
}

QLabel* wrappedLabel(const QString& text, QWidget* parent = nullptr) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// A one-field prompt: the trimmed text on the confirm button, none on
// cancel or when the dialog went away.
QCoro::Task<std::optional<QString>> askText(QPointer<QWidget> parent, QString title, QString objectName,
                                            QString fieldLabel, QString fieldKey, int maxLength, QString confirmText,
                                            QString confirmKey) {
    // The arguments are taken by value because the coroutine outlives the call that started it.
    // The parent is held weakly, and one that is already gone counts as a cancel.
    if (parent.isNull()) co_return std::nullopt;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QLabel(fieldLabel, content));
    auto* field = new QLineEdit(content);
    field->setObjectName(fieldKey);
    field->setPlaceholderText(fieldLabel);
    field->setMaxLength(maxLength);
    column->addWidget(field);
    QPushButton* cancel =
        makeAppButton(QStringLiteral("Отмена"), fieldKey + QStringLiteral("-cancel"), AppButtonLook::outlined);
    QPushButton* confirm = makeAppButton(confirmText, confirmKey, AppButtonLook::filled);
    // Held weakly: the dialog hangs on the parent and may be destroyed with it while the coroutine
    // waits.
    QPointer<QDialog> dialog(makeBrandedDialog(parent.data(), title, objectName, content, {cancel, confirm}));
    QObject::connect(cancel, &QPushButton::clicked, dialog.data(), &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog.data(), &QDialog::accept);
    QPointer<QLineEdit> typed(field);
    // Put off to the next turn of the event loop, when the dialog is already being run. With the
    // field as the timer's context, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, field, [typed] {
        if (!typed.isNull()) typed->setFocus();
    });
    const int result = co_await runDialogUntilFinished(dialog);
    // The text lives only in the field, so a vanished field leaves nothing to read even after a
    // confirm, and the answer is none.
    if (result != QDialog::Accepted || typed.isNull()) co_return std::nullopt;
    co_return typed->text().trimmed();
}

// One button of askChoice: the title is its caption, the key its object name, and the value is
// what the caller gets back.
struct CatalogChoice {
    std::string value;
    QString title;
    QString key;
};

// A list of choices: the chosen value, none when dismissed.
QCoro::Task<std::optional<std::string>> askChoice(QPointer<QWidget> parent, QString title, QString objectName,
                                                  QString note, std::vector<CatalogChoice> choices) {
    if (parent.isNull()) co_return std::nullopt;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    if (!note.isEmpty()) column->addWidget(wrappedLabel(note, content));
    // Shared with the click handlers, which belong to the dialog's buttons and may live longer
    // than this coroutine's frame.
    auto chosen = std::make_shared<std::optional<std::string>>();
    std::vector<std::pair<QPushButton*, std::string>> options;
    for (const CatalogChoice& choice : choices) {
        QPushButton* option = makeAppButton(choice.title, choice.key, AppButtonLook::tonal, content);
        // Appended to the sheet the button already has, so that its look stays and only the
        // alignment changes.
        option->setStyleSheet(option->styleSheet() + QStringLiteral("QPushButton { text-align: left; }"));
        option->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        column->addWidget(option);
        options.emplace_back(option, choice.value);
    }
    QPushButton* cancel =
        makeAppButton(QStringLiteral("Отмена"), objectName + QStringLiteral("-cancel"), AppButtonLook::outlined);
    QPointer<QDialog> dialog(makeBrandedDialog(parent.data(), title, objectName, content, {cancel}));
    for (const auto& [option, value] : options) {
        const std::string picked = value;
        // The value is stored before the dialog is accepted: accepting ends the wait below, and
        // the answer must be in place by then.
        QObject::connect(option, &QPushButton::clicked, dialog.data(), [dialog, chosen, picked] {
            *chosen = picked;
            if (!dialog.isNull()) dialog->accept();
        });
    }
    QObject::connect(cancel, &QPushButton::clicked, dialog.data(), &QDialog::reject);
    const int result = co_await runDialogUntilFinished(dialog);
    // Cancel and closing the window both end here, so none means dismissed. A caller that offers
    // "no value" as a choice needs a marker of its own for it, as the move dialog has.
    if (result != QDialog::Accepted) co_return std::nullopt;
    co_return *chosen;
}

QToolButton* iconButton(const QString& glyph, const QString& tip, const std::string& key, QWidget* parent) {
    return makeAppIconButton(glyph, tip, toQString(key), AppButtonLook::text, parent);
}

}  // namespace catalog_editor_parts

using namespace catalog_editor_parts;

// One journal line for one change. A rename from "Чай" to "Кофе" reads «Чай» → «Кофе». Missing
// fields come out as empty quotes, and a kind not listed here falls to the general word at the
// end, so a newer kind of change still gets a line.
std::string describeCatalogChange(const Json& change) {
    const std::string kind = jsonText(change, "change");
    const std::string title = jsonText(change, "title");
    if (kind == "added") return "добавлено «" + title + "»";
    if (kind == "renamed") return "«" + jsonText(change, "from") + "» → «" + title + "»";
    if (kind == "hidden") return "скрыто «" + title + "»";
    if (kind == "shown") return "снова показано «" + title + "»";
    if (kind == "moved") return "перенесено «" + title + "»";
    if (kind == "merged") return "объединено «" + title + "» → «" + jsonText(change, "into") + "»";
    if (kind == "imported") return "перенесено из НУРВ 2.x как было";
    if (kind == "properties") return "изменены свойства «" + title + "»";
    if (kind == "reordered") return "изменён порядок";
    return "изменение";
}

// Shows an ISO time in the computer's own zone: 09:30 UTC reads 12:30 where local time is UTC+3. A
// value that does not parse is shown as delivered instead of being dropped.
std::string formatRevisionTime(const Json& value) {
    const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
    const QDateTime parsed = QDateTime::fromString(toQString(text), Qt::ISODateWithMs);
    if (!parsed.isValid()) return text;
    return parsed.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")).toStdString();
}

// Builds the frame that stays for the editor's whole life: headings, message lines, the new-record
// row and the buttons. Only the body between them is replaced later. Most texts, visibility and
// enabled states are left to refresh(), so a new control needs its rule there as well.
CatalogEditorList::CatalogEditorList(CatalogEditorOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("nurv-catalog-editor"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    header_ = new QLabel(this);
    header_->setObjectName(QStringLiteral("nurv-catalog-header"));
    QFont bold = header_->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 3);
    header_->setFont(bold);
    column->addWidget(header_);
    description_ = wrappedLabel(QString(), this);
    description_->setObjectName(QStringLiteral("nurv-catalog-description"));
    column->addWidget(description_);
    problem_ = wrappedLabel(QString(), this);
    problem_->setObjectName(QStringLiteral("nurv-catalog-problem"));
    column->addWidget(problem_);
    notice_ = wrappedLabel(QString(), this);
    notice_->setObjectName(QStringLiteral("nurv-catalog-notice"));
    // The notice of a save keeps its line, so that the rows below stay
    // under the pointer as it comes and goes.
    keepFieldRefusalRoom(notice_);
    column->addWidget(notice_);
    // An empty place for the body, which rebuild() fills. Its stretch of 1 gives it the height
    // left over by the other lines.
    bodyHolder_ = new QVBoxLayout();
    bodyHolder_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(bodyHolder_, 1);
    newRow_ = new QWidget(this);
    auto* addLine = new QHBoxLayout(newRow_);
    addLine->setContentsMargins(0, 0, 0, 0);
    newTitle_ = new QLineEdit(newRow_);
    newTitle_->setObjectName(QStringLiteral("nurv-catalog-new-title"));
    newTitle_->setPlaceholderText(toQString(options_.newRecordHint));
    newTitle_->setMaxLength(kEditorTitleLength * 2);
    connect(newTitle_, &QLineEdit::returnPressed, this, [this] { addRecordFromField(); });
    add_ = makeAppButton(QStringLiteral("Добавить"), QStringLiteral("nurv-catalog-add"), AppButtonLook::tonal, newRow_);
    connect(add_, &QPushButton::clicked, this, [this] { addRecordFromField(); });
    addLine->addWidget(newTitle_, 1);
    addLine->addWidget(add_);
    column->addWidget(newRow_);
    auto* buttons = new QHBoxLayout();
    journal_ = makeAppButton(QStringLiteral("Журнал изменений"), QStringLiteral("nurv-catalog-open-journal"),
                             AppButtonLook::outlined, this);
    // The returned task is dropped on purpose: a QCoro coroutine starts at once and runs on
    // without its Task object. Failures therefore have to be caught inside the coroutine, since
    // nobody awaits it here.
    connect(journal_, &QPushButton::clicked, this, [this] { static_cast<void>(loadCatalogJournal()); });
    back_ =
        makeAppButton(QStringLiteral("К списку"), QStringLiteral("nurv-catalog-back"), AppButtonLook::outlined, this);
    connect(back_, &QPushButton::clicked, this, [this] { leaveJournal(); });
    close_ =
        makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("nurv-catalog-close"), AppButtonLook::outlined, this);
    connect(close_, &QPushButton::clicked, this, [this] {
        if (options_.close) options_.close();
    });
    save_ =
        makeAppButton(QStringLiteral("Сохранить"), QStringLiteral("nurv-catalog-save"), AppButtonLook::filled, this);
    connect(save_, &QPushButton::clicked, this, [this] { static_cast<void>(saveCatalogDraft()); });
    // Fixed in height, so that spare vertical room goes to the body and not to the buttons.
    for (QPushButton* button : {add_, journal_, back_, close_, save_})
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    buttons->addWidget(journal_);
    buttons->addWidget(back_);
    buttons->addStretch(1);
    buttons->addWidget(close_);
    buttons->addWidget(save_);
    column->addLayout(buttons);
    offline_ = wrappedLabel(QStringLiteral("Нет связи с сервером: изменить справочник можно только онлайн, чтобы все "
                                           "компьютеры увидели одно и то же."),
                            this);
    offline_->setObjectName(QStringLiteral("nurv-catalog-offline"));
    column->addWidget(offline_);
    // Comes after all the widgets exist, because refresh() at its end touches every one of them
    // without a null check. load() follows for the same reason: its first update() runs before it
    // waits for anything, still inside this constructor.
    rebuild();
    static_cast<void>(load());
}

CatalogEditorList::~CatalogEditorList() = default;

// Time for new records, taken from the clock in the options when one is given and from the system
// clock otherwise.
std::int64_t CatalogEditorList::nowMicros() const {
    return (options_.clock != nullptr ? *options_.clock : Clock::system()).now().microsSinceEpoch();
}

// The way state changes reach the screen. By default the body is rebuilt; a caller that must keep
// the rows as they are, with their cursor and scroll position, sets structural_ to false just
// before the call.
void CatalogEditorList::update(const std::function<void()>& change) {
    if (change) change();
    if (structural_) {
        rebuild();
    } else {
        refresh();
    }
    // The light path holds for one call only. Forgetting to ask for it costs a rebuild, while a
    // flag left at false would leave added, moved or removed rows out of view.
    structural_ = true;
}

// A title typed into the new-record field but not yet added counts as unsaved work too; spaces
// alone do not.
bool CatalogEditorList::hasUnsavedWork() const {
    return catalogHasChanges(state_.loaded, state_.copy) ||
           (newTitle_ != nullptr && !trimText(newTitle_->text().toStdString()).empty());
}

// Goes back to the last loaded document without asking the server. If nothing has been loaded,
// only the new-record field is cleared.
void CatalogEditorList::discardUnsavedWork() {
    update([this] {
        if (state_.loaded) applyDocument(*state_.loaded);
        if (newTitle_ != nullptr) newTitle_->clear();
    });
}

// Makes the document both the base for comparison and the source of a fresh working copy, so edits
// made until now are gone. It has to run inside a rebuilding update(), as its callers do, because
// the rows lose their title fields here.
void CatalogEditorList::applyDocument(const CatalogDocument& document) {
    state_.loaded = document;
    state_.copy = catalogWorkingCopyOf(document);
    // Fields are kept by record id and keep their own text. Left in place, they would be reused by
    // titleField() and show the old titles over the new document.
    for (auto& [id, field] : titleFields_)
        if (!field.isNull()) field->deleteLater();
    titleFields_.clear();
}

// Fetches the current catalogue once, at construction. There are three outcomes: a failure with
// its text, no delivery at all, which also covers an operation that is not set, and a document.
QCoro::Task<void> CatalogEditorList::load() {
    QPointer<CatalogEditorList> self(this);
    update([this] {
        state_.busy = true;
        state_.error.reset();
    });
    // The exception is carried out of the catch block and handled after it, because the result
    // must not touch the editor before the check that it still exists.
    std::optional<CatalogDelivery> delivery;
    std::exception_ptr failure;
    try {
        if (options_.operations.loadCurrentCatalog) delivery = co_await options_.operations.loadCurrentCatalog();
    } catch (...) {
        failure = std::current_exception();
    }
    if (self.isNull()) co_return;
    update([&] {
        state_.busy = false;
        if (failure) {
            state_.error = personFailureText(failure, "Список не загрузился: ", options_, "load");
        } else if (!delivery) {
            state_.error =
                "Список недоступен: сервер ещё не поддерживает списки НУРВ 3.0, а на этом компьютере "
                "копии нет.";
        } else {
            applyDocument(delivery->document);
            // A delivery that is not fresh is this computer's stored copy. It can be looked at and
            // edited, but refresh() keeps saving and the journal closed.
            state_.online = delivery->fresh;
        }
    });
}

// Called by both the Enter key and the button, so it checks the state itself and does not rely on
// the button being disabled.
void CatalogEditorList::addRecordFromField() {
    if (state_.busy || !state_.copy) return;
    const std::string text = newTitle_->text().toStdString();
    if (std::optional<std::string> message =
            validateCatalogTitle(*state_.copy, text, options_.hierarchical, std::nullopt, std::nullopt)) {
        // A refused title leaves the typed text in its field for correction, and the rows need no
        // rebuild for a message.
        structural_ = false;
        update([&] { state_.error = *message; });
        return;
    }
    // Declared outside the update, since the id is made inside it and the details dialog opens
    // only after the new row exists.
    std::string id;
    update([&] {
        id = addCatalogRecord(*state_.copy, text, options_.idPrefix, std::nullopt, nowMicros()).id;
        newTitle_->clear();
        state_.error.reset();
    });
    if (options_.detailsEditor) static_cast<void>(openCatalogEntryDetails(id));
}

// Asks for a name and adds a record under the given parent. The same name check as for a rename
// runs with the parent passed along, and the details open straight afterwards when the catalogue
// has an editor for them.
QCoro::Task<void> CatalogEditorList::addCatalogSubcategory(std::string parentId) {
    if (state_.busy || !state_.copy) co_return;
    QPointer<CatalogEditorList> self(this);
    const QString title = QStringLiteral("Подкатегория в «") + toQString(catalogRecordTitle(*state_.copy, parentId)) +
                          QStringLiteral("»");
    const std::optional<QString> name =
        co_await askText(QPointer<QWidget>(this), title, QStringLiteral("nurv-catalog-child-dialog"),
                         QStringLiteral("Название"), QStringLiteral("nurv-catalog-child-name"), kEditorTitleLength,
                         QStringLiteral("Добавить"), QStringLiteral("nurv-catalog-child-confirm"));
    // The copy is tested again after the wait: the dialog ran the event loop, so what was checked
    // before it may have changed.
    if (self.isNull() || !name || !state_.copy) co_return;
    const std::string text = name->toStdString();
    if (std::optional<std::string> message =
            checkCatalogEntryName(*state_.copy, text, options_.hierarchical, std::nullopt, parentId)) {
        structural_ = false;
        update([&] { state_.error = *message; });
        co_return;
    }
    std::string id;
    update([&] {
        id = addCatalogRecord(*state_.copy, text, options_.idPrefix, parentId, nowMicros()).id;
        state_.error.reset();
    });
    co_await openCatalogEntryDetails(id);
}

// Joins one record into another inside the working copy. The server learns of it with the next
// save, so until then discardUnsavedWork() still takes it back.
QCoro::Task<void> CatalogEditorList::mergeCatalogEntry(std::string id) {
    if (state_.busy || !state_.copy || !canMergeCatalogRecord(*state_.copy, id)) co_return;
    QPointer<CatalogEditorList> self(this);
    std::vector<CatalogChoice> choices;
    for (const CatalogEntry& target : catalogMergeTargets(*state_.copy, id))
        choices.push_back({target.id, toQString(target.title), toQString("nurv-catalog-merge-target-" + target.id)});
    const QString title =
        QStringLiteral("Объединить «") + toQString(catalogRecordTitle(*state_.copy, id)) + QStringLiteral("» с…");
    const std::optional<std::string> target =
        co_await askChoice(QPointer<QWidget>(this), title, QStringLiteral("nurv-catalog-merge-dialog"),
                           QStringLiteral("Всё, что было в этой записи, перейдёт в выбранную. Объединение нельзя "
                                          "отменить."),
                           std::move(choices));
    if (self.isNull() || !target || !state_.copy) co_return;
    update([&] { mergeCatalogRecord(*state_.copy, id, *target); });
}

// Moves a record to another parent. The options decide which places are allowed; an empty answer
// means there is nowhere to go and no dialog opens.
QCoro::Task<void> CatalogEditorList::moveCatalogEntry(std::string id) {
    if (state_.busy || !state_.copy || !options_.moveTargets) co_return;
    QPointer<CatalogEditorList> self(this);
    // Points into the copy's records and is used only before the wait. After the dialog the vector
    // may have changed, so the move itself goes by id.
    const CatalogEntry* record = nullptr;
    for (const CatalogEntry& entry : state_.copy->records)
        if (entry.id == id) record = &entry;
    if (record == nullptr) co_return;
    const std::optional<std::vector<CatalogMoveTarget>> targets = options_.moveTargets(*state_.copy, *record);
    if (!targets || targets->empty()) co_return;
    std::vector<CatalogChoice> choices;
    for (const CatalogMoveTarget& target : *targets) {
        // A target without a value stands for the top level. askChoice() already uses none for a
        // dismissed dialog, so the top level travels as a marker and is turned back after the
        // answer.
        if (!target) {
            choices.push_back(
                {kTopLevelMarker, QStringLiteral("Верхний уровень"), QStringLiteral("nurv-catalog-move-target-top")});
        } else {
            choices.push_back({*target, toQString(catalogRecordTitle(*state_.copy, *target)),
                               toQString("nurv-catalog-move-target-" + *target)});
        }
    }
    const QString title =
        QStringLiteral("Перенести «") + toQString(catalogRecordTitle(*state_.copy, id)) + QStringLiteral("» в…");
    const std::optional<std::string> chosen = co_await askChoice(
        QPointer<QWidget>(this), title, QStringLiteral("nurv-catalog-move-dialog"), QString(), std::move(choices));
    if (self.isNull() || !chosen || !state_.copy) co_return;
    const CatalogMoveTarget target = *chosen == kTopLevelMarker ? CatalogMoveTarget() : CatalogMoveTarget(*chosen);
    update([&] { moveCatalogRecord(*state_.copy, id, target); });
}

// Runs the options' own dialog for the record's properties and writes its answer into the working
// copy. An answer of none, or one that is not a JSON object, changes nothing.
QCoro::Task<void> CatalogEditorList::openCatalogEntryDetails(std::string id) {
    if (!options_.detailsEditor || !state_.copy) co_return;
    QPointer<CatalogEditorList> self(this);
    // A copy, not a pointer: the dialog is given this record for as long as it is open, while the
    // list behind it may change.
    std::optional<CatalogEntry> record;
    for (const CatalogEntry& entry : state_.copy->records)
        if (entry.id == id) record = entry;
    if (!record) co_return;
    std::optional<Json> properties;
    try {
        properties = co_await options_.detailsEditor(QPointer<QWidget>(this), *record);
    } catch (const std::exception& error) {
        if (self.isNull()) co_return;
        structural_ = false;
        update([&] { state_.error = personRefusalShown(error, editorLogContext(options_, "details"), options_.log); });
        co_return;
    }
    if (self.isNull() || !properties || !properties->is_object() || !state_.copy) co_return;
    update([&] { setCatalogRecordProperties(*state_.copy, id, *properties); });
}

// Gives none both for a cancel and for a reason that is too short; only the second leaves a
// message in the problem line. Callers need to tell only whether to go on.
QCoro::Task<std::optional<std::string>> CatalogEditorList::askCatalogEditReason(QString question) {
    QPointer<CatalogEditorList> self(this);
    const std::optional<QString> reason = co_await askText(
        QPointer<QWidget>(this), question, QStringLiteral("nurv-catalog-reason-dialog"),
        QStringLiteral("Причина (увидят в журнале)"), QStringLiteral("nurv-catalog-reason"), kEditorReasonLength,
        QStringLiteral("Сохранить"), QStringLiteral("nurv-catalog-reason-confirm"));
    if (self.isNull() || !reason) co_return std::nullopt;
    if (reason->size() < kEditorMinReason) {
        structural_ = false;
        update([this] { state_.error = "Коротко напишите причину правки (от 3 символов)."; });
        co_return std::nullopt;
    }
    co_return reason->toStdString();
}

// Publishes the working copy as a new revision. The order is: check titles, ask for the reason,
// mark busy, send, then take over the answer or show the failure.
QCoro::Task<void> CatalogEditorList::saveCatalogDraft() {
    // Offline is refused here and not only on the button, since the copy may come from this
    // computer and not from the server.
    if (state_.busy || !state_.online || !state_.copy || !options_.operations.publishCatalogRevision) co_return;
    // Checked before the reason is asked, so that nobody writes a reason for a list that cannot be
    // sent.
    if (std::optional<std::string> message = validateAllCatalogTitles(*state_.copy, options_.hierarchical)) {
        structural_ = false;
        update([&] { state_.error = *message; });
        co_return;
    }
    QPointer<CatalogEditorList> self(this);
    const std::optional<std::string> reason = co_await askCatalogEditReason(QStringLiteral("Сохранить справочник?"));
    if (self.isNull() || !reason || !state_.copy) co_return;
    // Without a rebuild the rows stay where they are during the request; refresh() only disables
    // their controls.
    structural_ = false;
    update([this] {
        state_.busy = true;
        state_.error.reset();
        state_.notice.reset();
    });
    // Records are copied into the request, so the working copy is still there if publishing fails.
    // The base revision and the titles at load time go along to tell what the edits started from.
    EditedCatalog edited;
    edited.baseRevision = state_.copy->baseRevision;
    edited.records = state_.copy->records;
    edited.titlesAtStart = state_.copy->loadedTitles;
    std::optional<CatalogDocument> document;
    std::exception_ptr failure;
    try {
        document = co_await options_.operations.publishCatalogRevision(std::move(edited), *reason);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self.isNull()) co_return;
    if (failure) {
        // The edits and the rows stay as they were, so the person can save again after reading the
        // message.
        structural_ = false;
        update([&] {
            state_.busy = false;
            state_.error = personFailureText(failure, "Список не сохранён: ", options_, "save");
        });
        co_return;
    }
    acceptCatalogRevision(*this, *document);
}

// Switches to the journal first and fetches after that. A history from an earlier visit stays on
// screen until the new one replaces it, and it also stays if the fetch fails.
QCoro::Task<void> CatalogEditorList::loadCatalogJournal() {
    if (state_.busy || !options_.operations.loadCatalogHistory) co_return;
    QPointer<CatalogEditorList> self(this);
    update([this] {
        state_.journalView = true;
        state_.busy = true;
        state_.error.reset();
    });
    std::vector<Json> entries;
    std::exception_ptr failure;
    try {
        entries = co_await options_.operations.loadCatalogHistory();
    } catch (...) {
        failure = std::current_exception();
    }
    if (self.isNull()) co_return;
    update([&] {
        state_.busy = false;
        if (failure) {
            state_.error = personFailureText(failure, "Журнал не загрузился: ", options_, "journal");
        } else {
            state_.history = std::move(entries);
        }
    });
}

// The working copy is not touched by a visit to the journal, so unsaved edits are back in the rows
// after it.
void CatalogEditorList::leaveJournal() {
    if (state_.busy) return;
    update([this] {
        state_.journalView = false;
        state_.error.reset();
    });
}

// Asks the server to bring back an earlier revision. Zero stands for the list before its first
// edit and gets its own question; 4 asks "Вернуть вариант ревизии 4?".
QCoro::Task<void> CatalogEditorList::restoreCatalogRevision(std::int64_t targetRevision) {
    if (state_.busy || !options_.operations.rollbackCatalogRevision) co_return;
    QPointer<CatalogEditorList> self(this);
    const QString question = targetRevision != 0 ? QStringLiteral("Вернуть вариант ревизии %1?").arg(targetRevision)
                                                 : QStringLiteral("Вернуть исходный список?");
    const std::optional<std::string> reason = co_await askCatalogChangeReason(*this, question);
    if (self.isNull() || !reason) co_return;
    // The revision this editor was showing, sent along with the target; 0 when no document is
    // loaded.
    const std::int64_t expected = state_.loaded ? state_.loaded->revision : 0;
    update([this] {
        state_.busy = true;
        state_.error.reset();
        state_.notice.reset();
    });
    std::optional<CatalogDocument> document;
    std::exception_ptr failure;
    try {
        document = co_await options_.operations.rollbackCatalogRevision(expected, targetRevision, *reason);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self.isNull()) co_return;
    if (failure) {
        update([&] {
            state_.busy = false;
            state_.error = personFailureText(failure, "Не удалось вернуть вариант: ", options_, "restore");
        });
        co_return;
    }
    acceptCatalogRevision(*this, *document);
}

// Takes over a document the server has accepted. When the options have a saved handler, the
// document goes to it and the editor's own state is left alone. Otherwise the editor returns to
// the list with the new revision as its base.
void CatalogEditorList::applyCatalogSaveResult(const CatalogDocument& document) {
    if (options_.saved) {
        options_.saved(document);
        return;
    }
    update([&] {
        applyDocument(document);
        state_.online = true;
        state_.busy = false;
        state_.journalView = false;
        // The stored history does not contain the revision just made, so it is dropped and fetched
        // anew at the next visit.
        state_.history.reset();
        state_.notice = "Сохранено: ревизия " + std::to_string(document.revision) + ".";
    });
    // Comes last, when the editor itself already shows the new document.
    if (options_.workspaceApply) options_.workspaceApply(document);
}

// Applies a finished drag to the working copy. Positions are record indices, which match the rows
// only in the flat list; a tree is ordered by its arrows instead.
void CatalogEditorList::dropRecord(std::size_t oldPosition, std::size_t newPosition) {
    if (state_.busy || !state_.copy || options_.hierarchical) return;
    update([&] { reorderCatalogRecord(*state_.copy, oldPosition, newPosition); });
}

// Gives the record's one title field, made on first use and reused after each rebuild, so that its
// cursor position and undo history are not lost with the row.
QLineEdit* CatalogEditorList::titleField(const CatalogEntry& record) {
    QPointer<QLineEdit>& held = titleFields_[record.id];
    if (held.isNull()) {
        held = new QLineEdit(toQString(record.title));
        held->setObjectName(toQString("nurv-catalog-title-" + record.id));
        held->setMaxLength(kEditorTitleLength * 2);
        const std::string id = record.id;
        // textEdited comes only from typing, not from setText(), so filling the field in code does
        // not count as a rename.
        connect(held.data(), &QLineEdit::textEdited, this, [this, id](const QString& text) {
            if (!state_.copy) return;
            // A rebuild on each key would lift the field out of its row and take the focus from it
            // in the middle of a word.
            structural_ = false;
            update([&] { renameCatalogRecord(*state_.copy, id, text.toStdString()); });
        });
    }
    return held.data();
}

// Builds the widgets of one record and registers a refresher that fills in texts and enabled
// states. What is decided here, such as which buttons exist, changes only with a rebuild. The
// working copy must be set, because the move targets are read from it.
QWidget* CatalogEditorList::recordRow(const CatalogEntry& shown, int depth) {
    // Copied, because the handlers below outlive the reference; they find the record again by this
    // id.
    const std::string id = shown.id;
    const AppColors& colors = currentAppColors();
    auto* row = new QWidget;
    row->setObjectName(toQString("nurv-catalog-record-" + id));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    line->setSpacing(6);
    if (options_.hierarchical) {
        // Depth 0 starts at 8 pixels, depth 1 at 40, depth 2 at 72.
        line->addSpacing(32 * depth + 8);
    } else {
        QLabel* handle =
            drawnIconLabel(appDragIcon(), colors.textSecondary, 16, row, toQString("nurv-catalog-handle-" + id));
        handle->setCursor(Qt::OpenHandCursor);
        line->addWidget(handle);
    }
    auto* titleColumn = new QVBoxLayout();
    titleColumn->setSpacing(0);
    QLineEdit* field = titleField(shown);
    field->setParent(row);
    field->setReadOnly(!options_.renamingAllowed);
    titleColumn->addWidget(field);
    // Qt hides a widget when its parent changes, and a reused field has just changed its parent,
    // so it has to be shown again.
    field->setVisible(true);
    auto* below = new QLabel(row);
    below->setObjectName(toQString("nurv-catalog-note-" + id));
    below->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(colors.textSecondary.name()));
    titleColumn->addWidget(below);
    line->addLayout(titleColumn, 1);
    QPushButton* details = nullptr;
    // Both callbacks are needed: one writes the caption in the refresher, the other opens the
    // dialog on a click.
    if (options_.detailsText && options_.detailsEditor) {
        details = makeAppButton(QString(), toQString("nurv-catalog-details-" + id), AppButtonLook::text, row);
        details->setToolTip(QStringLiteral("Изменить"));
        setAppButtonIcon(details, appEditIcon(), AppButtonLook::text);
        details->setMaximumWidth(kDetailsWidth);
        connect(details, &QPushButton::clicked, this, [this, id] { static_cast<void>(openCatalogEntryDetails(id)); });
        line->addWidget(details);
    }
    QToolButton* child = nullptr;
    // Offered only on records without a parent, so this button makes records no deeper than the
    // second level.
    if (options_.hierarchical && options_.subrecordsAllowed && !shown.parentId) {
        child = iconButton(QStringLiteral("+"), QStringLiteral("Добавить подкатегорию"), "nurv-catalog-add-child-" + id,
                           row);
        connect(child, &QToolButton::clicked, this, [this, id] { static_cast<void>(addCatalogSubcategory(id)); });
        line->addWidget(child);
    }
    QToolButton* up = nullptr;
    QToolButton* down = nullptr;
    if (options_.hierarchical) {
        up = iconButton(QStringLiteral("↑"), QStringLiteral("Выше"), "nurv-catalog-up-" + id, row);
        down = iconButton(QStringLiteral("↓"), QStringLiteral("Ниже"), "nurv-catalog-down-" + id, row);
        connect(up, &QToolButton::clicked, this, [this, id] {
            if (!state_.busy && state_.copy) update([&] { swapCatalogRecordWithSibling(*state_.copy, id, -1); });
        });
        connect(down, &QToolButton::clicked, this, [this, id] {
            if (!state_.busy && state_.copy) update([&] { swapCatalogRecordWithSibling(*state_.copy, id, 1); });
        });
        line->addWidget(up);
        line->addWidget(down);
    }
    QToolButton* move = nullptr;
    if (options_.hierarchical && options_.moveTargets) {
        const std::optional<std::vector<CatalogMoveTarget>> targets = options_.moveTargets(*state_.copy, shown);
        if (!targets || targets->empty()) {
            // Takes roughly the place of the missing button, so that the controls after it stay in
            // line with the other rows.
            line->addSpacing(48);
        } else {
            move = iconButton(QStringLiteral("⇄"), QStringLiteral("Перенести в другую группу"),
                              "nurv-catalog-move-" + id, row);
            connect(move, &QToolButton::clicked, this, [this, id] { static_cast<void>(moveCatalogEntry(id)); });
            line->addWidget(move);
        }
    }
    if (shown.system) {
        QLabel* lock = drawnIconLabel(appAssetIcon(QStringLiteral("gear")), colors.textSecondary, 14, row,
                                      toQString("nurv-catalog-lock-" + id));
        lock->setToolTip(QStringLiteral("Системная запись нужна программе"));
        line->addWidget(lock);
    }
    QCheckBox* visible = nullptr;
    if (options_.hidingAllowed) {
        visible = new QCheckBox(row);
        visible->setObjectName(toQString("nurv-catalog-enabled-" + id));
        // The caption changes between shown, hidden and merged; a fixed width keeps the columns
        // after it from shifting.
        visible->setFixedWidth(150);
        // clicked comes only from the person. The refresher calls setChecked(), and with toggled
        // that would loop back into update().
        connect(visible, &QCheckBox::clicked, this, [this, id](bool on) {
            if (!state_.busy && state_.copy) update([&] { setCatalogRecordEnabled(*state_.copy, id, on); });
        });
        line->addWidget(visible);
    }
    QToolButton* merge = nullptr;
    if (options_.mergingAllowed) {
        merge = iconButton(QStringLiteral("⤳"), QStringLiteral("Объединить с другой записью"),
                           "nurv-catalog-merge-" + id, row);
        connect(merge, &QToolButton::clicked, this, [this, id] { static_cast<void>(mergeCatalogEntry(id)); });
        line->addWidget(merge);
    }
    QToolButton* discard = nullptr;
    if (options_.addingAllowed) {
        // The tooltip stays empty here because it depends on whether the record is new, which the
        // refresher decides.
        discard = iconButton(QStringLiteral("✕"), QString(), "nurv-catalog-discard-" + id, row);
        connect(discard, &QToolButton::clicked, this, [this, id] {
            if (!state_.busy && state_.copy) update([&] { discardNewCatalogRecord(*state_.copy, id); });
        });
        line->addWidget(discard);
    }
    // The plain pointers in the refresher are children of the row, so one check of the row covers
    // them. The title field has its own guard, since it is taken out of the row and can go
    // separately.
    QPointer<QWidget> alive(row);
    QPointer<QLineEdit> title(field);
    refreshers_.push_back([this, alive, title, id, below, details, child, up, down, move, visible, merge, discard] {
        if (alive.isNull() || !state_.copy) return;
        // Looked up again each time: edits change the copy, and a pointer kept from building the
        // row could be stale.
        const CatalogEntry* record = nullptr;
        for (const CatalogEntry& entry : state_.copy->records)
            if (entry.id == id) record = &entry;
        if (record == nullptr) return;
        const bool busy = state_.busy;
        // A merged record is closed to renaming, details and hiding. Its order and move buttons
        // below depend only on busy.
        const bool merged = record->mergedInto.has_value();
        if (!title.isNull()) title->setEnabled(!busy && !merged);
        QString note;
        if (merged) {
            note = QStringLiteral("Объединена с «") + toQString(catalogRecordTitle(*state_.copy, *record->mergedInto)) +
                   QStringLiteral("»");
        } else if (record->system) {
            note = options_.hidingAllowed ? QStringLiteral("Системная запись: можно переименовать и скрыть")
                                          : QStringLiteral("Системная запись: можно переименовать");
        }
        below->setText(note);
        below->setVisible(!note.isEmpty());
        if (details != nullptr) {
            const QString text = toQString(options_.detailsText(*record));
            details->setText(QFontMetrics(details->font()).elidedText(text, Qt::ElideRight, kDetailsWidth - 24));
            details->setEnabled(!busy && !merged);
        }
        for (QToolButton* button : {child, up, down, move})
            if (button != nullptr) button->setEnabled(!busy);
        if (visible != nullptr) {
            visible->setChecked(record->enabled);
            visible->setEnabled(!busy && !merged);
            visible->setText(
                merged ? QStringLiteral("Объединена")
                       : toQString(record->enabled ? options_.switchLabels.first : options_.switchLabels.second));
        }
        if (merge != nullptr) merge->setEnabled(!busy && canMergeCatalogRecord(*state_.copy, id));
        if (discard != nullptr) {
            // Only a record added in this working copy can be removed. One that was already
            // published can be hidden, and the tooltip says so.
            const bool fresh = isNewCatalogRecord(*state_.copy, id);
            discard->setToolTip(fresh ? QStringLiteral("Убрать новую запись")
                                      : QStringLiteral("Запись из истории можно только скрыть"));
            discard->setEnabled(!busy && fresh);
        }
    });
    return row;
}

// Makes the body for the list view: a flat catalogue gets a list with dragging, a hierarchical one
// a scrolled column of indented rows. Without a copy either stays empty.
void CatalogEditorList::buildRecords() {
    const AppColors& colors = currentAppColors();
    if (!options_.hierarchical) {
        auto* list = new QListWidget;
        list->setObjectName(QStringLiteral("nurv-catalog-records"));
        list->setDragDropMode(QAbstractItemView::InternalMove);
        list->setDefaultDropAction(Qt::MoveAction);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setFrameShape(QFrame::NoFrame);
        list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; } QListWidget::item:selected { "
                                           "background: %1; }")
                                .arg(colors.primarySoft.name()));
        if (state_.copy) {
            for (const CatalogEntry& record : state_.copy->records) {
                auto* item = new QListWidgetItem(list);
                QWidget* row = recordRow(record, 0);
                // A list item does not take its height from the widget set on it; without the hint
                // the row would be squeezed to the height of an empty item.
                item->setSizeHint(row->sizeHint());
                list->setItemWidget(item, row);
            }
        }
        QPointer<CatalogEditorList> self(this);
        connect(list->model(), &QAbstractItemModel::rowsMoved, this,
                [self](const QModelIndex&, int start, int, const QModelIndex&, int row) {
                    // Qt gives the place to insert before, counted while the dragged row is still
                    // there. Moving row 1 below row 3 reports 4, which is index 3 once the row is
                    // taken out; moving row 3 up to 1 reports 1 and needs no change.
                    const int to = row > start ? row - 1 : row;
                    // The list is rebuilt once the model has finished the move.
                    QTimer::singleShot(0, self.data(), [self, start, to] {
                        if (!self.isNull())
                            self->dropRecord(static_cast<std::size_t>(start), static_cast<std::size_t>(to));
                    });
                });
        body_ = list;
        return;
    }
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("nurv-catalog-records-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto* rows = new QWidget;
    rows->setObjectName(QStringLiteral("nurv-catalog-records"));
    rows->setStyleSheet(QStringLiteral("QWidget#nurv-catalog-records { background: transparent; }"));
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    if (state_.copy)
        for (const CatalogTreeRow& tree : catalogTreeRows(*state_.copy))
            column->addWidget(recordRow(*tree.record, tree.depth));
    // Keeps the rows at the top when there are fewer of them than fit the height.
    column->addStretch(1);
    scroll->setWidget(rows);
    body_ = scroll;
}

// Makes the body for the journal: one tile for each delivered entry, in the order delivered, then
// one for the initial list. It reads state_.history and asks the server for nothing.
void CatalogEditorList::buildJournal() {
    const AppColors& colors = currentAppColors();
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto* tiles = new QWidget;
    tiles->setObjectName(QStringLiteral("nurv-catalog-journal"));
    tiles->setStyleSheet(QStringLiteral("QWidget#nurv-catalog-journal { background: transparent; } "
                                        "QFrame[catalogTile=\"true\"] { background: %1; border-radius: 8px; }")
                             .arg(colors.surfaceSubtle.name()));
    auto* column = new QVBoxLayout(tiles);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const std::int64_t current = state_.loaded ? state_.loaded->revision : 0;
    // The widget on the right may be null. It comes without a parent and gets one when it is
    // placed in the tile's layout.
    const auto addTile = [&](const QString& first, const QString& lines, QWidget* right, const QString& key) {
        auto* tile = new QFrame;
        tile->setObjectName(key);
        // The sheet above picks tiles by this property. QLabel is itself a QFrame, so a rule for
        // every QFrame would paint the texts inside the tile as tiles too.
        tile->setProperty("catalogTile", true);
        auto* line = new QHBoxLayout(tile);
        line->setContentsMargins(12, 8, 12, 8);
        auto* texts = new QVBoxLayout();
        auto* head = wrappedLabel(first, tile);
        QFont bold = head->font();
        bold.setBold(true);
        head->setFont(bold);
        texts->addWidget(head);
        if (!lines.isEmpty()) texts->addWidget(wrappedLabel(lines, tile));
        line->addLayout(texts, 1);
        if (right != nullptr) line->addWidget(right, 0, Qt::AlignTop);
        column->addWidget(tile);
    };
    const auto restoreButton = [this](const QString& text, std::int64_t revision) {
        QPushButton* button =
            makeAppButton(text, QStringLiteral("nurv-catalog-restore-%1").arg(revision), AppButtonLook::outlined);
        connect(button, &QPushButton::clicked, this,
                [this, revision] { static_cast<void>(restoreCatalogRevision(revision)); });
        QPointer<QPushButton> held(button);
        // Restore buttons follow the busy state through the same refreshers as the record rows.
        refreshers_.push_back([this, held] {
            if (!held.isNull()) held->setEnabled(!state_.busy);
        });
        return button;
    };
    const std::vector<Json> entries = state_.history.value_or(std::vector<Json>());
    for (const Json& entry : entries) {
        const std::int64_t revision = entry.contains("revision") && entry["revision"].is_number_integer()
                                          ? entry["revision"].get<std::int64_t>()
                                          : 0;
        std::string actor = jsonText(entry, "actor");
        if (actor.empty()) actor = "неизвестно";
        const std::string when = entry.contains("published_at") ? formatRevisionTime(entry["published_at"]) : "";
        const QString first = toQString("Ревизия " + std::to_string(revision) + " · " + actor + " · " + when);
        QStringList lines{toQString("Причина: " + jsonText(entry, "reason"))};
        // An entry without a list of changes still gets its tile, with the reason alone; items
        // that are not objects are passed over.
        if (entry.contains("changes") && entry["changes"].is_array())
            for (const Json& change : entry["changes"])
                if (change.is_object()) lines.push_back(toQString(describeCatalogChange(change)));
        QWidget* right = nullptr;
        // The revision now in force carries a mark in place of a button, since going back to it
        // would change nothing.
        if (revision == current) {
            auto* now = new QLabel(QStringLiteral("сейчас"));
            now->setObjectName(QStringLiteral("nurv-catalog-current-%1").arg(revision));
            now->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(colors.success.name()));
            right = now;
        } else {
            right = restoreButton(QStringLiteral("Вернуть этот вариант"), revision);
        }
        addTile(first, lines.join(QLatin1Char('\n')), right, QStringLiteral("nurv-catalog-revision-%1").arg(revision));
    }
    // At revision 0 the initial list is what is in force, so there is nothing to return to.
    if (current > 0)
        addTile(QStringLiteral("Исходный список"), QStringLiteral("Как было до первой правки"),
                restoreButton(QStringLiteral("Вернуть"), 0), QStringLiteral("nurv-catalog-initial"));
    if (entries.empty())
        addTile(QStringLiteral("Список ещё не меняли."), QString(), nullptr, QStringLiteral("nurv-catalog-unchanged"));
    column->addStretch(1);
    scroll->setWidget(tiles);
    body_ = scroll;
}

// Replaces the body with one made from the current state and ends with a refresh. The order
// matters: refreshers go first, then the title fields are saved, then the old body is dropped and
// the new one placed.
void CatalogEditorList::rebuild() {
    // The old refreshers point at widgets of the body that is about to go; the new rows register
    // their own.
    refreshers_.clear();
    // Title fields outlive their rows: they are taken out before the old
    // body goes and placed into the new rows.
    for (auto& [id, field] : titleFields_)
        if (!field.isNull()) field->setParent(nullptr);
    if (body_ != nullptr) {
        // Out of the tree at once; deleted once the event that rebuilt ends.
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
        body_ = nullptr;
    }
    // The progress bar shows only while there is nothing else to show. A save or a journal fetch
    // with a copy at hand keeps its view and only disables it.
    if (state_.busy && !state_.copy) {
        auto* progress = new QProgressBar;
        progress->setObjectName(QStringLiteral("nurv-catalog-progress"));
        // An empty range makes Qt draw a bar that runs without a measured share.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setMaximumHeight(6);
        auto* holder = new QWidget;
        auto* column = new QVBoxLayout(holder);
        column->addWidget(progress);
        column->addStretch(1);
        body_ = holder;
    } else if (state_.journalView) {
        buildJournal();
    } else {
        buildRecords();
    }
    bodyHolder_->addWidget(body_, 1);
    body_->show();
    // Fields of records no longer in the copy go.
    for (auto it = titleFields_.begin(); it != titleFields_.end();) {
        // A field still without a parent was not claimed by any new row. In the journal view that
        // is true of all of them; they are made again from the copy on return, and nothing is lost
        // because each keystroke has already been written there.
        if (!it->second.isNull() && it->second->parent() == nullptr) {
            it->second->deleteLater();
            it = titleFields_.erase(it);
        } else {
            ++it;
        }
    }
    // The new rows have no notes, captions or enabled states yet; their refreshers put them in
    // here.
    refresh();
}

// Brings every standing widget in line with the state without creating or removing any, so it can
// run on each keystroke.
void CatalogEditorList::refresh() {
    const AppColors& colors = currentAppColors();
    const bool busy = state_.busy;
    // A control disabled while it holds the focus passes it along the tab
    // chain, and the scrolled page around the editor would scroll to
    // wherever that lands: the focus waits on the editor while it is busy
    // and goes back once the control takes it again.
    // (The window's focus: a dialog just closed may hold the keyboard.)
    if (QWidget* focused = window()->focusWidget(); busy && focused != nullptr && isAncestorOf(focused)) {
        // Kept as a weak pointer, because a rebuild during the wait may destroy the control that
        // had the focus.
        parkedFocus_ = focused;
        setFocus(Qt::OtherFocusReason);
    }
    const bool listView = !state_.journalView;
    const bool withCopy = state_.copy.has_value();
    // The heading grows with the state: a title "Меню" at revision 7 read from the local copy
    // gives "Меню · Ревизия 7 · копия этого компьютера".
    QString head = toQString(options_.title);
    if (state_.journalView) head += QStringLiteral(": журнал");
    if (state_.loaded) {
        head += QStringLiteral(" · Ревизия %1").arg(state_.loaded->revision);
        if (!state_.online) head += QStringLiteral(" · копия этого компьютера");
    }
    header_->setText(head);
    QString description;
    if (state_.journalView) {
        description = QStringLiteral(
            "Кто, когда и что менял. Любой вариант можно вернуть: это станет новой ревизией, "
            "история не стирается.");
    } else if (options_.description) {
        // The catalogue's own description wins; otherwise the text follows the way of ordering,
        // arrows for a tree and dragging for a flat list.
        description = toQString(*options_.description);
    } else {
        description = options_.hierarchical
                          ? QStringLiteral(
                                "Порядок — стрелками. Запись из истории нельзя удалить, её можно скрыть из "
                                "выбора.")
                          : QStringLiteral(
                                "Порядок — перетаскиванием. Запись из истории нельзя удалить, её можно "
                                "скрыть из выбора.");
    }
    description_->setText(description);
    problem_->setText(toQString(state_.error.value_or("")));
    problem_->setVisible(state_.error.has_value());
    problem_->setStyleSheet(QStringLiteral("color: %1;").arg(colors.danger.name()));
    notice_->setText(toQString(state_.notice.value_or("")));
    // An error takes precedence: a notice left from an earlier save is hidden while there is one.
    notice_->setVisible(!state_.error && state_.notice.has_value());
    notice_->setStyleSheet(QStringLiteral("color: %1;").arg(colors.success.name()));
    newRow_->setVisible(listView && withCopy && options_.addingAllowed);
    newTitle_->setEnabled(!busy);
    add_->setEnabled(!busy);
    // The history comes from the server, so the button goes when the list is offline or no such
    // operation is set.
    journal_->setVisible(listView && withCopy && state_.online &&
                         static_cast<bool>(options_.operations.loadCatalogHistory));
    journal_->setEnabled(!busy);
    back_->setVisible(state_.journalView);
    back_->setEnabled(!busy);
    close_->setVisible(static_cast<bool>(options_.close));
    close_->setEnabled(!busy);
    save_->setVisible(listView && withCopy);
    // Only differences in the working copy open the button. A title still waiting in the
    // new-record field does not, until it is added.
    save_->setEnabled(!busy && state_.online && catalogHasChanges(state_.loaded, state_.copy));
    offline_->setVisible(listView && withCopy && !state_.online);
    // Runs before the focus is given back below, because these calls enable the controls in the
    // rows again.
    for (const std::function<void()>& refresher : refreshers_) refresher();
    if (!busy && !parkedFocus_.isNull()) {
        QWidget* parked = parkedFocus_.data();
        // Forgotten before the focus moves, so that one wait gives the focus back at most once.
        parkedFocus_.clear();
        // Given back only if the focus still waits on the editor; if the person has gone to
        // another control meanwhile, it stays there. A control that is now hidden or disabled is
        // passed over.
        if (window()->focusWidget() == this && parked->isEnabled() && parked->isVisible())
            parked->setFocus(Qt::OtherFocusReason);
    }
}

}  // namespace nurv
