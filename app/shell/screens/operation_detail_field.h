#pragma once
// One labelled value of the operation details dialog: the label in small
// muted text above, the value in bold below ("—" when empty); a highlighted
// value (a rejection's reason) is drawn in the danger colour, heavier.

#include <QString>
#include <QWidget>

namespace nurv {

class OperationDetailField : public QWidget {
    Q_OBJECT
public:
    OperationDetailField(const QString& label, const QString& value, bool highlighted = false,
                         QWidget* parent = nullptr);
};

}  // namespace nurv
