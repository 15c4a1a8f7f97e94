#pragma once
// The menu of a typed category field: the application's select menu right
// under the field, offering the category names.

#include <string>
#include <vector>

class QLineEdit;

namespace nurv {

inline constexpr int kCategoryMenuWidth = 240;

// Opens the select menu 240 wide under the field, every name enabled and the
// field's text as the current value; a chosen name goes into the field when
// it is still there. Nothing opens for a field that is not on screen.
void chooseProductCategoryFromMenu(QLineEdit* field, const std::vector<std::string>& categories);

}  // namespace nurv
