#pragma once
// A titled card with a description and "Скачать CSV" that starts one
// export at a time ("Подготовка…" while it runs). A failed export clears the
// busy state and goes to the caller's failure report; it never leaves the
// press handler (which would end the program).

#include <QCoroTask>
#include <QFrame>

#include <exception>
#include <functional>

class QLabel;

namespace nurv {

class AsyncExportButton;

inline constexpr const char* kCsvExportButtonText = "Скачать CSV";

struct CsvExportCardInputs {
    QString title;
    QString description;
    bool enabled = true;
    std::function<QCoro::Task<void>()> exportAction;
    // Where a failed export is reported (the shell's error dialog); empty:
    // the failure is dropped once busy is cleared.
    std::function<void(std::exception_ptr)> reportFailure;
};

class CsvExportCard : public QFrame {
    Q_OBJECT
public:
    explicit CsvExportCard(CsvExportCardInputs inputs, QWidget* parent = nullptr);
    void setInputs(CsvExportCardInputs inputs);

    // The press: nothing while busy or disabled; else the export awaited
    // with busy set, cleared at its end (also after a failure).
    QCoro::Task<void> runCsvExport();
    bool busy() const { return busy_; }
    AsyncExportButton* button() const { return button_; }

private:
    void refresh();

    CsvExportCardInputs inputs_;
    bool busy_ = false;
    QLabel* title_;
    QLabel* description_;
    AsyncExportButton* button_;
};

}  // namespace nurv
