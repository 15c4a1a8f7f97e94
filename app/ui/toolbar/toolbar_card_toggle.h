#pragma once
// The "Карточка" toggle of a toolbar: shows or hides the record card.

#include <QPushButton>

#include <functional>

namespace nurv {

class ToolbarCardToggle : public QPushButton {
    Q_OBJECT
public:
    ToolbarCardToggle(bool selected, std::function<void()> onPressed, QWidget* parent = nullptr);
};

}  // namespace nurv
