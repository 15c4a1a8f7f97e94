#pragma once
// Reads what a program on an X display put on the clipboard, as another
// program pastes it: the test sees a field's text through the display.

#include <QByteArray>

#include <functional>
#include <optional>
#include <string>

namespace nurv::host {

// The UTF-8 text the CLIPBOARD selection of `display` holds; none when
// nobody owns it, the owner gives no text, or `ended` holds before the
// owner answered.
std::optional<std::string> clipboardText(const QByteArray& display, const std::function<bool()>& ended);

}  // namespace nurv::host
