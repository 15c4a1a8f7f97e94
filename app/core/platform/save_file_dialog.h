#pragma once
// The system save-file dialog as the exports ask it: a title, the proposed
// file name and the one allowed extension; the chosen path, or none when
// the person cancelled. The window stays locked while it is open. Views
// pass the toolkit's dialog; tests pass a fake.

#include <optional>
#include <string>

namespace nurv {

class SaveFileDialog {
public:
    virtual ~SaveFileDialog() = default;
    // Throws when the dialog cannot be opened.
    virtual std::optional<std::string> askSavePath(const std::string& title, const std::string& proposedName,
                                                   const std::string& extension) = 0;
};

}  // namespace nurv
