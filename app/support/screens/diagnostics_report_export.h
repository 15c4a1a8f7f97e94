#pragma once
// The save of one "collect_diagnostics" report of a support device to a
// JSON file, for the reports dialog's save button: the file is
// {"format": "nurv.support-diagnostics.v1", "command": <the report as the
// server returned it>} with an indent of two blanks.

#include "core/base/json.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kDiagnosticsExportFormat = "nurv.support-diagnostics.v1";
inline constexpr const char* kDiagnosticsExportTitle = "Сохранить диагностику NURV";
inline constexpr const char* kDiagnosticsExportFailedText = "Не удалось сохранить файл диагностики.";

// The save-file dialog as the export asks it: the chosen path, none when
// cancelled (the reports dialog passes the application's own).
class DiagnosticsSaveFileDialog {
public:
    virtual ~DiagnosticsSaveFileDialog() = default;
    virtual std::optional<QString> askSavePath(const QString& title, const QString& proposedName,
                                               const QStringList& extensions) = 0;
};

// Only a finished report ("succeeded" or "failed") whose result does not say
// "restricted": true.
bool canExportDiagnosticsReport(const Json& report);
// "nurv-diagnostics-" + the id with every character outside [A-Za-z0-9_-]
// as "_" (a missing id gives "null") + ".json".
QString diagnosticsExportFileName(const Json& report);

// The reports dialog's part of an export: the running flag and the error line.
struct DiagnosticsExportState {
    bool exporting = false;
    QString errorText;
    // The file written by the last export; empty when none was.
    QString savedPath;
};

// Nothing without a report, while an export runs, or for a report that
// cannot be exported; a cancelled dialog ends quietly; a failed dialog or
// write sets the error line.
void exportSupportDiagnosticsReport(const std::optional<Json>& report, DiagnosticsExportState& state,
                                    DiagnosticsSaveFileDialog& dialog);

}  // namespace nurv
