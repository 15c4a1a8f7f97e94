/*
 * Checks how passport scans and picked photos become rows in client_photo_outbox, and what the
 * shell shows and logs on the way. A test holds the scan as a Completion, so it can look at the
 * shell while the scan is running, then set a result and let the flow finish. While a scan runs
 * the client's id stands in the shell's scanning set. Success, cancellation and failure all have
 * to take it out again, except when the shell is gone.
 */
#include "clients/flow/client_photo_flows.h"

#include "core/async/async_completion.h"
#include "core/async/background_worker_pool.h"
#include "core/text/base64.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "clients_fixture.h"
#include "fake_client_shell.h"
#include "support/async_test.h"

namespace nurv::testing {
namespace {

// A small JPEG-looking file: its first bytes and a tail.
const std::string kFlowScanBytes = std::string("\xFF\xD8\xFF\xE0", 4) + "scan-of-a-passport-page";
const char kFlowPassportNumber[] = "4510 123456";

class ClientPhotoFlowsTest : public ClientsDatabaseTest {
protected:
    void SetUp() override {
        ClientsDatabaseTest::SetUp();
        shell = newShell();
    }
    void TearDown() override {
        shell.reset();
        ClientsDatabaseTest::TearDown();
    }
    // Lives in memory only and has no row in the database. Its id 41 is what the log lines and the
    // scanning set show, and it carries a passport number so that a leak into the log could be
    // noticed.
    ClientRecord client() {
        ClientRecord record;
        record.id = 41;
        record.last_name = "Иванов";
        record.first_name = "Иван";
        record.local_client_id = "5f0c1a2e-0000-4000-8000-000000000041";
        record.passport = kFlowPassportNumber;
        return record;
    }
    // The temporary stream is closed at the end of its statement, so the returned path names a
    // finished file. Empty bytes still create the file, with length zero.
    std::string writeFile(const std::string& name, const std::string& bytes) {
        const std::filesystem::path path = tempPath(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    // Gives a count, a space and the kinds, for example "1 passport/Pending". With no rows
    // group_concat is NULL, which would swallow the count too; IFNULL keeps it, so an empty table
    // reads "0 " with the space at the end.
    std::string photoRows() {
        return sql(
            "SELECT COUNT(*) || ' ' || IFNULL(group_concat(photo_kind || '/' || status), '') FROM "
            "client_photo_outbox");
    }
    std::unique_ptr<FakeClientShell> newShell() {
        return std::make_unique<FakeClientShell>(*database, clock, *identity, *store);
    }
    std::unique_ptr<FakeClientShell> shell;
};

TEST_F(ClientPhotoFlowsTest, AScanFinishedAfterTheSaveIsAPendingPassportRowOnEitherBackend) {
    const std::string scanned = writeFile("client_scan_1.jpg", kFlowScanBytes);
    const std::string base64 = encodeBase64Url(kFlowScanBytes).substr(0, 12);
    for (const BackendKind backend : {BackendKind::next, BackendKind::legacy}) {
        SCOPED_TRACE(enumText(backend));
        // A new shell does not empty the table, so without this the second backend would count two
        // rows.
        db().execute("DELETE FROM client_photo_outbox");
        shell = newShell();
        shell->backend = backend;
        Completion<std::optional<std::string>> scan;
        // The call runs as far as the unfinished scan and then hands control back, so the checks
        // below see the state in between. The task works on this shell, which therefore must not
        // be replaced before the task ends.
        QCoro::Task<void> attaching = attachNewClientPhotoOrScan(*shell, client(), scan.wait(), std::nullopt);

        // Saved, the scan still running: the client is marked, nothing queued.
        EXPECT_EQ(shell->scanning, std::set<std::int64_t>{41});
        EXPECT_EQ(shell->notices, std::vector<std::string>{kPassportScanInBackgroundNotice});
        EXPECT_EQ(photoRows(), "0 ");

        // The spaces around the path must be trimmed, otherwise the file would not be found.
        scan.setValue(" " + scanned + " ");
        runTask(std::move(attaching));
        EXPECT_EQ(photoRows(), "1 passport/Pending");
        const std::string dataUrl = sql("SELECT data_url FROM client_photo_outbox");
        ASSERT_EQ(dataUrl.rfind("data:image/jpeg;base64,", 0), 0u);
        // Everything after the first comma is the encoded content; decoding it must give back
        // exactly the bytes of the file.
        EXPECT_EQ(decodeBase64(dataUrl.substr(dataUrl.find(',') + 1)), kFlowScanBytes);
        EXPECT_EQ(shell->notices.back(), std::string(kPassportScanAddedNotice) + "Иванов Иван");
        EXPECT_TRUE(shell->scanning.empty());
        EXPECT_EQ(shell->queueReloads, 1);
        EXPECT_EQ(shell->log, std::vector<std::string>{"client_photo:queued client_id=41"});
        for (const std::string& line : shell->log) {
            // The record's passport starts with 4510, so a log line quoting it would be caught
            // here.
            EXPECT_EQ(line.find("4510"), std::string::npos) << line;
            EXPECT_EQ(line.find(base64), std::string::npos) << line;
        }
    }
}

TEST_F(ClientPhotoFlowsTest, ScanOutcomesThatQueueNothing) {
    const std::string empty = writeFile("client_scan_empty.jpg", "");
    const struct {
        const char* name;
        std::optional<std::string> path;
        bool fails;
        std::string notice;
        std::string logStart;
    } cases[] = {
        {"cancelled", std::nullopt, false, kPassportScanCancelledNotice, ""},
        {"blank path", std::string("  "), false, kPassportScanCancelledNotice, ""},
        {"scanner failure", std::nullopt, true, kPassportScanAttachFailedNotice,
         "client_photo:scan_attach_error client_id=41 Сканер вернул ошибку"},
        {"empty scan file", empty, false, kPassportScanAttachFailedNotice,
         "client_photo:scan_attach_error client_id=41 Фото пустое"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shell = newShell();
        Completion<std::optional<std::string>> scan;
        // The outcome is settled before the flow starts, so the wait ends at once, with a value or
        // with an exception.
        if (c.fails) {
            scan.setError(std::make_exception_ptr(ScanFailure("Сканер вернул ошибку")));
        } else {
            scan.setValue(c.path);
        }
        runTask(attachScannedPassportPhoto(*shell, client(), scan.wait()));
        EXPECT_EQ(shell->notices.back(), c.notice);
        // The whole last line is compared, and an empty expectation means nothing was logged:
        // cancelling is not an error, while a failing scanner and an empty file are.
        EXPECT_EQ(shell->log.empty() ? std::string() : shell->log.back(), c.logStart);
        EXPECT_TRUE(shell->scanning.empty());
        // The same number for all four cases, so failure and cancellation refresh the dialog as
        // often as each other.
        EXPECT_EQ(shell->dialogRebuilds, 2);
        EXPECT_EQ(photoRows(), "0 ");
    }
}

TEST_F(ClientPhotoFlowsTest, AScanEndingAfterTheShellIsGoneStillQueuesButTellsNobody) {
    Completion<std::optional<std::string>> scan;
    QCoro::Task<void> attaching = attachScannedPassportPhoto(*shell, client(), scan.wait());
    // Switched off only after the flow has started, which is why the first notice is still
    // recorded below and the final one is not.
    shell->mounted = false;
    scan.setValue(writeFile("late.jpg", kFlowScanBytes));
    runTask(std::move(attaching));
    EXPECT_EQ(photoRows(), "1 passport/Pending");
    EXPECT_EQ(shell->notices, std::vector<std::string>{kPassportScanInBackgroundNotice});
    EXPECT_EQ(shell->scanning, std::set<std::int64_t>{41});  // the shell's state is gone with it
}

TEST_F(ClientPhotoFlowsTest, APickedPhotoWinsOverTheScanAndItsFailureIsTold) {
    Completion<std::optional<std::string>> scan;
    // The scan has no result at this point, yet runTask returns: with a picked file the flow does
    // not wait for the scanner.
    runTask(attachNewClientPhotoOrScan(*shell, client(), scan.wait(), " " + writeFile("picked.jpg", kFlowScanBytes)));
    EXPECT_EQ(photoRows(), "1 passport/Pending");
    EXPECT_EQ(shell->notices, std::vector<std::string>{kPassportPhotoQueuedNotice});
    EXPECT_TRUE(shell->scanning.empty());
    scan.setValue(std::nullopt);  // the unused scan ends; nothing more is queued
    EXPECT_EQ(photoRows(), "1 passport/Pending");

    // Same shell and same table as above, so the one row expected afterwards is the earlier photo
    // and the empty file added nothing.
    runTask(attachNewClientPhotoOrScan(*shell, client(), std::nullopt, writeFile("empty.jpg", "")));
    EXPECT_EQ(shell->notices.back(), kPassportPhotoAttachFailedNotice);
    EXPECT_EQ(shell->log.back(), "client_photo:attach_error client_id=41 Фото пустое");
    EXPECT_EQ(photoRows(), "1 passport/Pending");

    // Neither a file nor a scan: nothing at all.
    const std::size_t notices = shell->notices.size();
    // A path of spaces counts as no file; the number of notices is compared because the list
    // already holds earlier ones.
    runTask(attachNewClientPhotoOrScan(*shell, client(), std::nullopt, std::string("  ")));
    EXPECT_EQ(shell->notices.size(), notices);
}

TEST_F(ClientPhotoFlowsTest, TheCardsAddPhotoAction) {
    ClientRecord unsynced = client();
    // Without this id the client cannot be addressed on the new API, although the numeric id is
    // still there.
    unsynced.local_client_id.reset();
    const std::string face = writeFile("face.jpg", kFlowScanBytes);
    const struct {
        const char* name;
        std::optional<ClientRecord> selected;
        std::optional<std::string> picked;
        // How often the file picker opens. With no client selected it does not open; a client
        // without a server id is refused only after a file was picked.
        int picks;
        std::string notice;
        std::string busyError;
        std::string rows;
    } cases[] = {
        {"no client", std::nullopt, face, 0, kClientPhotoNoClientNotice, "", "0 "},
        {"picker cancelled", client(), std::nullopt, 1, kClientPhotoNotPickedNotice, "", "0 "},
        {"client not on the server yet", unsynced, face, 1, "",
         "Фото не добавлено: Client does not have a new API entity id", "0 "},
        {"picked", client(), face, 1, kClientPhotoQueuedNotice, "", "1 face/Pending"},
    };
    // The photo table is not cleared between cases, so the one case that adds a row has to remain
    // the last.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shell = newShell();
        shell->selected = c.selected;
        shell->picked = c.picked;
        runTask(addClientPhotoFromFile(*shell));
        EXPECT_EQ(shell->picks, c.picks);
        EXPECT_EQ(shell->notices.empty() ? std::string() : shell->notices.back(), c.notice);
        EXPECT_EQ(shell->busyErrors.empty() ? std::string() : shell->busyErrors.back(), c.busyError);
        EXPECT_EQ(photoRows(), c.rows);
        // The queue is reloaded only when a row was really added.
        EXPECT_EQ(shell->queueReloads, c.rows == "0 " ? 0 : 1);
    }
}

TEST_F(ClientPhotoFlowsTest, TheCardsScanActionEndsItsBusyActionWhileTheScanRuns) {
    // No client is selected yet, so the action must stop with a notice before it touches the
    // scanner.
    runTask(startClientPassportScan(*shell));
    EXPECT_EQ(shell->notices, std::vector<std::string>{kClientPhotoNoClientNotice});
    EXPECT_EQ(shell->scanner.started, 0);

    shell->selected = client();
    runTask(startClientPassportScan(*shell));
    // The scan has no result yet, but the action is over and the card is usable again; the waiting
    // part sits in the background list.
    EXPECT_FALSE(shell->busy);
    EXPECT_EQ(shell->scanner.started, 1);
    EXPECT_EQ(shell->log, std::vector<std::string>{"client_photo:scan_start client_id=41"});
    EXPECT_EQ(shell->scanning, std::set<std::int64_t>{41});
    ASSERT_EQ(shell->background.size(), 1u);

    // Now the scanner delivers its file, and running the parked task queues the photo and clears
    // the mark.
    shell->scanner.result.setValue(writeFile("client_scan_2.jpg", kFlowScanBytes));
    runTask(std::move(shell->background.front()));
    EXPECT_EQ(photoRows(), "1 passport/Pending");
    EXPECT_TRUE(shell->scanning.empty());
}

}  // namespace
}  // namespace nurv::testing
