#pragma once
// The search box of a toolbar: a dense, filled list search field of the
// given width, 46 px high. Its clear button is a cross drawn in the field's
// muted ink (`drawnCrossIcon`): the style's own clear icon is read from an
// image file, which loaded every image plugin on the first field shown.

#include "ui/fields/list_search_field.h"

#include <QWidget>

namespace nurv {

struct ToolbarSearchFieldOptions {
    QLineEdit* controller = nullptr;
    QString hint;
    bool enabled = true;
    int width = 260;
    ListSearchField::TextCallback onChanged;
    ListSearchField::TextCallback onSubmitted;
};

class ToolbarSearchField : public QWidget {
    Q_OBJECT
public:
    explicit ToolbarSearchField(ToolbarSearchFieldOptions options, Clock& clock = Clock::system(),
                                QWidget* parent = nullptr);
    ListSearchField* field() const { return field_; }

private:
    ListSearchField* field_;
};

}  // namespace nurv
