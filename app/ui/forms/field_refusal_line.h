#pragma once
// The line under a typed field that says why what is typed is refused
// (an amount that does not read, a missing one), in the danger colour.

#include <QString>

#include <functional>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QWidget;

namespace nurv {

// The line, named `objectName`, hidden until a refusal is shown on it.
QLabel* makeFieldRefusalLine(const QString& objectName, QWidget* parent = nullptr);

// Keeps the line's room (one line of its text, then the most lines a refusal
// shown on it took) while it is hidden, so that what stands below it, and a
// dialog sized to its content, stay where they are as a refusal comes and
// goes under the pointer.
void keepFieldRefusalRoom(QLabel* line);

// Shows the refusal on the line, or hides the line without one; true when
// there is none.
bool showFieldRefusal(QLabel* line, const std::optional<std::string>& refusal);

// The rule of one field: its refusal of the typed text, none when it takes it.
using FieldRefusalRule = std::function<std::optional<std::string>(const std::string& typed)>;

// Ties a refusal shown on the line to its field: while the line shows one,
// each edit of the field asks `rule` again, so the refusal goes once the
// field is corrected (and follows what is typed until then).
void followFieldRefusal(QLineEdit* field, QLabel* line, FieldRefusalRule rule);

}  // namespace nurv
