#pragma once
// The line under a typed field that says why what is typed is refused
// (an amount that does not read, a missing one), in the danger colour.

#include <QString>

#include <optional>
#include <string>

class QLabel;
class QWidget;

namespace nurv {

// The line, named `objectName`, hidden until a refusal is shown on it.
QLabel* makeFieldRefusalLine(const QString& objectName, QWidget* parent = nullptr);

// Shows the refusal on the line, or hides the line without one; true when
// there is none.
bool showFieldRefusal(QLabel* line, const std::optional<std::string>& refusal);

}  // namespace nurv
