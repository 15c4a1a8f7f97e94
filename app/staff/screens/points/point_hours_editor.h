#pragma once
// The dialog in which one rental point's profile is edited: working hours,
// an own online-booking window, special days and the site data. It opens on
// a `point_profile` catalogue entry, keeps every key it does not show, and
// answers the new properties on "Готово" once they pass the validation, or
// nothing on "Отмена". Every control carries a stable key.

#include "navigation/catalog/catalog_document.h"
#include "staff/points/point_profile_properties.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <array>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace nurv {

class Clock;

struct WeekdayHoursRow {
    std::string day;
    bool isOpen = false;
    QLineEdit* openTime = nullptr;
    QLineEdit* closeTime = nullptr;
    QCheckBox* openSwitch = nullptr;
    QWidget* times = nullptr;
    QLabel* closedWord = nullptr;
};

struct SpecialDayRow {
    bool isClosed = true;
    QPointer<QLineEdit> dateText;
    QLineEdit* openTime = nullptr;
    QLineEdit* closeTime = nullptr;
    QLineEdit* noteText = nullptr;
};

struct PointHoursEditorState {
    std::array<WeekdayHoursRow, 7> weeklyRows;
    bool bookingWindowOwn = false;
    std::array<WeekdayHoursRow, 7> windowRows;
    std::vector<SpecialDayRow> specialDayRows;
    QLineEdit* addressText = nullptr;
    QLineEdit* phoneText = nullptr;
    QLineEdit* twogisFirmIdText = nullptr;
    QLineEdit* latitudeText = nullptr;
    QLineEdit* longitudeText = nullptr;
    QString errorText;
};

class PointHoursEditor : public QDialog {
    Q_OBJECT
public:
    PointHoursEditor(CatalogEntry entry, const Clock& clock, QWidget* parent = nullptr);
    const PointHoursEditorState& state() const { return state_; }
    // The properties "Готово" answered with.
    const std::optional<PointProfileProperties>& result() const { return result_; }
    // "Готово": the properties when they pass, else the message shown.
    void finish();
    // The special day row's calendar button.
    void pickDate(int index);

private:
    void buildHoursBlock(QVBoxLayout* column, const QString& block, std::array<WeekdayHoursRow, 7>& rows,
                         const Json* weekly);
    void addSpecialDay(const Json& loaded);
    void rebuildSpecialDays();
    void showError(const QString& text);
    Json weeklyOf(const std::array<WeekdayHoursRow, 7>& rows) const;

    CatalogEntry entry_;
    const Clock& clock_;
    PointHoursEditorState state_;
    QWidget* windowBlock_ = nullptr;
    QVBoxLayout* specialColumn_ = nullptr;
    QPushButton* addSpecial_ = nullptr;
    QLabel* error_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    std::optional<PointProfileProperties> result_;
};

// The same dialog under the name the catalogue pages know it by.
using PointProfileDialog = PointHoursEditor;

// The special day's calendar: the picker opens on the field's date (today
// when it does not parse), from 1 January of the previous year to 1 January
// three years ahead; a picked day goes into the field as DD.MM.YYYY while the
// field is still there.
QCoro::Task<void> pickSpecialDayDate(QPointer<QLineEdit> dateText, const Clock* clock);

// Shows the editor for the entry; the new properties after "Готово",
// nothing after "Отмена".
QCoro::Task<std::optional<PointProfileProperties>> openPointHoursEditor(QPointer<QWidget> context, CatalogEntry entry,
                                                                        const Clock* clock);

}  // namespace nurv
