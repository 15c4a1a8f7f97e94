#pragma once
// The common frame of the repair operations' modal dialogs: a window of its
// own in the active colours with a bold heading, a scrolling body of a fixed
// content width and a button row; and the method chips they offer.

#include "fiscal/sale/repair_money_choices.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

class QDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace nurv {

struct RepairDialogFrame {
    QDialog* dialog = nullptr;
    QVBoxLayout* body = nullptr;     // inside the scroll area
    QHBoxLayout* buttons = nullptr;  // right-aligned
    QScrollArea* scroll = nullptr;
    QWidget* content = nullptr;
};

// A modal dialog over the context's window; the caller deletes it (later)
// once it has finished, since the awaited finished signal resumes on a later
// turn of the loop.
RepairDialogFrame makeRepairDialogFrame(QWidget* context, const QString& key, const QString& title, int contentWidth);

// Sizes the dialog to its body (scrolling beyond 560 pixels) and opens it.
void openRepairDialogFrame(const RepairDialogFrame& frame);

QLabel* repairDialogText(const std::string& text, QWidget* parent, bool bold = false);
// A line in the danger colour, hidden while its text is empty.
QLabel* repairDialogError(const QString& key, QWidget* parent);
void setRepairDialogError(QLabel* label, const std::string& text);

// One chip per choice ("<prefix><code>"), the chosen one filled; a tap
// marks its chip and calls `chosen` with the code.
QWidget* repairMethodChips(const std::vector<RepairMoneyChoice>& choices, const std::string& selected,
                           const QString& keyPrefix, const std::function<void(const std::string&)>& chosen,
                           QWidget* parent);
// Marks the chip of that code as chosen and the others not.
void selectRepairMethodChip(QWidget* chips, const std::string& code);

}  // namespace nurv
