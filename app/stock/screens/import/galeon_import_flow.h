#pragma once
// The supplier document import from the parts list: the right, the
// receiving point, the file (a hook: the platform's file dialog by default),
// the staged copy, the server's preview, the user's decisions, the apply
// with the local refresh, the notices, and the stage deleted whichever way
// the run ends.

#include "cache/store/rental_point.h"
#include "core/enums/enums_core.h"
#include "stock/galeon/galeon_import_stage.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

class AppShellRuntime;
class ShellStockActions;
struct LoginRecord;

struct ChosenGaleonDocument {
    std::string name;
    std::string path;
};

// Picks one document (xls, xlsx, csv, pdf); nothing when cancelled; a
// failure of the dialog is thrown.
using GaleonDocumentChooser = std::function<QCoro::Task<std::optional<ChosenGaleonDocument>>(QPointer<QWidget>)>;

struct GaleonImportHooks {
    // None: the platform's file dialog.
    GaleonDocumentChooser chooseDocument;
    GaleonStagePlace stagePlace;
};

// The signed-in administrator on the next backend: a super-administrator
// role word, or the create and edit rights of «Запчасти».
bool canManageStockOnNext(const LoginRecord* login, BackendKind backend);
bool canManageStockOnNext(AppShellRuntime& runtime);

// The session's current access token.
QCoro::Task<std::string> currentApiAccessToken(AppShellRuntime* runtime);

// A modal notice with the title, the selectable body and «Закрыть».
QCoro::Task<void> showGaleonImportNotice(QPointer<QWidget> context, std::string title, std::string body);

// «Куда принять товар» over the scope's points with a server id; nothing
// when cancelled or when there is none.
QCoro::Task<std::optional<RentalPoint>> chooseGaleonImportPoint(AppShellRuntime* runtime, QPointer<QWidget> context);

// The whole flow.
QCoro::Task<void> importGaleonDocument(std::shared_ptr<ShellStockActions> actions, QPointer<QWidget> context,
                                       std::shared_ptr<const GaleonImportHooks> hooks);

// The extension check: the text after the last "." (or the whole name),
// trimmed and lower-cased, is xls, xlsx, csv or pdf.
bool isSupportedGaleonDocumentName(const std::string& name);

}  // namespace nurv
