// One run through the mounted inventory section against the fake server:
// the administrator finds unit 42 by "042" and writes it off from its row
// menu, adds a new bike and syncs both, moves 42's number and QR sticker to
// the new bike after the server's preview, reads the sticker back from the
// new bike's card (zbarimg) and adds a photo in its gallery, whose
// thumbnail reads back as a small JPEG.

#include "core/photos/photo_store.h"
#include "inventory/card/bike_card_save.h"
#include "inventory/photos/bike_photo_service.h"
#include "inventory/screens/photos/bike_photo_gallery_host.h"
#include "inventory/screens/transfer/identity_source_card_dialog.h"
#include "inventory/screens/transfer/identity_transfer_confirm_dialog.h"
#include "ui/photos/client_photo_magnifier.h"

#include "inventory/inventory_window_support.h"
#include "inventory_section_fixture.h"
#include "support/bike_identity_transfer_routes.h"
#include "support/bike_photo_routes.h"

#include <QAction>
#include <QComboBox>
#include <QImageReader>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <filesystem>
#include <optional>

namespace nurv::testing {
namespace {

namespace fs = std::filesystem;

// Runs one long test in which each stage works on what the stage before left behind. The write-off
// and the new bike are staged in the outbox and synced; the cards then read from the cache set up
// the fake transfer routes, and their ids and revisions are what the recorded requests are
// compared with. The helpers find widgets by object name and click them, and the test waits on the
// event loop between an action and its result. The order is fixed: a row is selected before its
// card or transfer is opened, and the fake routes stand before the dialogs that call them.
constexpr const char* kNewBikeName = "Горный 29";
constexpr const char* kTransferReason = "Старая наклейка переклеена на новый велосипед";

// Taken by value, so the coroutine's frame holds its own list and does not depend on the fixture's
// member after the call.
QCoro::Task<std::vector<ChosenPhotoFile>> pickedPhotos(std::vector<ChosenPhotoFile> files) { co_return files; }

class InventorySectionChainWindowTest : public InventorySectionFixture {
protected:
    void SetUp() override {
        InventorySectionFixture::SetUp();
        PhotoStoreSettings settings;
        // Thumbnails go below the test's temporary folder, where the end of the test looks for the
        // file.
        settings.folder = [this] { return tempPath("photo_thumbnails_v1"); };
        settings.clock = &clock;
        photos = std::make_unique<PhotoStore>(std::move(settings));
        // The hook reads the picked files when the gallery asks for them and not now, so the test
        // can fill them in long after the section is mounted.
        InventorySectionHooks hooks;
        // The image picker hands over the fixture picture.
        hooks.chooseBikePhotos = [this] { return pickedPhotos(picked); };
        mountSection(std::move(hooks));
        // The application's photo store, which comes with the client screens.
        view->runtime().photoStore = [this] { return photos.get(); };
    }
    // The order matters. Windows close first, so that no gallery asks for more pictures, then the
    // running jobs finish. The store goes last, after the base teardown, because the runtime's
    // callback hands out a bare pointer to it.
    void TearDown() override {
        closeShownWindows();
        spinUntil([this] { return photos->jobsInFlight() == 0; });
        InventorySectionFixture::TearDown();
        photos.reset();
    }

    // Takes a null owner and answers with null, so a lookup in a window that is not there becomes
    // a recorded failure with the widget's name instead of a crash. The caller still has to check
    // the result; click() does so itself.
    template <typename T>
    T* on(QWidget* owner, const QString& name) {
        T* found = owner == nullptr ? nullptr : owner->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // Qt does not act on clicks on a disabled button, so the state is asserted first; otherwise
    // the failure would surface later as a wait that runs out.
    static void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isEnabled()) << widget->objectName().toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }
    // A left click on the row selects its unit.
    void selectRow(int row) {
        // Loop turns before the click let a pending layout settle, so the rectangle belongs to the
        // row as drawn; those after it let the selection reach the state.
        for (int turn = 0; turn < 3; ++turn) spinPending();
        DataListView* table = screen()->table();
        // visualRect() answers in the viewport's coordinates, which is why the click goes to the
        // viewport and not to the table itself. The height is the row's middle, the 120 a fixed
        // distance from the left edge.
        const QPoint at(120, table->visualRect(table->listModel()->index(row)).center().y());
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        for (int turn = 0; turn < 3; ++turn) spinPending();
    }
    // The card of the selected unit through «Открыть карточку».
    QDialog* openSelectedCard() {
        // Works on the current selection, so selectRow() has to come before it or an earlier
        // selection must still hold. On a timeout the failure is recorded and null returned.
        click(on<QPushButton>(screen(), QStringLiteral("inventory-open")));
        EXPECT_TRUE(runUntil([] { return shownDialog(QStringLiteral("bike-edit-dialog")) != nullptr; }))
            << view->state().statusMessage();
        return shownDialog(QStringLiteral("bike-edit-dialog"));
    }
    std::string cardQrCode() {
        // Scans the label's drawn pixels, so it proves what a phone would read from the card and
        // not merely which text is stored. A missing label gives a marker text that matches no
        // sticker.
        QWidget* qr = newestIn<QWidget>(QStringLiteral("bike-edit-dialog"), QStringLiteral("bike-card-qr"));
        if (qr == nullptr) return "<no QR label>";
        return scanQrImage(qr->grab().toImage());
    }
    // Looks through the pushes so far for an event of this entity whose JSON text contains the
    // needle, at any depth, so a value inside the payload is found without naming its key.
    bool pushedEvent(const std::string& id, const std::string& needle) const {
        for (const RecordedRequest& request : server.requests()) {
            if (request.path != "/api/sync/push") continue;
            const Json body = request.json();
            for (const Json& event : body["events"])
                if (event.value("entity_id", "") == id && event.dump().find(needle) != std::string::npos) return true;
        }
        return false;
    }
    // The card as the cache holds it now, as the server keeps it.
    serving::TransferBikeCard cachedCard(const std::string& id) {
        const std::vector<std::string> row = rows(
            "SELECT revision || '|' || payload_json FROM next_entity_cache WHERE entity_type = 'bikes' AND "
            "entity_id = '" +
            id + "'");
        EXPECT_EQ(row.size(), 1u) << id;
        if (row.empty()) return {};
        // The revision is digits alone, so the first bar is the separator even if the payload
        // contains more. For "1|{...}" the bar is at 1: the revision is "1" and the JSON starts at
        // 2.
        const std::size_t bar = row[0].find('|');
        return {id, std::stoll(row[0].substr(0, bar)), Json::parse(row[0].substr(bar + 1))};
    }

    // The section's pictures; the light mode again afterwards.
    void sectionShots(const QString& name) {
        saveShots(name);
        setTheme(false);
    }
    // The mode holds for the whole application, so a step that sets the dark one has to set the
    // light one again. The turns let open widgets take the change before a picture is made.
    static void setTheme(bool dark) {
        setAppDarkMode(dark);
        for (int turn = 0; turn < 3; ++turn) spinPending();
    }
    // «Перенести номер и QR» for the selected unit.
    void openSourceDialog() {
        // The button acts on the selected unit, which becomes the target of the transfer; the
        // source is typed in the dialog.
        click(on<QPushButton>(screen(), QStringLiteral("inventory-transfer-identity")));
        ASSERT_TRUE(runUntil([] { return shownWidget<IdentitySourceCardDialog>() != nullptr; }))
            << view->state().statusMessage();
    }
    // 42 and «Проверить на сервере», up to the confirmation over the
    // server's preview; the typed choice is shot when named.
    void chooseSource42(const QString& shot) {
        // Expects the source dialog to be open already. The number is typed as 42, without the
        // leading zero the card shows. An empty name skips the picture. On return the confirmation
        // is shown, so the preview has been asked for and answered.
        IdentitySourceCardDialog* dialog = shownWidget<IdentitySourceCardDialog>();
        QLineEdit* number = on<QLineEdit>(dialog, QStringLiteral("bike-identity-source-number"));
        ASSERT_NE(number, nullptr);
        number->setFocus();
        keys(number, QStringLiteral("42"));
        spinPending();
        if (!shot.isEmpty()) {
            EXPECT_TRUE(saveScreenshot(*dialog, shot));
        }
        click(on<QPushButton>(dialog, QStringLiteral("bike-identity-source-continue")));
        ASSERT_TRUE(runUntil([] { return shownWidget<IdentityTransferConfirmDialog>() != nullptr; }))
            << view->state().statusMessage() << shownWindows();
    }

    // The shown windows with their texts, for a failure's message.
    std::string shownWindows() const {
        // Lists the shell's log first, then the visible top-level windows with their visible
        // labels, so a failed wait tells which message stood in the way.
        std::string text;
        for (const std::string& line : log) text += "\n" + line;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            text += "\n[" + top->objectName().toStdString() + "]";
            for (QLabel* label : top->findChildren<QLabel*>())
                if (label->isVisible()) text += " " + label->text().toStdString();
        }
        return text;
    }

    // Owned here, while the runtime gets a bare pointer through its callback.
    std::unique_ptr<PhotoStore> photos;
    std::vector<ChosenPhotoFile> picked;
};

TEST_F(InventorySectionChainWindowTest, UnitFortyTwosStickerMovesToANewBikeThatGetsItsFirstPhoto) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    // The frame's placeholder for this section must be gone, or the steps below would have no real
    // list to work on.
    EXPECT_EQ(view->workspaceFrame()->findChild<QWidget*>(QStringLiteral("section_placeholder_inventory")), nullptr);

    // "042" puts unit 42 first; its card prints the old sticker.
    ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("042")));
    ASSERT_TRUE(runUntil([this] { return !screen()->rows().empty(); }));
    ASSERT_EQ(shownNumbers().front(), 42);
    sectionShots(QStringLiteral("inventory_chain_search"));
    ASSERT_NO_FATAL_FAILURE(selectRow(0));
    ASSERT_TRUE(view->state().selectedInventoryItem.has_value());
    ASSERT_EQ(view->state().selectedInventoryItem->name, "Merida Big Nine");
    QDialog* oldCard = openSelectedCard();
    ASSERT_NE(oldCard, nullptr);
    // The starting point for the end of the chain, where the new bike's card has to scan to this
    // same text.
    EXPECT_EQ(cardQrCode(), kBike42Sticker);
    // Closes the card as a cancel does, so the looked-at card saves nothing.
    oldCard->done(QDialog::Rejected);
    ASSERT_TRUE(runUntil([] { return shownDialog(QStringLiteral("bike-edit-dialog")) == nullptr; }));

    // Its row menu's «Списан» stages the status in the outbox.
    QMenu* menu = rowMenu(0);
    ASSERT_NE(menu, nullptr);
    auto* writeOff = menu->findChild<QAction*>(QStringLiteral("context-action-status:written_off"));
    ASSERT_NE(writeOff, nullptr);
    ASSERT_TRUE(writeOff->isEnabled());
    writeOff->trigger();
    menu->close();
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() == "Статус велосипеда поставлен в очередь нового API: Списан";
    })) << view->state().statusMessage();
    // The comparison takes in the whole table: the write-off is the one event there, and it is
    // still waiting. It stays Pending until the sync below.
    EXPECT_EQ(rows("SELECT entity_type || '|' || entity_id || '|' || json_extract(payload_json,'$.status') || '|' || "
                   "status FROM next_outbox_events"),
              std::vector<std::string>{std::string("bikes|") + kBike42 + "|written_off|Pending"});

    // «Добавить инвентарь» adds a bike at the scoped point, once the screen
    // is drawn after the write-off's reload.
    ASSERT_TRUE(runUntil([&] { return on<QPushButton>(screen(), QStringLiteral("inventory-add"))->isEnabled(); }));
    click(on<QPushButton>(screen(), QStringLiteral("inventory-add")));
    const QString add = QStringLiteral("add-inventory-dialog");
    ASSERT_TRUE(runUntil([&] { return shownDialog(add) != nullptr; }));
    // The point is filled in beforehand, and the saved row further down has to carry it.
    EXPECT_EQ(newestIn<QComboBox>(add, QStringLiteral("bike-card-point"))->currentText(), QStringLiteral("Центр"));
    QLineEdit* name = newestIn<QLineEdit>(add, QStringLiteral("bike-card-name"));
    ASSERT_NE(name, nullptr);
    name->setFocus();
    keys(name, QString::fromUtf8(kNewBikeName));
    QLineEdit* size = newestIn<QLineEdit>(add, QStringLiteral("bike-card-size"));
    ASSERT_NE(size, nullptr);
    size->setFocus();
    keys(size, QStringLiteral("L"));
    saveLiveDialogShots(*shownDialog(add), QStringLiteral("inventory_chain_add_dialog"));
    click(newestIn<QPushButton>(add, QStringLiteral("bike-card-save")));
    ASSERT_TRUE(runUntil([this] { return view->state().statusMessage() == kNextInventoryCreatedText; }))
        << view->state().statusMessage();
    // The dialog is still open after a successful save, so the test closes it itself.
    shownDialog(add)->done(QDialog::Rejected);
    ASSERT_TRUE(runUntil([&] { return shownDialog(add) == nullptr; }));
    // The id is made when the bike is saved, so the row is found by name; the name in the query
    // has to match the constant above.
    const std::vector<std::string> made = rows(
        "SELECT entity_id || '|' || revision || '|' || json_extract(payload_json, '$.status') || '|' || "
        "json_extract(payload_json, '$.point_id') FROM next_entity_cache WHERE entity_type = 'bikes' AND "
        "json_extract(payload_json, '$.name') = 'Горный 29'");
    ASSERT_EQ(made.size(), 1u);
    // The id is the part before the first bar. The rest is then checked: revision 1, status
    // available and the scoped point.
    const std::string newBike = made[0].substr(0, made[0].find('|'));
    EXPECT_EQ(made[0], newBike + "|1|available|" + kInventoryPoint);
    EXPECT_EQ(rows("SELECT operation || '|' || status FROM next_outbox_events WHERE entity_type = 'bikes' AND "
                   "entity_id = '" +
                   newBike + "'"),
              std::vector<std::string>{"upsert|Pending"});

    // The top bar's sync sends both (the list's «Обновить» only takes the
    // rental data again).
    ASSERT_FALSE(pushedEvent(newBike, kNewBikeName));
    // Waits for an idle state so that the click starts a sync of its own instead of meeting one
    // that is already running.
    ASSERT_TRUE(runUntil([this] { return !view->state().busy && !view->state().syncRunning; }));
    click(on<QAbstractButton>(view->workspaceFrame(), QStringLiteral("nurv3-sync")));
    ASSERT_TRUE(runUntil([&] { return pushedEvent(newBike, kNewBikeName); })) << server.requestLog();
    // The server has the request before the client has dealt with the answer, so the statuses are
    // read after the sync has ended.
    ASSERT_TRUE(runUntil([this] { return !view->state().syncRunning && !view->state().busy; }));
    EXPECT_TRUE(pushedEvent(kBike42, "written_off"));
    // DISTINCT folds both events into one line. One left Pending would appear as a second line and
    // fail the comparison.
    EXPECT_EQ(rows("SELECT DISTINCT status FROM next_outbox_events"), std::vector<std::string>{"Applied"});

    // The server keeps both cards as the cache holds them now.
    const serving::TransferBikeCard source = cachedCard(kBike42);
    // Both cards are read after the sync, since the preview request has to carry the revisions the
    // cache holds at that moment.
    const serving::TransferBikeCard target = cachedCard(newBike);
    FakeBikeIdentityTransferRoutes transfer(server, source, target);

    // With the new bike selected, «Перенести номер и QR» and 42.
    ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("Горный")));
    // One row is left because the name search matches just the new bike, so row 0 is certain to be
    // it.
    ASSERT_TRUE(runUntil([this] { return screen()->rows().size() == 1; }));
    ASSERT_NO_FATAL_FAILURE(selectRow(0));
    ASSERT_TRUE(view->state().selectedInventoryItem.has_value());
    EXPECT_EQ(view->state().selectedInventoryItem->name, kNewBikeName);
    sectionShots(QStringLiteral("inventory_chain_new_bike"));

    // The dialogs keep the look they opened in: each is shot in its mode.
    // A cancelled choice asks the server nothing; a cancelled confirmation
    // sends no execution.
    setTheme(true);
    ASSERT_NO_FATAL_FAILURE(openSourceDialog());
    EXPECT_TRUE(saveScreenshot(*shownWidget<IdentitySourceCardDialog>(),
                               QStringLiteral("inventory_chain_transfer_source_dark")));
    click(on<QPushButton>(shownWidget<IdentitySourceCardDialog>(), QStringLiteral("bike-identity-source-cancel")));
    ASSERT_TRUE(runUntil([] { return shownWidget<IdentitySourceCardDialog>() == nullptr; }));
    setTheme(false);
    ASSERT_NO_FATAL_FAILURE(openSourceDialog());
    ASSERT_NO_FATAL_FAILURE(chooseSource42(QStringLiteral("inventory_chain_transfer_source_light")));
    // The source dialog has been opened twice by now but cancelled the first time, so a single
    // preview shows that the cancelled choice sent none.
    EXPECT_EQ(server.requestCount(FakeBikeIdentityTransferRoutes::kPreviewPath), 1u);
    EXPECT_TRUE(saveScreenshot(*shownWidget<IdentityTransferConfirmDialog>()->window(),
                               QStringLiteral("inventory_chain_transfer_confirm_light")));
    click(
        on<QPushButton>(shownWidget<IdentityTransferConfirmDialog>(), QStringLiteral("bike-identity-transfer-cancel")));
    // Waits for the busy flag as well as the closed dialog, so the second attempt starts from an
    // idle section.
    ASSERT_TRUE(
        runUntil([this] { return shownWidget<IdentityTransferConfirmDialog>() == nullptr && !view->state().busy; }));
    EXPECT_EQ(server.requestCount(FakeBikeIdentityTransferRoutes::kExecutePath), 0u);

    // Again, with a reason and the word.
    setTheme(true);
    ASSERT_NO_FATAL_FAILURE(openSourceDialog());
    ASSERT_NO_FATAL_FAILURE(chooseSource42(QString()));
    IdentityTransferConfirmDialog* confirm = shownWidget<IdentityTransferConfirmDialog>();
    QPushButton* submit = on<QPushButton>(confirm, QStringLiteral("bike-identity-transfer-submit"));
    ASSERT_NE(submit, nullptr);
    auto* reason = on<QPlainTextEdit>(confirm, QStringLiteral("bike-identity-transfer-reason"));
    ASSERT_NE(reason, nullptr);
    reason->setFocus();
    keys(reason, QString::fromUtf8(kTransferReason));
    // A reason alone is not enough: the button stays disabled here and is enabled after the
    // confirmation word is typed below.
    EXPECT_FALSE(submit->isEnabled());
    auto* word = on<QLineEdit>(confirm, QStringLiteral("bike-identity-transfer-confirmation"));
    ASSERT_NE(word, nullptr);
    word->setFocus();
    keys(word, QStringLiteral("ПЕРЕНЕСТИ"));
    ASSERT_TRUE(submit->isEnabled());
    EXPECT_TRUE(saveScreenshot(*confirm->window(), QStringLiteral("inventory_chain_transfer_confirm_dark")));
    click(submit);
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() == std::string("Номер 042 и QR перенесены на «") + kNewBikeName + "».";
    })) << view->state().statusMessage()
        << server.requestLog();
    // The success text may appear while the follow-up sync still runs, so the idle state is
    // awaited before requests are counted.
    ASSERT_TRUE(runUntil([this] { return !view->state().busy && !view->state().syncRunning; }));
    setTheme(false);
    // Totals over both attempts: one preview for the cancelled confirmation and one for the
    // confirmed one, but a single execution.
    EXPECT_EQ(server.requestCount(FakeBikeIdentityTransferRoutes::kPreviewPath), 2u);
    EXPECT_EQ(server.requestCount(FakeBikeIdentityTransferRoutes::kExecutePath), 1u);

    // A later match replaces an earlier one, so after the loop the preview is that of the second
    // attempt, the one whose confirmation was executed.
    const RecordedRequest* preview = nullptr;
    const RecordedRequest* execute = nullptr;
    for (const RecordedRequest& request : server.requests()) {
        if (request.path == FakeBikeIdentityTransferRoutes::kPreviewPath) preview = &request;
        if (request.path == FakeBikeIdentityTransferRoutes::kExecutePath) execute = &request;
    }
    ASSERT_NE(preview, nullptr) << server.requestLog();
    ASSERT_NE(execute, nullptr) << server.requestLog();
    // Compared as a whole object, so a missing or additional field fails. The execution below is
    // compared field by field, which leaves other fields in it open.
    EXPECT_EQ(preview->json(), (Json{{"source_bike_id", kBike42},
                                     {"target_bike_id", newBike},
                                     {"source_expected_revision", source.revision},
                                     {"target_expected_revision", target.revision}}));
    const Json body = execute->json();
    EXPECT_EQ(body["source_bike_id"], kBike42);
    EXPECT_EQ(body["target_bike_id"], newBike);
    EXPECT_EQ(body["source_expected_revision"], source.revision);
    EXPECT_EQ(body["target_expected_revision"], target.revision);
    // The token from the preview's answer has to come back unchanged, which ties the execution to
    // the preview the user saw.
    EXPECT_EQ(body["preview_token"], FakeBikeIdentityTransferRoutes::kToken);
    EXPECT_EQ(body["reason"], kTransferReason);
    EXPECT_EQ(body["confirmation"], "ПЕРЕНЕСТИ");
    for (const RecordedRequest* request : {preview, execute})
        EXPECT_TRUE(request->header("Authorization").starts_with("Bearer access-")) << request->path;
    EXPECT_TRUE(transfer.swapped());

    // After the pull the new bike's card prints the old sticker.
    FakeBikePhotoRoutes gallery(server, newBike);
    // The search for the new bike's name still stands, so a front row with number 42 means that
    // the swapped cards have come back. A unit without a number holds an empty optional, which
    // does not equal 42 and keeps the wait going.
    ASSERT_TRUE(runUntil([this] {
        return !screen()->rows().empty() &&
               screen()->rows().front().inventory_number == std::optional<std::int64_t>(42);
    }));
    // No row is clicked again: the selection made before the transfer has to survive the reload,
    // and this card opens from it.
    QDialog* card = openSelectedCard();
    ASSERT_NE(card, nullptr);
    const QString edit = QStringLiteral("bike-edit-dialog");
    EXPECT_EQ(newestIn<QLabel>(edit, QStringLiteral("bike-card-title"))->text(), QString::fromUtf8(kNewBikeName));
    // The stored number is 42; the card shows it padded to three digits.
    EXPECT_EQ(newestIn<QLabel>(edit, QStringLiteral("bike-card-value-number"))->text(), QStringLiteral("042"));
    EXPECT_EQ(cardQrCode(), kBike42Sticker);
    saveLiveDialogShots(*card, QStringLiteral("inventory_chain_new_bike_card"));

    // «Фото», then the gallery's «Добавить» with the picked fixture JPEG.
    const fs::path fixture = tempPath("горный сбоку.jpg");
    // A real JPEG is written to disk, because the picker hands over a path and the thumbnail made
    // from the picture is opened further down.
    QImage picture(1600, 1200, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 200));
    ASSERT_TRUE(picture.save(QString::fromStdString(fixture.string()), "JPEG", 90));
    // Has to be filled before the gallery's add button is clicked, as the hook copies the list at
    // that moment.
    picked = {ChosenPhotoFile{"горный сбоку.jpg", std::nullopt, fixture.string()}};
    click(newestIn<QPushButton>(edit, QStringLiteral("bike-card-photos")));
    ASSERT_TRUE(runUntil([] {
        auto* panel = shownWidget<BikePhotoGalleryPanel>();
        return panel != nullptr && !panel->galleryState().loading;
    })) << view->state().statusMessage();
    // This pointer is good until the gallery is closed below; the reopened one is looked up anew.
    BikePhotoGalleryPanel* panel = shownWidget<BikePhotoGalleryPanel>();
    click(on<QPushButton>(panel, QStringLiteral("bike-photo-gallery-add")));
    // The upload reaches the server before the panel has finished, so the wait covers both sides:
    // the file received, the photo kept by the server, and the panel idle with the photo in its
    // own list.
    ASSERT_TRUE(runUntil([&] {
        return gallery.uploads.size() == 1u && gallery.photos.size() == 1u && !panel->busy() &&
               panel->galleryState().photos.size() == 1u;
    })) << server.requestLog();
    EXPECT_EQ(gallery.uploads[0].fileName, "горный сбоку.jpg");
    // One POST to the photo list, so the picture was not sent twice, for instance by a repeated
    // attempt.
    EXPECT_EQ(gallery.requestsTo("POST", gallery.listPath()), 1u);
    EXPECT_EQ(view->state().statusMessage(), kBikePhotoUploadedNotice);
    // The path is worked out from the size, the scope, the key "<bike id>:ph-new-1" and the
    // version "ph-new-1@1". These have to be the ones the gallery itself uses, or the wait would
    // look for a file that is not written.
    const fs::path thumbnail =
        photos->photoThumbnailFile(kDefaultPhotoThumbnailSize, kBikePhotoScope, newBike + ":ph-new-1", "ph-new-1@1");
    ASSERT_TRUE(runUntil([&] { return fs::exists(thumbnail); }));
    QImageReader reader(QString::fromStdString(thumbnail.string()));
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    const QSize thumbnailSize = reader.size();
    // Needed beside the limit below: an unreadable image gives a size of -1 by -1, whose larger
    // side, -1, would pass a check for "not above the limit".
    EXPECT_TRUE(thumbnailSize.isValid());
    EXPECT_LE(std::max(thumbnailSize.width(), thumbnailSize.height()), kDefaultPhotoThumbnailSize);
    // The file on disk comes before the icon on the tile, so the drawn result is awaited
    // separately before the picture is taken.
    ASSERT_TRUE(runUntil([&] {
        auto* tile = panel->findChild<QToolButton*>(QStringLiteral("bike-photo-gallery-tile-0"));
        return tile != nullptr && !tile->icon().isNull();
    }));
    EXPECT_TRUE(saveScreenshot(*panel, QStringLiteral("inventory_chain_gallery_light")));

    // Closed, it pulls; opened again in the dark mode, it lists the photo.
    click(on<QPushButton>(panel, QStringLiteral("bike-photo-gallery-close")));
    // The panel pointer is not used past this line, as the closed gallery may already be deleted.
    ASSERT_TRUE(runUntil([] { return shownWidget<BikePhotoGalleryPanel>() == nullptr; }));
    setTheme(true);
    click(newestIn<QPushButton>(edit, QStringLiteral("bike-card-photos")));
    // Waits for the tile's icon and for the large photo, which load apart from each other; a
    // picture taken after just one of them could show an empty half.
    ASSERT_TRUE(runUntil([] {
        auto* shown = shownWidget<BikePhotoGalleryPanel>();
        if (shown == nullptr) return false;
        auto* tile = shown->findChild<QToolButton*>(QStringLiteral("bike-photo-gallery-tile-0"));
        auto* photo = shown->findChild<ClientPhotoMagnifier*>(QStringLiteral("bike-photo-gallery-photo"));
        return tile != nullptr && !tile->icon().isNull() && photo != nullptr && !photo->image().isNull();
    }));
    EXPECT_TRUE(saveScreenshot(*shownWidget<BikePhotoGalleryPanel>(), QStringLiteral("inventory_chain_gallery_dark")));
    // Still one upload: opening the gallery again lists the stored photo and sends nothing.
    EXPECT_EQ(gallery.uploads.size(), 1u);
    // Puts the application's mode back, since it would otherwise outlast this test within the same
    // process.
    setTheme(false);
}

}  // namespace
}  // namespace nurv::testing
