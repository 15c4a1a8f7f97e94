#include "ui/callbacks/screen_handlers.h"

#include "core/base/text.h"
#include "core/errors/person_error_text.h"

#include <QSaveFile>
#include <QString>

#include <exception>

namespace nurv {
namespace {

void writeFlushed(const std::string& path, const std::string& text) {
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error(file.errorString().toStdString());
    if (file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.flush() || !file.commit()) {
        throw std::runtime_error(file.errorString().toStdString());
    }
}

}  // namespace

QCoro::Task<void> saveCsvExport(CsvExportHooks hooks, std::string exportName, std::function<Json()> rows) {
    const std::optional<std::string> path = hooks.choosePath("Сохранить CSV", "nurv_" + exportName + ".csv", "csv");
    if (!path) co_return;
    std::string failure;
    try {
        QCoro::Task<std::string> encoding = hooks.encodeCsvRows(rows());
        const std::string bytes = co_await std::move(encoding);
        writeFlushed(*path, bytes);
    } catch (const std::exception& error) {
        failure = personErrorText(error);
    } catch (...) {
        failure = "unknown error";
    }
    const bool mounted = !hooks.isMounted || hooks.isMounted();
    if (failure.empty()) {
        if (mounted) hooks.showNotice("CSV сохранен: " + *path);
        co_return;
    }
    if (hooks.debugLog) hooks.debugLog("CSV export failed: " + failure);
    if (mounted) hooks.showNotice("Не удалось сохранить CSV. Попробуйте ещё раз.");
}

QCoro::Task<void> exportInventoryCsv(CsvExportHooks hooks, InventoryExportSource source) {
    std::vector<InventoryItemRecord> items = source.shown;
    if (source.loadInventory) {
        QCoro::Task<std::vector<InventoryItemRecord>> loading = source.loadInventory();
        items = co_await std::move(loading);
    }
    if (hooks.isMounted && !hooks.isMounted()) co_return;
    std::function<Json()> rows = [items = std::move(items), build = source.inventoryCsvRows] { return build(items); };
    co_await saveCsvExport(std::move(hooks), "inventory", std::move(rows));
}

void saveSignedPartnerContract(const ContractSaveHooks& hooks, const std::string& version,
                               const std::string& signedText) {
    const auto path = hooks.choosePath("Сохранить подписанный договор", "Договор_партнёра_v" + version + ".txt", "txt");
    if (!path) return;
    try {
        writeFlushed(*path, signedText);
    } catch (const std::exception&) {
        hooks.showFailure("Не удалось сохранить файл",
                          "Выбери другую папку и повтори. Подписанный договор остаётся доступен в программе.",
                          "Понятно");
        return;
    }
    if (hooks.showSaved) hooks.showSaved("Договор сохранён: " + *path);
}

QCoro::Task<void> deleteRentalPointAction(RentalPointEntry point, PointsAdminHooks hooks) {
    const std::string text = "«" + point.name +
                             "» исчезнет из выбора для новых операций. Её ID и вся история останутся в базе. Если на "
                             "точке есть действующие прокаты, ремонты, сотрудники, устройства или остатки, сервер "
                             "безопасно отклонит удаление и покажет, что нужно перенести.";
    QCoro::Task<bool> asked = hooks.confirm("Удалить точку из рабочих?", text, "Отмена", "Вывести из работы");
    const bool confirmed = co_await std::move(asked);
    if (confirmed) co_await hooks.archiveRentalPoint(point.id);
}

QCoro::Task<void> renameRentalPointAction(RentalPointEntry point, PointsAdminHooks hooks) {
    QCoro::Task<std::optional<std::string>> asked =
        hooks.askPointName("Переименовать точку", "Сохранить название",
                           "ID точки не изменится. Все старые прокаты, ремонты, кассовые и складские "
                           "операции останутся связаны с этой точкой.",
                           point.name);
    const std::optional<std::string> name = co_await std::move(asked);
    // A blank or unchanged name makes no call.
    if (!name || trimText(*name).empty() || *name == point.name) co_return;
    co_await hooks.renameRentalPoint(point.id, *name);
}

QCoro::Task<void> createRentalPointAction(PointsAdminHooks hooks) {
    QCoro::Task<std::optional<std::string>> asked = hooks.askPointName("Новая точка", "Создать", "", "");
    const std::optional<std::string> name = co_await std::move(asked);
    if (!name || trimText(*name).empty()) co_return;
    co_await hooks.createRentalPoint(*name);
}

}  // namespace nurv
