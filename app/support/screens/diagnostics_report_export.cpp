#include "support/screens/diagnostics_report_export.h"

#include <QSaveFile>

#include <stdexcept>

namespace nurv {

namespace {

void writeDiagnosticsFile(const QString& path, const Json& report) {
    Json document = Json::object();
    document["format"] = kDiagnosticsExportFormat;
    document["command"] = report;
    const std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot open " + path.toStdString());
    const QByteArray bytes = QByteArray::fromStdString(text);
    if (file.write(bytes) != bytes.size()) throw std::runtime_error("cannot write " + path.toStdString());
    // The commit flushes the file to disk before it replaces the old one.
    if (!file.commit()) throw std::runtime_error("cannot commit " + path.toStdString());
}

}  // namespace

bool canExportDiagnosticsReport(const Json& report) {
    if (!report.is_object()) return false;
    const auto status = report.find("status");
    if (status == report.end() || !status->is_string()) return false;
    const std::string word = status->get<std::string>();
    if (word != "succeeded" && word != "failed") return false;
    const auto result = report.find("result");
    if (result != report.end() && result->is_object()) {
        const auto restricted = result->find("restricted");
        if (restricted != result->end() && restricted->is_boolean() && restricted->get<bool>()) return false;
    }
    return true;
}

QString diagnosticsExportFileName(const Json& report) {
    std::string id = "null";
    if (report.is_object() && report.contains("id") && !report.at("id").is_null()) {
        const Json& value = report.at("id");
        id = value.is_string() ? value.get<std::string>() : value.dump();
    }
    QString safe;
    for (const QChar ch : QString::fromStdString(id)) {
        const bool kept =
            (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) || (ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) ||
            (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || ch == QLatin1Char('_') || ch == QLatin1Char('-');
        safe += kept ? ch : QLatin1Char('_');
    }
    return QStringLiteral("nurv-diagnostics-") + safe + QStringLiteral(".json");
}

void exportSupportDiagnosticsReport(const std::optional<Json>& report, DiagnosticsExportState& state,
                                    DiagnosticsSaveFileDialog& dialog) {
    if (!report || state.exporting || !canExportDiagnosticsReport(*report)) return;
    state.exporting = true;
    try {
        const std::optional<QString> path = dialog.askSavePath(
            QString::fromUtf8(kDiagnosticsExportTitle), diagnosticsExportFileName(*report), {QStringLiteral("json")});
        if (path) {
            writeDiagnosticsFile(*path, *report);
            state.savedPath = *path;
        }
    } catch (...) {
        state.errorText = QString::fromUtf8(kDiagnosticsExportFailedText);
    }
    state.exporting = false;
}

}  // namespace nurv
