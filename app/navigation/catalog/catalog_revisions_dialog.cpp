/*
 * Shows one catalogue in a modal form where records can be renamed, hidden or added, and publishes
 * the result as a new revision with a reason. Opening the dialog starts the load, which fills a
 * baseline and a working copy; edits touch only the working copy, and comparing the two decides
 * whether saving is possible. A save checks the titles, asks for the reason, sends the working
 * copy with the baseline's revision and closes the dialog on success. The helpers at the end make
 * record ids, check titles and detect changes without needing the dialog.
 */
#include "navigation/catalog/catalog_revisions_dialog.h"

#include "core/base/clock.h"
#include "core/base/text.h"
#include "core/json/canonical_json.h"
#include "ui/controls/app_buttons.h"
#include "ui/theme/app_colors.h"

#include <qcorosignal.h>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>
#include <map>
#include <utility>

namespace nurv {
namespace {

// Both limits are compared with QString::size(), which counts UTF-16 code units, so a character
// outside the basic plane counts as two. The Russian messages spell the numbers out and have to
// change together with these constants.
constexpr int kMaxTitleLength = 80;
constexpr int kMinReasonLength = 3;

QString editorText(const std::string& text) { return toQString(text); }
std::string editorString(const QString& text) { return text.toStdString(); }

// Writes the properties with sorted keys, so two objects that differ only in key order compare as
// equal.
std::string propertiesText(const Json& properties) {
    return canonicalJsonText(properties, CanonicalJsonRules::sortedKeys);
}

// Decides what counts as an edit: a field missing from this comparison would not enable saving
// when it alone changed.
bool sameRecord(const CatalogEntry& a, const CatalogEntry& b) {
    return a.id == b.id && a.title == b.title && a.enabled == b.enabled && a.parentId == b.parentId &&
           a.mergedInto == b.mergedInto && propertiesText(a.properties) == propertiesText(b.properties);
}

// Rethrows the stored exception to choose the text by its type. The engine's refusal is caught
// first so that its message appears alone; other exceptions get the lead in front, and one without
// a readable text leaves just the lead.
QString errorText(const std::exception_ptr& failure, const char* lead) {
    try {
        std::rethrow_exception(failure);
    } catch (const CatalogEngineError& rejection) {
        return editorText(rejection.message());
    } catch (const std::exception& error) {
        return QString::fromUtf8(lead) + QString::fromUtf8(error.what());
    } catch (...) {
        return QString::fromUtf8(lead);
    }
}

// The form is driven by state: handlers change records_, error_ or the two flags and then call
// refresh(), which derives texts and enabled states from them. Row widgets are built anew only
// when the set of records changes, so typing in a title field does not replace the field under the
// cursor.
class CatalogRevisionsDialog final : public QDialog {
public:
    CatalogRevisionsDialog(QWidget* parent, std::string prefix, CatalogRevisionOperations operations, std::string title,
                           Clock* clock)
        : QDialog(parent),
          prefix_(std::move(prefix)),
          operations_(std::move(operations)),
          title_(std::move(title)),
          clock_(clock) {
        setObjectName(QStringLiteral("nurv-catalog-dialog"));
        setWindowTitle(editorText(title_));
        setModal(true);
        setMaximumSize(760, 720);
        const AppColors& colors = currentAppColors();
        setStyleSheet(QStringLiteral("QDialog#nurv-catalog-dialog { background: %1; } QLabel, QCheckBox { color: %2; } "
                                     "QScrollArea, QWidget#nurv-catalog-records { background: transparent; }")
                          .arg(colors.surface.name(), colors.text.name()));
        resize(640, 560);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(10);
        header_ = new QLabel(this);
        header_->setObjectName(QStringLiteral("nurv-catalog-header"));
        QFont bold = header_->font();
        bold.setBold(true);
        bold.setPointSize(bold.pointSize() + 3);
        header_->setFont(bold);
        column->addWidget(header_);
        auto* description =
            new QLabel(QStringLiteral("Запись из истории нельзя удалить, её можно скрыть из выбора."), this);
        description->setWordWrap(true);
        column->addWidget(description);
        problem_ = new QLabel(this);
        problem_->setObjectName(QStringLiteral("nurv-catalog-problem"));
        problem_->setWordWrap(true);
        column->addWidget(problem_);
        auto* scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->viewport()->setAutoFillBackground(false);
        rows_ = new QWidget(scroll);
        rows_->setObjectName(QStringLiteral("nurv-catalog-records"));
        rowsLayout_ = new QVBoxLayout(rows_);
        rowsLayout_->setContentsMargins(0, 0, 0, 0);
        // The trailing stretch keeps the rows at the top; rebuildRows() relies on it being the
        // last item of the layout.
        rowsLayout_->addStretch(1);
        scroll->setWidget(rows_);
        column->addWidget(scroll, 1);
        auto* addRow = new QHBoxLayout();
        newTitle_ = new QLineEdit(this);
        newTitle_->setObjectName(QStringLiteral("nurv-catalog-new-title"));
        newTitle_->setPlaceholderText(QStringLiteral("Новая запись"));
        connect(newTitle_, &QLineEdit::returnPressed, this, [this] { addRecord(); });
        add_ =
            makeAppButton(QStringLiteral("Добавить"), QStringLiteral("nurv-catalog-add"), AppButtonLook::tonal, this);
        connect(add_, &QPushButton::clicked, this, [this] { addRecord(); });
        addRow->addWidget(newTitle_, 1);
        addRow->addWidget(add_);
        column->addLayout(addRow);
        offline_ = new QLabel(QStringLiteral("Нет связи с сервером: изменить справочник можно только онлайн, чтобы "
                                             "все компьютеры увидели одно и то же."),
                              this);
        offline_->setObjectName(QStringLiteral("nurv-catalog-offline"));
        offline_->setWordWrap(true);
        column->addWidget(offline_);
        auto* buttons = new QHBoxLayout();
        buttons->addStretch(1);
        close_ = makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("nurv-catalog-close"), AppButtonLook::outlined,
                               this);
        connect(close_, &QPushButton::clicked, this, &QDialog::reject);
        save_ = makeAppButton(QStringLiteral("Сохранить"), QStringLiteral("nurv-catalog-save"), AppButtonLook::filled,
                              this);
        // The task is dropped on purpose: a QCoro coroutine starts at once and runs on without its
        // Task object. Failures of the publish call are therefore caught inside save(), as nobody
        // awaits it here.
        connect(save_, &QPushButton::clicked, this, [this] { static_cast<void>(save()); });
        buttons->addWidget(close_);
        buttons->addWidget(save_);
        column->addLayout(buttons);
        // With nothing loaded and busy_ still true, this first call shows a locked form that stays
        // so until load() ends.
        refresh();
    }

    const std::optional<CatalogDocument>& published() const { return published_; }

    // Ends the initial busy state whatever the outcome. After a failure or an empty delivery
    // loaded_ stays empty, so the form can only be closed and shows the reason; a stored copy
    // fills the form but leaves online_ false, which blocks saving.
    QCoro::Task<void> load() {
        QPointer<CatalogRevisionsDialog> self(this);
        std::optional<CatalogDelivery> delivery;
        std::exception_ptr failure;
        try {
            // The exception is kept and handled after the try block, so that the check for a
            // destroyed dialog comes before any member is touched.
            delivery = co_await operations_.current();
        } catch (...) {
            failure = std::current_exception();
        }
        if (self.isNull()) co_return;
        busy_ = false;
        if (failure) {
            error_ = errorText(failure, "Справочник не загрузился: ");
        } else if (!delivery) {
            error_ = QStringLiteral("Справочник не загрузился: нет связи с сервером и копии на этом компьютере.");
        } else {
            online_ = delivery->fresh;
            apply(delivery->document);
        }
        refresh();
    }

private:
    // Sets the baseline and the working copy from the same document, so catalogHasChanges() starts
    // out false.
    void apply(const CatalogDocument& document) {
        loaded_ = document;
        records_ = document.entries;
        rebuildRows();
    }

    // Deletion of the old rows is left to the event loop, but the lists and maps are cleared at
    // once, so refresh() no longer reaches those widgets.
    void rebuildRows() {
        for (QWidget* row : rowWidgets_) row->deleteLater();
        rowWidgets_.clear();
        titleFields_.clear();
        switches_.clear();
        for (const CatalogEntry& record : records_) {
            auto* row = new QWidget(rows_);
            row->setObjectName(editorText("nurv-catalog-record-" + record.id));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            auto* field = new QLineEdit(editorText(record.title), row);
            field->setObjectName(editorText("nurv-catalog-title-" + record.id));
            field->setMaxLength(kMaxTitleLength);
            // The handlers capture a copy of the id and look the record up again, because a
            // reference into records_ would dangle once addRecord() makes the vector grow.
            const std::string id = record.id;
            // The record gets the collapsed title while the field keeps what was typed: "Oil
            // filter " is stored as "Oil filter". A trailing space alone is thus not a change.
            connect(field, &QLineEdit::textEdited, this, [this, id](const QString& text) {
                for (CatalogEntry& entry : records_)
                    if (entry.id == id) entry.title = collapseSpaces(editorString(text));
                refresh();
            });
            line->addWidget(field, 1);
            auto* visible = new QCheckBox(row);
            visible->setObjectName(editorText("nurv-catalog-enabled-" + record.id));
            // Set before the signal is connected, so building a row does not run the handler.
            visible->setChecked(record.enabled);
            connect(visible, &QCheckBox::toggled, this, [this, id](bool on) {
                for (CatalogEntry& entry : records_)
                    if (entry.id == id && !entry.mergedInto) entry.enabled = on;
                refresh();
            });
            line->addWidget(visible);
            line->addWidget(new QLabel(record.mergedInto ? QStringLiteral("Объединена") : QString(), row));
            // Inserts before the stretch: with three rows and the stretch, count() is 4 and the
            // new row goes to index 3, after the existing rows.
            rowsLayout_->insertWidget(rowsLayout_->count() - 1, row);
            rowWidgets_.push_back(row);
            titleFields_[id] = field;
            switches_[id] = visible;
        }
    }

    // Adds to the working copy only; nothing is sent until save(). Works on a stored copy too,
    // since online_ is not asked for here. A refused title stays in the input field so that it can
    // be corrected.
    void addRecord() {
        if (busy_ || !loaded_) return;
        const std::string text = editorString(newTitle_->text());
        if (const std::optional<std::string> message = validateCatalogTitle(records_, text, std::nullopt)) {
            error_ = editorText(*message);
            refresh();
            return;
        }
        CatalogEntry record;
        const std::int64_t micros = clock_ != nullptr ? clock_->now().microsSinceEpoch() : 0;
        record.id = newCatalogRecordId(prefix_, micros);
        record.title = collapseSpaces(text);
        records_.push_back(std::move(record));
        newTitle_->clear();
        error_.clear();
        // The rows come first, because refresh() sets the label and enabled state of the new
        // record's widgets through the maps filled here.
        rebuildRows();
        refresh();
    }

    // The reason the user gives, or none (a short one sets the error).
    QCoro::Task<std::optional<std::string>> askReason(QString question) {
        QPointer<QDialog> prompt(new QDialog(this));
        prompt->setObjectName(QStringLiteral("nurv-catalog-reason-dialog"));
        prompt->setWindowTitle(question);
        auto* column = new QVBoxLayout(prompt.data());
        column->addWidget(new QLabel(question, prompt.data()));
        auto* field = new QLineEdit(prompt.data());
        field->setObjectName(QStringLiteral("nurv-catalog-reason"));
        field->setPlaceholderText(QStringLiteral("Причина (увидят в журнале)"));
        field->setMaxLength(240);
        column->addWidget(field);
        auto* buttons = new QHBoxLayout();
        buttons->addStretch(1);
        QPushButton* cancel = makeAppButton(QStringLiteral("Отмена"), QStringLiteral("nurv-catalog-reason-cancel"),
                                            AppButtonLook::outlined, prompt.data());
        QPushButton* confirm = makeAppButton(QStringLiteral("Сохранить"), QStringLiteral("nurv-catalog-reason-confirm"),
                                             AppButtonLook::filled, prompt.data());
        connect(cancel, &QPushButton::clicked, prompt.data(), &QDialog::reject);
        connect(confirm, &QPushButton::clicked, prompt.data(), &QDialog::accept);
        buttons->addWidget(cancel);
        buttons->addWidget(confirm);
        column->addLayout(buttons);
        field->setFocus();
        prompt->open();
        const int result = co_await qCoro(prompt.data(), &QDialog::finished);
        // The prompt is a child of this dialog and goes away with it, so this test also protects
        // the members used below.
        if (prompt.isNull()) co_return std::nullopt;
        // Read before the deletion is requested, as the field belongs to the prompt. The length is
        // checked after trimming: " ok " becomes "ok", two characters, and is refused.
        const QString reason = field->text().trimmed();
        prompt->deleteLater();
        if (result != QDialog::Accepted) co_return std::nullopt;
        if (reason.size() < kMinReasonLength) {
            error_ = QStringLiteral("Коротко напишите причину правки (от 3 символов).");
            refresh();
            co_return std::nullopt;
        }
        co_return editorString(reason);
    }

    // Leaves quietly when busy, offline or not loaded, and when the user gives no usable reason.
    // The titles are checked before the prompt, so no reason is asked for a list that cannot be
    // sent. If publishing fails, records_ is untouched and the user can try again.
    QCoro::Task<void> save() {
        if (busy_ || !online_ || !loaded_) co_return;
        if (const std::optional<std::string> message = validateAllCatalogTitles(records_)) {
            error_ = editorText(*message);
            refresh();
            co_return;
        }
        // The dialog may be destroyed during either wait below, so the pointer is tested after
        // each one before members are used.
        QPointer<CatalogRevisionsDialog> self(this);
        const std::optional<std::string> reason = co_await askReason(QStringLiteral("Сохранить справочник?"));
        if (self.isNull() || !reason) co_return;
        busy_ = true;
        error_.clear();
        refresh();
        EditedCatalog edited;
        edited.baseRevision = loaded_->revision;
        edited.records = records_;
        // Titles come from the baseline, not the working copy, so a renamed record carries its old
        // title here. A record added in this session has no entry in the map.
        for (const CatalogEntry& entry : loaded_->entries) edited.titlesAtStart[entry.id] = entry.title;
        std::optional<CatalogDocument> document;
        std::exception_ptr failure;
        try {
            document = co_await operations_.publish(std::move(edited), *reason);
        } catch (...) {
            failure = std::current_exception();
        }
        if (self.isNull()) co_return;
        busy_ = false;
        if (failure) {
            error_ = errorText(failure, "Список не сохранён: ");
            refresh();
            co_return;
        }
        // Has to precede accept(), which emits finished; the waiting opener then reads
        // published().
        published_ = std::move(document);
        accept();
    }

    // Can be called at any time, including before the load, and does not alter the records or the
    // flags. Call it after changing any state it displays.
    void refresh() {
        QString head = editorText(title_);
        if (loaded_) {
            head += QStringLiteral(" · Ревизия %1").arg(loaded_->revision);
            if (!online_) head += QStringLiteral(" · копия этого компьютера");
        }
        header_->setText(head);
        problem_->setText(error_);
        problem_->setVisible(!error_.isEmpty());
        problem_->setStyleSheet(QStringLiteral("color: %1;").arg(currentAppColors().danger.name()));
        const bool ready = loaded_.has_value();
        newTitle_->setEnabled(ready && !busy_);
        add_->setEnabled(ready && !busy_);
        close_->setEnabled(!busy_);
        save_->setVisible(ready);
        // The order matters: ready is tested first, so loaded_ is not dereferenced while empty.
        // Undoing an edit by hand disables the button again, since the lists are compared rather
        // than a flag kept.
        save_->setEnabled(ready && !busy_ && online_ && catalogHasChanges(*loaded_, records_));
        offline_->setVisible(ready && !online_);
        for (const CatalogEntry& record : records_) {
            // Merged records stay locked even when the form is idle; their switch handler ignores
            // them as well.
            if (auto found = titleFields_.find(record.id); found != titleFields_.end())
                found->second->setEnabled(!busy_ && !record.mergedInto);
            if (auto found = switches_.find(record.id); found != switches_.end()) {
                found->second->setEnabled(!busy_ && !record.mergedInto);
                found->second->setText(record.enabled ? QStringLiteral("Показывать") : QStringLiteral("Скрыто"));
            }
        }
    }

    std::string prefix_;
    CatalogRevisionOperations operations_;
    std::string title_;
    Clock* clock_ = nullptr;
    // The document as delivered: the baseline for change detection, the base revision and the
    // starting titles. Edits do not touch it.
    std::optional<CatalogDocument> loaded_;
    std::vector<CatalogEntry> records_;
    std::optional<CatalogDocument> published_;
    // True only when the load brought the catalogue from the server; it is set once, by load().
    bool online_ = false;
    // Starts true so that the form is locked until load() ends, and is true again while a publish
    // is running.
    bool busy_ = true;
    QString error_;
    QLabel* header_ = nullptr;
    QLabel* problem_ = nullptr;
    QLabel* offline_ = nullptr;
    QWidget* rows_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QLineEdit* newTitle_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* save_ = nullptr;
    std::vector<QWidget*> rowWidgets_;
    std::map<std::string, QLineEdit*> titleFields_;
    std::map<std::string, QCheckBox*> switches_;
};

}  // namespace

// Writes the time in base 36, lowest digit first, putting each new digit in front. For 71 the
// remainder 35 gives "z", then 71 / 36 = 1 gives "1", so prefix "src" yields "src_1z". Negative
// times count as 0, and the do loop makes 0 give "0" rather than an empty suffix. The same prefix
// and microsecond give the same id.
std::string newCatalogRecordId(const std::string& prefix, std::int64_t microsSinceEpoch) {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::uint64_t value = microsSinceEpoch < 0 ? 0 : static_cast<std::uint64_t>(microsSinceEpoch);
    std::string digits;
    do {
        digits.insert(digits.begin(), kDigits[value % 36]);
        value /= 36;
    } while (value != 0);
    return prefix + "_" + digits;
}

std::string collapseSpaces(const std::string& text) { return editorString(editorText(text).simplified()); }

// Returns the message to show, or none when the title is acceptable. The length is measured after
// collapsing spaces, so a title of blanks is empty and refused. Duplicates are found without
// regard to case, and hidden or merged records count too, so their titles remain taken.
std::optional<std::string> validateCatalogTitle(const std::vector<CatalogEntry>& records, const std::string& text,
                                                const std::optional<std::string>& excludedId) {
    const QString name = editorText(collapseSpaces(text));
    if (name.isEmpty() || name.size() > kMaxTitleLength) return std::string("Название — от 1 до 80 символов.");
    const QString lowered = name.toLower();
    for (const CatalogEntry& record : records) {
        // Lets a record already in the list be checked without clashing with itself; a new title
        // passes no id.
        if (excludedId && record.id == *excludedId) continue;
        if (editorText(record.title).toLower() == lowered)
            return "Название «" + editorString(name) + "» уже есть в справочнике.";
    }
    return std::nullopt;
}

// Gives the first problem in list order. Each record is compared with the others, so the work
// grows with the square of the list length.
std::optional<std::string> validateAllCatalogTitles(const std::vector<CatalogEntry>& records) {
    for (const CatalogEntry& record : records)
        if (std::optional<std::string> message = validateCatalogTitle(records, record.title, record.id)) return message;
    return std::nullopt;
}

// Compares position by position, so a different order counts as a change even when the records are
// the same. The size test comes first and keeps the index valid for both lists.
bool catalogHasChanges(const CatalogDocument& loaded, const std::vector<CatalogEntry>& records) {
    if (loaded.entries.size() != records.size()) return true;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (!sameRecord(loaded.entries[i], records[i])) return true;
    return false;
}

QCoro::Task<std::optional<CatalogDocument>> openCatalogRevisionsDialog(QPointer<QWidget> context, std::string prefix,
                                                                       CatalogRevisionOperations operations,
                                                                       std::string title, Clock* clock) {
    if (context.isNull()) co_return std::nullopt;
    QPointer<CatalogRevisionsDialog> dialog(new CatalogRevisionsDialog(context->window(), std::move(prefix),
                                                                       std::move(operations), std::move(title), clock));
    // The dialog must outlive its closing, because published() is read after finished; deletion is
    // requested explicitly below.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->open();
    // Started without waiting, so the locked form is visible while the catalogue loads and the
    // wait for finished begins right away.
    static_cast<void>(dialog->load());
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog.isNull()) co_return std::nullopt;
    // A closed or cancelled dialog gives none.
    std::optional<CatalogDocument> published = result == QDialog::Accepted ? dialog->published() : std::nullopt;
    dialog->deleteLater();
    co_return published;
}

}  // namespace nurv
