#pragma once
// A page another part of the program hands to the control centre: its key
// ("catalogs", "shift_settings", "client_documents", ...), its title and its
// builder, called when the page is first chosen.

#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace nurv {

struct ControlCentrePage {
    std::string key;
    QString title;
    std::function<QWidget*()> build;
};

}  // namespace nurv
