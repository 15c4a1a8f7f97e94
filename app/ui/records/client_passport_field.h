#pragma once
// The passport text of the client card: read-only while locked (filled;
// only an administrator changes it), no input while not enabled.

#include <QPlainTextEdit>
#include <QWidget>

class QLabel;

namespace nurv {

class ClientPassportField : public QWidget {
    Q_OBJECT
public:
    ClientPassportField(QPlainTextEdit* controller, bool enabled, bool locked, QWidget* parent = nullptr);
    QPlainTextEdit* editor() const { return editor_; }
    QLabel* explanation() const { return explanation_; }

private:
    QPlainTextEdit* editor_;
    QLabel* explanation_;
};

}  // namespace nurv
