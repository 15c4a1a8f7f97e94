#pragma once
// The button that starts a long export once: its icon and label, or, while
// the export runs, a spinning sync icon and "Подготовка…"; a press while it
// runs does nothing. A failed action is written to the console output
// ("Async action failed: ") and the button is ready again.

#include <QCoroTask>
#include <QIcon>
#include <QPushButton>

#include <functional>

namespace nurv {

class SpinningIcon;

inline constexpr const char* kExportBusyText = "Подготовка…";

struct AsyncExportButtonInputs {
    QString label;
    QIcon icon;
    bool enabled = true;
    std::function<QCoro::Task<void>()> action;  // empty: the press starts nothing
};

class AsyncExportButton : public QPushButton {
    Q_OBJECT
public:
    explicit AsyncExportButton(AsyncExportButtonInputs inputs, QWidget* parent = nullptr);
    void setInputs(AsyncExportButtonInputs inputs);

    // The press: nothing while busy or disabled; else the action awaited
    // with the busy look, its failure caught and written out.
    QCoro::Task<void> runExportAction();
    bool busy() const { return busy_; }
    // The busy look without an action of the button's own (the CSV card
    // runs its export itself).
    void setBusyLook(bool busy);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    AsyncExportButtonInputs inputs_;
    bool busy_ = false;
    SpinningIcon* spinner_;
};

}  // namespace nurv
