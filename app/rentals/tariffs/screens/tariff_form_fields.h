#pragma once
// The tariff fields shared by the tariff scheme editor and the new category
// dialog: title, base period and extension step in minutes, the regular and
// club prices and the extension prices in roubles.

#include "rentals/tariffs/tariff_form.h"

#include <QWidget>

class QScrollArea;

#include <utility>
#include <vector>

class QLabel;
class QLineEdit;

namespace nurv {

class TariffFormFields : public QWidget {
    Q_OBJECT
public:
    explicit TariffFormFields(const TariffFormTexts& texts, QWidget* parent = nullptr);
    // The typed texts written over `texts` (the other fields kept).
    TariffFormTexts read(TariffFormTexts texts) const;
    // Shows each price's refusal (tariffPriceRefusal) under its field, on
    // "<field name>-error"; true when every price reads.
    bool showPriceRefusals() const;

private:
    QLineEdit* title_ = nullptr;
    QLineEdit* base_ = nullptr;
    QLineEdit* step_ = nullptr;
    QLineEdit* regular_ = nullptr;
    QLineEdit* club_ = nullptr;
    QLineEdit* extension_ = nullptr;
    QLineEdit* extensionClub_ = nullptr;
    std::vector<std::pair<QLineEdit*, QLabel*>> prices_;  // each price field with its refusal line
};

// A caption above a field with a suffix ("мин", "₽") after it.
QWidget* makeSuffixedField(const QString& caption, QWidget* field, const QString& suffix);
// The red error line of the dialogs, hidden while empty.
QLabel* makeDialogErrorLine(const QString& objectName);
// The scrolled part of a tariff dialog: the form on the dialog's own surface
// (no band of another colour behind it), kept clear of the scroll bar (its
// fields end with their units).
QScrollArea* makeTariffFormScroll(QWidget* form);
void showDialogError(QLabel* line, const std::string& text);

}  // namespace nurv
