#pragma once
// The one editor of every server catalogue: the records of one kind as
// editable rows over a working copy (titles, visibility, order, groups,
// merges, kind-specific details), published whole with a reason as a new
// revision; the revision journal, from which any earlier variant can be
// returned as a new revision. Its options decide what a catalogue permits.
// Editing is online only: a stored copy is shown but cannot be published.
// While it is busy the focus waits on the editor rather than pass along the
// tab chain from a disabled control, so a save leaves the scrolled page and
// the rows under the pointer where they were.

#include "core/errors/state_refusal_text.h"
#include "navigation/catalog/catalog_engine_client.h"
#include "navigation/catalog/catalog_working_copy.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QHBoxLayout;

namespace nurv {

class Clock;

using CatalogMoveTargetsFunction =
    std::function<std::optional<std::vector<CatalogMoveTarget>>(const CatalogWorkingCopy&, const CatalogEntry&)>;
// Opens the record's details over the context; the record's new properties,
// or none when nothing changed.
using CatalogDetailsEditor = std::function<QCoro::Task<std::optional<Json>>(QPointer<QWidget>, CatalogEntry)>;

struct CatalogEditorOptions {
    std::string title;
    std::string idPrefix;
    CatalogRevisionOperations operations;
    // Receives a published document instead of the in-place refresh.
    std::function<void(CatalogDocument)> saved;
    // Offers "Закрыть" when set.
    std::function<void()> close;
    bool hidingAllowed = false;
    bool addingAllowed = false;
    bool renamingAllowed = false;
    std::pair<std::string, std::string> switchLabels{"Показывать", "Скрыто"};
    std::optional<std::string> description;
    bool subrecordsAllowed = false;
    CatalogMoveTargetsFunction moveTargets;
    std::string newRecordHint = "Новая запись";
    // Puts a published document into use in the workspace.
    std::function<void(const CatalogDocument&)> workspaceApply;
    bool hierarchical = false;
    bool mergingAllowed = false;
    std::function<std::string(const CatalogEntry&)> detailsText;
    CatalogDetailsEditor detailsEditor;
    // Stamps the ids of new records; the system clock when none.
    Clock* clock = nullptr;
    // The failure's own text where the editor's error line tells a sentence.
    FailureLogLine log;
};

struct CatalogEditorScreenState {
    std::optional<CatalogDocument> loaded;
    std::optional<CatalogWorkingCopy> copy;
    bool online = false;
    bool busy = true;
    bool journalView = false;
    std::optional<std::string> error;
    std::optional<std::string> notice;
    std::optional<std::vector<Json>> history;
};

// One line of a journal entry's change.
std::string describeCatalogChange(const Json& change);
// Day.month.year hour:minute in local time of an ISO-8601 time; any other
// value as its text.
std::string formatRevisionTime(const Json& value);

class CatalogEditorList : public QWidget {
    Q_OBJECT
public:
    // Starts the first load at once.
    explicit CatalogEditorList(CatalogEditorOptions options, QWidget* parent = nullptr);
    ~CatalogEditorList() override;

    const CatalogEditorScreenState& state() const { return state_; }
    const CatalogEditorOptions& options() const { return options_; }
    // Changes not yet saved, or a new record's title typed but not added.
    bool hasUnsavedWork() const;
    // Back to the loaded list, the new record's field emptied.
    void discardUnsavedWork();

    // The user's actions; each one checks after every wait that the editor
    // still exists.
    QCoro::Task<void> load();
    void addRecordFromField();
    QCoro::Task<void> addCatalogSubcategory(std::string parentId);
    QCoro::Task<void> mergeCatalogEntry(std::string id);
    QCoro::Task<void> moveCatalogEntry(std::string id);
    QCoro::Task<void> openCatalogEntryDetails(std::string id);
    QCoro::Task<void> saveCatalogDraft();
    QCoro::Task<void> loadCatalogJournal();
    void leaveJournal();
    QCoro::Task<void> restoreCatalogRevision(std::int64_t targetRevision);
    // A drop of the flat list: the record at the old position ends at the new.
    void dropRecord(std::size_t oldPosition, std::size_t newPosition);
    // The reason prompt; a short answer sets the error and gives none.
    QCoro::Task<std::optional<std::string>> askCatalogEditReason(QString question);
    void applyCatalogSaveResult(const CatalogDocument& document);

private:
    void applyDocument(const CatalogDocument& document);
    void update(const std::function<void()>& change);
    void rebuild();
    void refresh();
    void buildRecords();
    void buildJournal();
    QWidget* recordRow(const CatalogEntry& record, int depth);
    QLineEdit* titleField(const CatalogEntry& record);
    std::int64_t nowMicros() const;

    CatalogEditorOptions options_;
    CatalogEditorScreenState state_;
    std::map<std::string, QPointer<QLineEdit>> titleFields_;
    QLabel* header_ = nullptr;
    QLabel* description_ = nullptr;
    QLabel* problem_ = nullptr;
    QLabel* notice_ = nullptr;
    QVBoxLayout* bodyHolder_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* newRow_ = nullptr;
    QLineEdit* newTitle_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* journal_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* save_ = nullptr;
    // The control that held the focus when the editor turned busy.
    QPointer<QWidget> parkedFocus_;
    QLabel* offline_ = nullptr;
    std::vector<std::function<void()>> refreshers_;
    bool structural_ = true;
};

// The editor's steps under the names its actions use elsewhere; each
// forwards to the one implementation above.
inline std::optional<std::string> checkCatalogEntryName(const CatalogWorkingCopy& copy, const std::string& text,
                                                        bool siblingsOnly, const std::optional<std::string>& excludedId,
                                                        const std::optional<std::string>& parentId) {
    return validateCatalogTitle(copy, text, siblingsOnly, excludedId, parentId);
}
inline QCoro::Task<std::optional<std::string>> askCatalogChangeReason(CatalogEditorList& editor, QString question) {
    return editor.askCatalogEditReason(std::move(question));
}
inline void acceptCatalogRevision(CatalogEditorList& editor, const CatalogDocument& document) {
    editor.applyCatalogSaveResult(document);
}

}  // namespace nurv
