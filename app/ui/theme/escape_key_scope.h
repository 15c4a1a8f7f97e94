#pragma once
// Escape (no modifier, repeats included) closes the top route of the
// application: the modal dialog on top. With nothing open it does nothing.
// A dialog that routes its own close (a close guard) offers the invokable
// `requestRouteClose`; any other dialog is rejected. A widget that takes the
// whole keyboard keeps its Escape.

#include <QObject>

class QDialog;

namespace nurv {

class EscapeKeyScope : public QObject {
    Q_OBJECT
public:
    explicit EscapeKeyScope(QObject* parent = nullptr);
    ~EscapeKeyScope() override;

    // The dialog on top of the application, or nullptr.
    static QDialog* topRoute();
    // Closes the top route; false when there was none.
    static bool closeTopRoute();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace nurv
