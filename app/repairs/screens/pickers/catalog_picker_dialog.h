#pragma once
// The modal service and part pickers of the repair editor: tiles grouped by
// category with a check box and a count, a search that learns which entry a
// query led to, a category filter, "Только выбранные" and "Сброс". "Готово"
// answers the counts; "Отмена" or a dismissal answers nothing.

#include "repairs/screens/pickers/catalog_picker_model.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QVBoxLayout;
class QLineEdit;
class QLabel;
class QPushButton;

namespace nurv {

class SelectField;

using CatalogPickerRecorder = std::function<void(const CatalogPickerLearning&)>;

class ServicePartPickerDialog : public QDialog {
public:
    ServicePartPickerDialog(CatalogPickerKind kind, std::vector<CatalogPickerEntry> entries,
                            std::map<std::int64_t, std::int64_t> counts, std::vector<std::string> categories,
                            CatalogPickerSearch search, CatalogPickerRecorder recorder, QWidget* parent);

    const CatalogPickerState& state() const { return state_; }
    std::map<std::int64_t, std::int64_t> chosenCounts() const { return catalogPickerResult(kind_, state_); }

private:
    void rebuildList();
    QString prefix() const;
    QWidget* tileOf(const CatalogPickerEntry& entry, QWidget* parent);
    void setCount(const CatalogPickerEntry& entry, std::int64_t count);

    CatalogPickerKind kind_;
    std::vector<CatalogPickerEntry> entries_;
    std::vector<std::string> categories_;
    CatalogPickerSearch search_;
    CatalogPickerRecorder recorder_;
    CatalogPickerState state_;
    QLineEdit* searchField_ = nullptr;
    SelectField* categoryField_ = nullptr;
    QPushButton* onlyChosen_ = nullptr;
    QPushButton* showAll_ = nullptr;
    QLabel* shown_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
};

// Opens the picker over the context's window; the counts on "Готово".
QCoro::Task<std::optional<std::map<std::int64_t, std::int64_t>>> showCatalogPicker(
    QPointer<QWidget> context, CatalogPickerKind kind, std::vector<CatalogPickerEntry> entries,
    std::map<std::int64_t, std::int64_t> counts, std::vector<std::string> categories, CatalogPickerSearch search,
    CatalogPickerRecorder recorder);

}  // namespace nurv
