#pragma once
// The catalogue editor as a dialog over another form (referral sources,
// service, part and expense categories): a flat editor of one kind that
// closes with the published document, or with nothing on "Закрыть". It
// lives with the editor here, not in app/settings, because the client, cash
// and repair screens below settings open it.

#include "navigation/catalog/catalog_editor_list.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <optional>
#include <string>

namespace nurv {

class Clock;

class CatalogPickerDialog : public QDialog {
    Q_OBJECT
public:
    CatalogPickerDialog(std::string title, std::string idPrefix, CatalogRevisionOperations operations, Clock* clock,
                        QWidget* parent = nullptr, FailureLogLine log = {});

    // The published document once a save succeeded.
    const std::optional<CatalogDocument>& published() const { return published_; }
    CatalogEditorList* editor() const { return editor_; }

private:
    CatalogEditorList* editor_ = nullptr;
    std::optional<CatalogDocument> published_;
};

// Shows the dialog over the context's window; the published document, none
// when it was closed or the context went away. The editor's failures go
// to `log` with their own text.
QCoro::Task<std::optional<CatalogDocument>> openCatalogPickerDialog(QPointer<QWidget> context, std::string idPrefix,
                                                                    CatalogRevisionOperations operations,
                                                                    std::string title, Clock* clock,
                                                                    FailureLogLine log = {});

}  // namespace nurv
