#pragma once
// The odometer readings dialog of an issue or a return: per item its label,
// "При выдаче, км" (read-only when recorded at issue) and, at a return,
// "При возврате, км", each checked as it is typed. "Продолжить" closes with
// the readings while every field is valid; "Назад" closes with none. A tap
// outside does not close it.

#include "core/base/json.h"
#include "rentals/changes/odometer/odometer_readings_form.h"
#include "ui/dialogs/branded_dialog.h"

#include <QCoroTask>
#include <QPointer>

#include <map>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace nurv {

inline constexpr int kOdometerDialogMaxWidth = 460;
inline constexpr int kOdometerDialogMaxHeight = 620;

class OdometerReadingsDialog : public BrandedDialog {
    Q_OBJECT
public:
    OdometerReadingsDialog(Json items, bool returnMode, QWidget* parent = nullptr);
    struct Parts;
    const OdometerReadingsFormState& state() const { return state_; }
    const std::optional<Json>& readings() const { return readings_; }

private:
    OdometerReadingsDialog(OdometerReadingsFormState state, Parts parts, QWidget* parent);
    void refresh();
    void submit();

    OdometerReadingsFormState state_;
    std::optional<Json> readings_;
    std::map<std::string, QLabel*> startErrors_;
    std::map<std::string, QLabel*> endErrors_;
};

// The dialog over the context's window and its readings once it closes;
// none for "Назад" or without a context.
QCoro::Task<std::optional<Json>> showOdometerReadingsDialog(QPointer<QWidget> context, Json items, bool returnMode);

}  // namespace nurv
