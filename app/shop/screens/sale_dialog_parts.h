#pragma once
// What the shop's sale dialogs share: the drop-downs of points, employees
// and payments refilled on every redraw without reporting a choice, the
// captioned field, the red error line, the client matcher of the pickers,
// and the modal frame that binds a dialog state's close, redraw and mounted
// flag to the window shown.

#include "cache/records/client_record.h"
#include "cache/records/employee_record.h"
#include "cache/store/rental_point.h"
#include "core/text/money.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/fields/client_picker_field.h"

#include <QComboBox>
#include <QCoroTask>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QLayout;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace nurv {

using SaleComboItems = std::vector<std::pair<QString, QVariant>>;

// A drop-down with its key that reports the chosen item's value.
QComboBox* makeSaleCombo(const QString& key, std::function<void(const QVariant&)> onChosen, QWidget* parent);
// The items with the current value selected; a refill reports nothing.
void setSaleComboItems(QComboBox* combo, const SaleComboItems& items, const QVariant& current);

SaleComboItems salePointItems(const std::vector<RentalPoint>& points);
SaleComboItems saleEmployeeItems(const std::vector<EmployeeRecord>& employees);
// The four stored payment words, each its own value.
SaleComboItems salePaymentItems();

// A bordered scrolling box showing the dialog's own background in both
// themes.
QScrollArea* makeSaleListBox(const QString& key, QWidget* parent);

// The amount to the kopeck (formatRublesExact), as every total is shown.
QString saleRubles(Money amount);

// A caption over a field, in a column of its own.
QWidget* captionedField(const QString& caption, QWidget* field, QWidget* parent);
// A label in the error colour, hidden while its text is empty.
QLabel* makeSaleErrorLine(const QString& key, QWidget* parent);
void setSaleErrorLine(QLabel* line, const std::string& text);
// A note in the secondary colour (small) or the warning colour (bold).
QLabel* makeSaleNote(const QString& key, bool warning, QWidget* parent);

// The client pickers' search: display name and phones.
ClientQueryMatcher saleClientMatcher();

// Empties the layout; its widgets go after the current event (one of them
// may be the sender being handled) and leave their parent at once.
void clearSaleLayout(QLayout* layout);

// The row of a client picker (two thirds) and the field "Списать бонусов"
// with its note under it (one third). Keys: the picker's text input is
// `pickerKey`, the field `prefix` + "-bonus", the note `noteKey`.
class SaleClientRow : public QWidget {
public:
    SaleClientRow(const QString& pickerKey, const QString& prefix, const QString& noteKey,
                  std::vector<ClientRecord> clients, std::function<void(std::optional<ClientRecord>)> onClient,
                  std::function<void(const std::string&)> onBonusText, QWidget* parent);
    // Shows the chosen client, the bonus text (kept while it is the same),
    // the field's enabling, the refusal of the typed bonus under the field
    // and the note.
    void present(const std::optional<ClientRecord>& client, bool busy, const std::string& bonusText, bool bonusEnabled,
                 const std::optional<std::string>& bonusRefusal, const QString& note);
    QLineEdit* bonusField() const { return bonus_; }

private:
    ClientPickerInputs inputs(const std::optional<ClientRecord>& client, bool busy) const;

    QString pickerKey_;
    std::shared_ptr<const std::vector<ClientRecord>> clients_;
    std::function<void(std::optional<ClientRecord>)> onClient_;
    ClientPickerField* picker_ = nullptr;
    QLineEdit* bonus_ = nullptr;
    QLabel* bonusRefusal_ = nullptr;
    QLabel* note_ = nullptr;
};

// Binds the state's close, redraw and mounted flag to a modal frame over
// `parent` holding the content (scrolling when asked), and completes when
// it has closed. Redraw refreshes the content through `refresh`.
struct SaleDialogBinding {
    bool* mounted = nullptr;
    std::function<void()>* close = nullptr;
    std::function<void()>* redraw = nullptr;
};
QCoro::Task<void> showSaleDialogFrame(QPointer<QWidget> parent, QString title, double width,
                                      std::function<QWidget*()> makeContent, std::function<void(QWidget*)> refresh,
                                      SaleDialogBinding binding, bool scrolling);

}  // namespace nurv
