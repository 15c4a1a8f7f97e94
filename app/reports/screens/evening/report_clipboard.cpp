/*
 * Copies report text through Qt's clipboard and throws on failure, which writeReportClipboard
 * turns into a text.
 */
#include "reports/screens/evening/report_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

#include <stdexcept>

namespace nurv {

void SystemReportClipboard::writeText(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) throw std::runtime_error("no system clipboard");
    const QString value = QString::fromStdString(text);
    clipboard->setText(value);
    // setText returns no result, so reading the text back is how a refused write is noticed.
    if (clipboard->text() != value) throw std::runtime_error("the clipboard did not take the text");
}

ReportClipboard& systemReportClipboard() {
    static SystemReportClipboard clipboard;
    return clipboard;
}

}  // namespace nurv
