/*
 * Checks the actions behind screen buttons: CSV exports, saving a signed contract and changing
 * rental points. Each action gets its dialogs, messages and changes as hooks, so a test answers in
 * place of the person and records what was called, while the files are really written to a
 * temporary folder. Coroutine actions run to their end through runTask before anything is checked.
 * A cancelled dialog has to end an action without a change or a message.
 */
#include "ui/callbacks/screen_handlers.h"

#include "support/async_test.h"
#include "support/temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace nurv {
namespace {

Json twoRows() { return Json::array({Json::array({"id", "name"}), Json::array({"1", "Stels"})}); }
// Fails while the rows are being built, when the path is already chosen but nothing is written
// yet.
Json failingRows() { throw std::runtime_error("database is locked"); }

class CsvExportTest : public testing::TempDirTest {
protected:
    // Every set of hooks writes to the same members, so the records add up over several exports in
    // one test unless they are cleared. The hooks point at the fixture and read mounted when they
    // are called, so a test can change it beforehand.
    CsvExportHooks hooks(std::optional<std::string> path) {
        CsvExportHooks h;
        h.choosePath = [this, path](const std::string& title, const std::string& name, const std::string& ext) {
            asked.push_back(title + "|" + name + "|" + ext);
            return path;
        };
        // Stands in for the worker's encoder: one line per row.
        h.encodeCsvRows = [this](Json rows) -> QCoro::Task<std::string> {
            // The coroutine reaches the fixture through the lambda object, so the hooks must stay
            // alive until it has finished.
            ++encodings;
            std::string text;
            // Takes two text cells from each row and does no quoting. A cell holding a number
            // would make get throw, which is why ids are turned into strings before they go into
            // the rows.
            for (const Json& row : rows)
                text += row.at(0).get<std::string>() + ";" + row.at(1).get<std::string>() + "\n";
            co_return text;
        };
        h.showNotice = [this](const std::string& text) { notices.push_back(text); };
        h.debugLog = [this](const std::string& text) { logs.push_back(text); };
        h.isMounted = [this] { return mounted; };
        return h;
    }
    std::vector<std::string> asked, notices, logs;
    int encodings = 0;
    bool mounted = true;
};

TEST_F(CsvExportTest, SavesCancelsAndReportsFailures) {
    const std::string path = (tempDir() / "out.csv").string();
    testing::runTask(saveCsvExport(hooks(path), "inventory", twoRows));
    EXPECT_EQ(asked, (std::vector<std::string>{"Сохранить CSV|nurv_inventory.csv|csv"}));
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("id;name\n1;Stels\n"));
    EXPECT_EQ(notices, (std::vector<std::string>{"CSV сохранен: " + path}));

    // A cancelled dialog builds no rows and shows nothing.
    notices.clear();
    int built = 0;
    testing::runTask(saveCsvExport(hooks(std::nullopt), "inventory", [&built] {
        ++built;
        return twoRows();
    }));
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(built, 0);
    // Still the one from the first export, so the cancelled one did not reach the encoder.
    EXPECT_EQ(encodings, 1);

    // The person gets a general text, and the exception's own message goes to the log.
    testing::runTask(saveCsvExport(hooks((tempDir() / "x.csv").string()), "cash", failingRows));
    EXPECT_EQ(notices, (std::vector<std::string>{"Не удалось сохранить CSV. Попробуйте ещё раз."}));
    EXPECT_EQ(logs, (std::vector<std::string>{"CSV export failed: database is locked"}));
    // A failure before the write must not leave an empty file at the chosen path.
    EXPECT_FALSE(QFile::exists(QString::fromStdString((tempDir() / "x.csv").string())));

    notices.clear();
    mounted = false;  // the screen is gone: nothing shows
    // The folder does not exist, so here the write itself fails. The notice is held back because
    // the screen is gone, but the log still grows from one entry to two.
    testing::runTask(saveCsvExport(hooks((tempDir() / "missing" / "y.csv").string()), "cash", twoRows));
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(logs.size(), 2u);
}

TEST_F(CsvExportTest, InventoryExportPrefersTheFreshList) {
    InventoryItemRecord shownItem;
    shownItem.id = 1;
    shownItem.name = "Shown";
    InventoryItemRecord freshItem;
    freshItem.id = 2;
    freshItem.name = "Fresh";
    const auto rowsOf = [](const std::vector<InventoryItemRecord>& items) {
        Json rows = Json::array({Json::array({"id", "name"})});
        for (const InventoryItemRecord& item : items) rows.push_back(Json::array({std::to_string(item.id), item.name}));
        return rows;
    };
    const auto read = [](const std::string& path) {
        QFile file(QString::fromStdString(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const std::string path = (tempDir() / "inventory.csv").string();

    // Without a loader the export falls back to the list shown on the screen.
    InventoryExportSource shownOnly{{}, {shownItem}, rowsOf};
    testing::runTask(exportInventoryCsv(hooks(path), shownOnly));
    EXPECT_EQ(read(path), QByteArray("id;name\n1;Shown\n"));

    InventoryExportSource loaded = shownOnly;
    // The item is copied into the lambda, which lives in the source for as long as the export
    // runs.
    loaded.loadInventory = [freshItem]() -> QCoro::Task<std::vector<InventoryItemRecord>> {
        co_return std::vector<InventoryItemRecord>{freshItem};
    };
    testing::runTask(exportInventoryCsv(hooks(path), loaded));
    // The shown item is still in the source, so its absence proves that the fresh list replaces it
    // and is not merged with it. The path is the same as before, so the earlier content must be
    // gone too.
    EXPECT_EQ(read(path), QByteArray("id;name\n2;Fresh\n"));
    EXPECT_EQ(asked.back(), "Сохранить CSV|nurv_inventory.csv|csv");

    // A failing loader fails the action before any dialog opens.
    const std::size_t dialogs = asked.size();
    loaded.loadInventory = []() -> QCoro::Task<std::vector<InventoryItemRecord>> {
        throw std::runtime_error("cache closed");
        // Not reached, but it makes the lambda a coroutine: the exception is kept in the task and
        // comes out when the task is awaited, not from the call to the loader.
        co_return std::vector<InventoryItemRecord>{};
    };
    // Unlike failing rows, which end in a notice and a log entry, a failing loader passes its
    // exception on to the caller.
    EXPECT_THROW(testing::runTask(exportInventoryCsv(hooks((tempDir() / "failed.csv").string()), loaded)),
                 std::runtime_error);
    EXPECT_EQ(asked.size(), dialogs);
    EXPECT_FALSE(QFile::exists(QString::fromStdString((tempDir() / "failed.csv").string())));
}

TEST_F(CsvExportTest, SignedPartnerContract) {
    std::vector<std::string> failures;
    ContractSaveHooks hooks;
    std::optional<std::string> path = (tempDir() / "contract.txt").string();
    // Captures by reference, so assigning path further down changes what the next dialog answers.
    hooks.choosePath = [&](const std::string& title, const std::string& name, const std::string& ext) {
        asked.push_back(title + "|" + name + "|" + ext);
        return path;
    };
    hooks.showFailure = [&](const std::string& title, const std::string&, const std::string& button) {
        failures.push_back(title + "|" + button);
    };
    std::vector<std::string> saved;
    hooks.showSaved = [&](const std::string& text) { saved.push_back(text); };
    saveSignedPartnerContract(hooks, "3", "Договор подписан");
    EXPECT_EQ(asked, (std::vector<std::string>{"Сохранить подписанный договор|Договор_партнёра_v3.txt|txt"}));
    // The person is told where the file went, and only when it was written.
    EXPECT_EQ(saved, (std::vector<std::string>{"Договор сохранён: " + *path}));
    QFile file(QString::fromStdString(*path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes are decoded as UTF-8 before comparing, so a file written in another encoding would
    // fail here.
    EXPECT_EQ(QString::fromUtf8(file.readAll()), QStringLiteral("Договор подписан"));
    // A missing folder is not created; the save ends in the failure dialog and the list of saved
    // notices stays at one.
    path = (tempDir() / "no-such-folder" / "c.txt").string();
    saveSignedPartnerContract(hooks, "3", "x");
    EXPECT_EQ(failures, (std::vector<std::string>{"Не удалось сохранить файл|Понятно"}));
    EXPECT_EQ(saved.size(), 1u);
    path = std::nullopt;
    saveSignedPartnerContract(hooks, "3", "x");
    // Cancelling is not a failure, so the count stays at the one from the missing folder.
    EXPECT_EQ(failures.size(), 1u);
}

// Wraps a ready value in a task, so that an ordinary lambda can serve as a hook that returns one.
// The value is taken by copy and belongs to the coroutine.
template <typename T>
QCoro::Task<T> answered(T value) {
    co_return value;
}

QCoro::Task<void> finishedStep() { co_return; }

TEST(PointsAdminActions, OnlyRealChangesAndExplicitConfirmationsCall) {
    // One list for questions and changes, so the final comparison also proves that each change
    // comes after its question.
    std::vector<std::string> calls;
    std::optional<std::string> answer;
    bool confirmed = false;
    PointsAdminHooks hooks;
    hooks.askPointName = [&](std::string title, std::string, std::string, std::string prefill) {
        calls.push_back("ask " + title + " [" + prefill + "]");
        return answered(answer);
    };
    hooks.confirm = [&](std::string title, std::string text, std::string, std::string ok) {
        // Keeps the title, the button and the first word of the text, which is the quoted name:
        // "Удалить точку из рабочих?", "Вывести из работы" and "«Набережная»" make one entry. A
        // text without a blank would be kept whole, since substr accepts npos as a length.
        calls.push_back("confirm " + title + " " + ok + " " + text.substr(0, text.find(' ')));
        return answered(confirmed);
    };
    hooks.archiveRentalPoint = [&](std::int64_t id) {
        calls.push_back("archive " + std::to_string(id));
        return finishedStep();
    };
    hooks.renameRentalPoint = [&](std::int64_t id, std::string n) {
        calls.push_back("rename " + std::to_string(id) + " " + n);
        return finishedStep();
    };
    hooks.createRentalPoint = [&](std::string n) {
        calls.push_back("create " + n);
        return finishedStep();
    };
    const RentalPointEntry point{7, "Набережная"};

    // The unchanged name and the blank one are each asked for but rename nothing; the third answer
    // differs and gives "rename 7 Парк".
    answer = "Набережная";
    testing::runTask(renameRentalPointAction(point, hooks));
    answer = "  ";
    testing::runTask(renameRentalPointAction(point, hooks));
    answer = "Парк";
    testing::runTask(renameRentalPointAction(point, hooks));
    // Still unconfirmed, so this adds the question alone. The confirmed call after it asks again
    // and then archives point 7.
    testing::runTask(deleteRentalPointAction(point, hooks));
    confirmed = true;
    testing::runTask(deleteRentalPointAction(point, hooks));
    // A cancelled question creates nothing, which is why two "ask Новая точка []" entries stand
    // before the single create. The empty brackets show that a new point starts without a
    // suggested name.
    answer = std::nullopt;
    testing::runTask(createRentalPointAction(hooks));
    answer = "Вокзал";
    testing::runTask(createRentalPointAction(hooks));
    EXPECT_EQ(calls,
              (std::vector<std::string>{"ask Переименовать точку [Набережная]", "ask Переименовать точку [Набережная]",
                                        "ask Переименовать точку [Набережная]", "rename 7 Парк",
                                        "confirm Удалить точку из рабочих? Вывести из работы «Набережная»",
                                        "confirm Удалить точку из рабочих? Вывести из работы «Набережная»", "archive 7",
                                        "ask Новая точка []", "ask Новая точка []", "create Вокзал"}));
}

}  // namespace
}  // namespace nurv
