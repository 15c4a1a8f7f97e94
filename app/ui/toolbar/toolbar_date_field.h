#pragma once
// The date field of a toolbar: a read-only field with the date as text and
// a calendar button; the picker writes the chosen day as DD.MM.YYYY.

#include "core/base/clock.h"

#include <QDate>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <functional>

class QDialog;
class QToolButton;

namespace nurv {

inline constexpr int kDatePickerFirstYear = 2020;
inline constexpr int kDatePickerLastYear = 2035;

// The picker's first day for the text: the parsed date, today when it does
// not parse, moved into 1 January 2020 .. 1 January 2035.
QDate datePickerInitialDate(const QString& text, const Clock& clock);

class ToolbarDateField : public QWidget {
    Q_OBJECT
public:
    ToolbarDateField(QLineEdit* controller, bool enabled, std::function<void()> onChanged,
                     const Clock& clock = Clock::system(), QWidget* parent = nullptr);

    QLineEdit* controller() const { return controller_; }
    QToolButton* pickerButton() const { return button_; }
    // Opens the picker (when enabled); it is found as "toolbar-date-picker".
    void openPicker();
    QDialog* picker() const { return picker_; }
    // The field has no layout: its fixed size is its size, so that a
    // toolbar that places its items by their hints gives it room.
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSizeHint() const override { return minimumSize(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* controller_;
    QToolButton* button_;
    std::function<void()> onChanged_;
    const Clock& clock_;
    QPointer<QDialog> picker_;
};

}  // namespace nurv
