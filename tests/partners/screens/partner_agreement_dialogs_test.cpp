// The partner agreement dialogs driven by keyboard and mouse against the fake
// server and a temporary main database: the editor from the eleven fields to
// the QR code (read back by zbarimg) and the signed copy, the agreements
// dialog online and offline with the signed view and its saved text copy,
// an agreement made from the list shown in it at once,
// an answer with another issued_at refused, and screenshots light and dark.

#include "core/net/app_http_client.h"
#include "partners/screens/partner_agreement_editor_dialog.h"
#include "partners/screens/partner_agreement_view.h"
#include "partners/screens/partner_agreements_dialog.h"

#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"

#include "dialog_screenshots.h"
#include "partner_agreement_answers.h"
#include "partner_dialog_driving.h"
#include "server_answers/partner_answers.h"
#include "support/qr_image_scan.h"
#include "support/shown_widget.h"
#include "support/sqlite3_cli.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include "support/async_test.h"
#include "support/drawn_icon.h"

namespace nurv::testing {
namespace {

// Reads without text mode, so line ends are compared exactly as written. A file that can't be
// opened gives a marker instead of an empty text, which makes a failed comparison readable.
std::string savedFileText(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return "<missing>";
    return file.readAll().toStdString();
}

// The agreement routes, the draft editor and the look into the database that the tests share. Each
// test sets the routes it needs, drives a dialog by its object names, and then checks the widgets,
// the recorded requests and the stored rows against each other.
class PartnerAgreementDialogsTest : public PartnerDialogWindowTest {
protected:
    PartnerProfile partner() const { return agreementPartner(); }
    void routePreparation() {
        server.route("GET", "/api/partner-agreements/template",
                     FakeResponse::json(200, Json{{"text", agreementTemplateText()}}));
        // The answer is built from the text in the request, so the prepared agreement matches what
        // the editor sent. A body without text gives an empty one instead of throwing.
        server.route("POST", "/api/partner-agreements/prepare", [](const RecordedRequest& request) {
            return FakeResponse::json(200, preparedAgreementAnswer(request.json().value("text", std::string())));
        });
    }
    std::string contractPath() const { return std::string("/api/partner-agreements/") + kPreparedContractId; }
    Json signedCopy() const { return signedAgreementAnswer(preparedAgreementAnswer(kSignedAgreementText)); }
    // The list items lack the document and the receipt. Showing a signed agreement therefore takes
    // a separate read of the contract, or a copy saved earlier.
    void routeAgreementList() {
        Json item = signedCopy();
        item.erase("document");
        item.erase("receipt");
        server.route("GET", "/api/partner-agreements", FakeResponse::json(200, Json{{"items", Json::array({item})}}));
    }
    // Reads the database file through the sqlite3 tool, so the tests see what was really written
    // and not what the program holds in memory.
    std::vector<std::string> copyValues() {
        return sqlite3Lines(*database->filePath(),
                            "select value from app_meta where key like 'partner.agreement.read.v1.%'");
    }
    // The editor over the window with its draft loaded, as the list opens it.
    void openDraftEditor(std::shared_ptr<PartnerAgreementEditorState>& state, PartnerAgreementEditorDialog*& dialog) {
        // The routes have to stand before the draft loads, since loading asks for the template.
        routePreparation();
        state = makePartnerAgreementEditorState(client.get(), partner());
        state->accountSiteAddress = kAccountSite;
        dialog = new PartnerAgreementEditorDialog(state, &window);
        // The dialog deletes itself when closed; the state is shared, so the test can still read
        // it after that.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFixedWidth(720);
        dialog->show();
        // In a helper an ASSERT only returns from the helper. Callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE so that they stop too and don't use a half-opened dialog.
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(dialog));
        // The load is run to its end here and works on the state alone; refresh then brings the
        // widgets in line with it.
        run(loadAgreementDraft(state));
        dialog->refresh();
    }
    // The editor's state for screenshots of one stage: a dialog over it
    // light and dark; the state stays the open page's.
    void shootEditor(const std::shared_ptr<PartnerAgreementEditorState>& state, const QString& name) {
        saveDialogScreenshots(
            [&](QWidget* parent) {
                auto dialog = std::make_unique<PartnerAgreementEditorDialog>(state, parent);
                dialog->setFixedWidth(720);
                return dialog;
            },
            name);
        // The temporary dialogs share this state with the dialog the test still has open, so the
        // flag is set back once they are gone.
        state->mounted = true;
    }
};

TEST_F(PartnerAgreementDialogsTest, TheEditorFromTheElevenFieldsToTheQrCodeAndTheSignedCopy) {
    std::shared_ptr<PartnerAgreementEditorState> state;
    PartnerAgreementEditorDialog* dialog = nullptr;
    ASSERT_NO_FATAL_FAILURE(openDraftEditor(state, dialog));
    // One button leads through all the stages, and its text tells which is next: view the
    // agreement, show the QR code, check the signature. The pointer stays good throughout because
    // the widget is kept.
    auto* main = dialogPart<QPushButton>(dialog, QStringLiteral("agreement-main"));
    EXPECT_EQ(main->text(), QStringLiteral("Просмотреть договор"));

    // The field keys are part of the object names, so a renamed key fails here with the key in the
    // message.
    for (const auto& [key, text] : filledAgreementFields()) {
        QWidget* input = dialogPart(dialog, QStringLiteral("agreement-field-") + QString::fromStdString(key));
        ASSERT_NE(input, nullptr) << key;
        typeInPart(input, QString::fromStdString(text));
    }
    shootEditor(state, QStringLiteral("partner_agreement_editor_fields"));
    pressPart(main);
    ASSERT_TRUE(state->draftFilled) << state->message;
    auto* fullText = dialogPart<QPlainTextEdit>(dialog, QStringLiteral("agreement-full-text"));
    EXPECT_TRUE(fullText->isVisible());
    // The share typed into its field has to appear inside the full text, which shows that the
    // template was filled and not merely displayed.
    EXPECT_TRUE(fullText->toPlainText().contains(QStringLiteral("Доля партнёра 25.50%.")));
    EXPECT_EQ(main->text(), QStringLiteral("Показать QR для подписания"));

    // Without the tick nothing is sent.
    pressPart(main);
    EXPECT_EQ(dialogPart<QLabel>(dialog, QStringLiteral("agreement-status"))->text(),
              QStringLiteral("Проверь полный текст и подтверди проверку личности."));
    EXPECT_EQ(server.requestCount("/api/partner-agreements/prepare"), 0U);
    auto* identity = dialogPart<QCheckBox>(dialog, QStringLiteral("agreement-identity"));
    // Clicks near the left edge, on the box itself. Qt toggles a checkbox only over its box and
    // label, so the middle of a wide one may miss.
    QTest::mouseClick(identity, Qt::LeftButton, Qt::NoModifier, QPoint(8, identity->height() / 2));
    ASSERT_TRUE(identity->isChecked());
    shootEditor(state, QStringLiteral("partner_agreement_editor_preview"));
    pressPart(main);
    // The press only starts the request; the event loop has to turn until the state is no longer
    // busy before its outcome can be read.
    ASSERT_TRUE(spinUntil([&] { return !state->busy; }));
    ASSERT_TRUE(state->preparedAgreement) << state->message;
    ASSERT_EQ(server.requestCount("/api/partner-agreements/prepare"), 1U);
    // A reference into the server's list, used up before the next request is made.
    const RecordedRequest& sent = server.requests().back();
    EXPECT_EQ(sent.method, "POST");
    // The text sent is the text shown, apart from blank space at its ends: what gets signed is
    // what was on screen.
    EXPECT_EQ(sent.json().at("text"), fullText->toPlainText().trimmed().toStdString());

    auto* qr = dialogPart<QLabel>(dialog, QStringLiteral("agreement-qr"));
    ASSERT_TRUE(qr->isVisible());
    // The code is read back from the label's drawn pixels, so its scaling and margins are checked
    // along with the address in it.
    EXPECT_EQ(scanQrImage(qr->grab().toImage()), state->preparedAgreement->at("signing_url").get<std::string>());
    EXPECT_EQ(dialogPart<QLabel>(dialog, QStringLiteral("agreement-pin"))->text(), QStringLiteral("PIN: 482913"));
    // The access's end as people read it, in local time.
    EXPECT_EQ(dialogPart<QLabel>(dialog, QStringLiteral("agreement-expiry"))->text(),
              QStringLiteral("Доступ до 30.12.2026 13:00. Истёкший QR заменяется подготовкой новой версии."));
    EXPECT_EQ(main->text(), QStringLiteral("Проверить подпись"));
    shootEditor(state, QStringLiteral("partner_agreement_editor_qr"));

    // The signed answer is derived from the agreement this editor prepared, so its text and ids
    // belong together; an unrelated answer would not do for a successful check.
    server.route("GET", contractPath(), FakeResponse::json(200, signedAgreementAnswer(*state->preparedAgreement)));
    pressPart(main);
    ASSERT_TRUE(spinUntil([&] { return !state->busy; }));
    EXPECT_EQ(dialogPart<QLabel>(dialog, QStringLiteral("agreement-signing-note"))->text(),
              QStringLiteral("Подписание подтверждено сервером"));
    EXPECT_FALSE(qr->isVisible());
    // Checking the signature has itself stored the signed copy; nobody had to open or save it.
    EXPECT_EQ(copyValues().size(), 1U);
    shootEditor(state, QStringLiteral("partner_agreement_editor_signed"));
    pressPart(dialogPart<QPushButton>(dialog, QStringLiteral("agreement-close")));
}

// «Просмотреть договор» with empty fields puts «Заполни поле» under each; a
// field typed into loses its refusal at once, one line or several, while
// the fields left empty keep theirs.
TEST_F(PartnerAgreementDialogsTest, AFieldsRefusalGoesOnceTheFieldIsTypedInto) {
    std::shared_ptr<PartnerAgreementEditorState> state;
    PartnerAgreementEditorDialog* dialog = nullptr;
    ASSERT_NO_FATAL_FAILURE(openDraftEditor(state, dialog));
    pressPart(dialogPart<QPushButton>(dialog, QStringLiteral("agreement-main")));
    // A missing label and a hidden one both read as empty, so the test doesn't depend on how a
    // refusal is taken away.
    const auto refusal = [&](const std::string& key) {
        auto* label =
            dialogPart<QLabel>(dialog, QStringLiteral("agreement-field-error-") + QString::fromStdString(key));
        return label != nullptr && label->isVisible() ? label->text() : QString();
    };
    const std::vector<std::pair<std::string, std::string>> fields = filledAgreementFields();
    // Two fields at least are needed: the first gets typed into, while the last must stay empty to
    // the end.
    ASSERT_GE(fields.size(), 2u);
    for (const auto& [key, text] : fields) EXPECT_EQ(refusal(key), QStringLiteral("Заполни поле")) << key;
    // The loop must not type into the last field of the list, whose refusal is checked after it.
    for (const std::string& key : {std::string("operator_requisites"), fields.front().first}) {
        SCOPED_TRACE(key);
        const auto typed = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.first == key; });
        ASSERT_NE(typed, fields.end());
        typeInPart(dialogPart(dialog, QStringLiteral("agreement-field-") + QString::fromStdString(key)),
                   QString::fromStdString(typed->second));
        EXPECT_EQ(refusal(key), QString());
        // The refusal has to leave the state as well as the label, or the next refresh would bring
        // it back.
        EXPECT_FALSE(state->fieldError(key).has_value());
    }
    EXPECT_EQ(refusal(fields.back().first), QStringLiteral("Заполни поле"));
    dialog->close();
}

// The fields stay where they are as their refusals come and go: no field
// moves under the pointer of a person typing into it.
TEST_F(PartnerAgreementDialogsTest, TheFieldsKeepTheirPlacesAsTheRefusalsComeAndGo) {
    std::shared_ptr<PartnerAgreementEditorState> state;
    PartnerAgreementEditorDialog* dialog = nullptr;
    ASSERT_NO_FATAL_FAILURE(openDraftEditor(state, dialog));
    const std::vector<std::pair<std::string, std::string>> fields = filledAgreementFields();
    ASSERT_GE(fields.size(), 2u);
    // Gives the top of each input in the order of the fields, with -1 for one that isn't found, so
    // a vanished field also shows as a difference.
    const auto places = [&] {
        std::vector<int> tops;
        for (const auto& [key, text] : fields) {
            QWidget* input = dialogPart(dialog, QStringLiteral("agreement-field-") + QString::fromStdString(key));
            // In the form's scrolled column (the form scrolls to a refusal).
            tops.push_back(input == nullptr ? -1 : input->pos().y());
        }
        return tops;
    };
    // Lets the pending layout finish first; positions taken earlier could change for reasons that
    // have nothing to do with refusals.
    spinPending();
    const std::vector<int> before = places();
    pressPart(dialogPart<QPushButton>(dialog, QStringLiteral("agreement-main")));
    spinPending();
    EXPECT_EQ(places(), before) << "the refusals came";
    typeInPart(dialogPart(dialog, QStringLiteral("agreement-field-") + QString::fromStdString(fields.front().first)),
               QString::fromStdString(fields.front().second));
    spinPending();
    EXPECT_EQ(places(), before) << "a refusal went";
    dialog->close();
}

TEST_F(PartnerAgreementDialogsTest, AStoredPreparationReopensReadOnlyAndItsRefusalCloses) {
    // The server refuses the preparation, which leaves a stored request behind for the second
    // editor to find.
    server.route("POST", "/api/partner-agreements/prepare",
                 FakeResponse::json(409, serving::partnerRefusalAnswer("contract_identity_required", "Нет проверки.")));
    auto first = makePartnerAgreementEditorState(client.get(), partner());
    // These four fields bring the state by hand to the point where the text is filled and the
    // identity confirmed, so neither a dialog nor a template is needed.
    first->busy = false;
    first->draftFilled = true;
    first->identityConfirmed = true;
    first->agreementText = kSignedAgreementText;
    run(prepareAgreementForSigning(first));
    ASSERT_TRUE(first->storedRequest);

    // A new state for the same partner has nothing in common with the first but the client and
    // what was stored, so the text seen below must come from storage.
    auto state = makePartnerAgreementEditorState(client.get(), partner());
    auto* dialog = new PartnerAgreementEditorDialog(state, &window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    run(loadAgreementDraft(state));
    dialog->refresh();
    spinPending();
    // A stored request takes the place of the draft: the template isn't even asked for.
    EXPECT_EQ(server.requestCount("/api/partner-agreements/template"), 0U);
    auto* fullText = dialogPart<QPlainTextEdit>(dialog, QStringLiteral("agreement-full-text"));
    EXPECT_EQ(fullText->toPlainText().toStdString(), kSignedAgreementText);
    EXPECT_TRUE(fullText->isReadOnly());
    auto* identity = dialogPart<QCheckBox>(dialog, QStringLiteral("agreement-identity"));
    // The tick belongs to the stored request, so it is shown but can't be changed, just like the
    // text.
    EXPECT_TRUE(identity->isChecked());
    EXPECT_FALSE(identity->isEnabled());
    EXPECT_EQ(dialogPart<QPushButton>(dialog, QStringLiteral("agreement-main"))->text(),
              QStringLiteral("Проверить подготовку"));
    // The dialog may be deleted by the press below. The QPointer turns null then, while the plain
    // pointer would dangle.
    QPointer<PartnerAgreementEditorDialog> open(dialog);
    pressPart(dialogPart(dialog, QStringLiteral("agreement-close-rejected")));
    spinPending();
    EXPECT_TRUE(open.isNull() || !open->isVisible());
    // Closing a refused preparation moves its request under an archive key, where one row is left,
    // instead of dropping it.
    EXPECT_EQ(sqlite3Lines(*database->filePath(),
                           "select count(*) from app_meta where key like 'partner.online.v1.%.archive.%'"),
              (std::vector<std::string>{"1"}));
}

TEST_F(PartnerAgreementDialogsTest, TheAgreementsDialogOnlineOfflineAndTheSavedCopy) {
    routeAgreementList();
    server.route("GET", contractPath(), FakeResponse::json(200, signedCopy()));
    // The third argument decides whether the dialog offers to prepare agreements; with false the
    // button isn't made at all, as the test of the own view shows.
    auto* dialog = new PartnerAgreementsDialog(client.get(), partner(), true, &window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const std::string copyFile = (tempDir() / "copy.txt").string();
    // The first hook replaces the file picker and checks what it is offered. The v2 in the file
    // name is the agreement's version, the same number that ends the row's object name.
    dialog->setSaveHooks(
        ContractSaveHooks{[copyFile](const std::string& title, const std::string& name, const std::string& extension) {
                              EXPECT_EQ(title, "Сохранить подписанный договор");
                              EXPECT_EQ(name, "Договор_партнёра_v2.txt");
                              EXPECT_EQ(extension, "txt");
                              return std::optional<std::string>(copyFile);
                          },
                          {}});
    dialog->setFixedWidth(620);
    dialog->show();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(dialog));
    run(dialog->loadPage(false));
    EXPECT_TRUE(showsDrawnIcon(dialogPart<QPushButton>(dialog, QStringLiteral("agreements-prepare"))));
    auto* row = dialogPart<QPushButton>(dialog, QStringLiteral("agreement-row-2"));
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->text().contains(QStringLiteral("Подписан · неизменная электронная копия")));
    // Each screenshot dialog gets the rows already loaded and is marked as not loading, so it can
    // be drawn without a load of its own.
    saveDialogScreenshots(
        [&](QWidget* parent) {
            auto shown = std::make_unique<PartnerAgreementsDialog>(client.get(), partner(), true, parent);
            shown->state()->agreements = dialog->state()->agreements;
            shown->state()->loading = false;
            shown->refresh();
            return shown;
        },
        QStringLiteral("partner_agreements_dialog_online"));

    // Pressing the row reads the contract from the server, checks it, and only then shows the
    // view.
    pressPart(row);
    auto* view = shownWidget<PartnerAgreementView>(QStringLiteral("partner-agreement-view"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(dialogPart<QLabel>(view, QStringLiteral("agreement-view-source-title"))->text(),
              QStringLiteral("Квитанция подписания и контрольная сумма проверены"));
    pressPart(dialogPart<QPushButton>(view, QStringLiteral("agreement-view-close")));
    // Closing the view hands control back to the list, which may still be busy; the stored copy is
    // counted once it has finished.
    ASSERT_TRUE(spinUntil([&] { return !dialog->state()->loading; }));
    ASSERT_EQ(copyValues().size(), 1U);

    // The server out of reach: the list is the saved copy, read without a request.
    server.route("GET", "/api/partner-agreements", FakeResponse::reset());
    // Both routes drop the connection instead of answering with an error status, which is how a
    // missing network looks to the client.
    server.route("GET", contractPath(), FakeResponse::reset());
    pressPart(dialogPart<QPushButton>(dialog, QStringLiteral("agreements-refresh")));
    ASSERT_TRUE(spinUntil([&] { return !dialog->state()->loading; }));
    EXPECT_EQ(dialogPart<QLabel>(dialog, QStringLiteral("agreements-error"))->text(),
              QStringLiteral("Нет связи. Доступны ранее сохранённые подписанные договоры."));
    saveDialogScreenshots(
        [&](QWidget* parent) {
            auto shown = std::make_unique<PartnerAgreementsDialog>(client.get(), partner(), true, parent);
            shown->state()->agreements = dialog->state()->agreements;
            // The screenshot dialog never met the lost connection, so the offline flag and its
            // message are copied over by hand.
            shown->state()->savedCopiesShown = true;
            shown->state()->message = dialog->state()->message;
            shown->state()->loading = false;
            shown->refresh();
            return shown;
        },
        QStringLiteral("partner_agreements_dialog_offline"));
    // Taken just before the row is pressed, so that equal counts afterwards prove the view came
    // from the saved copy.
    const std::size_t reads = server.requestCount(contractPath());
    pressPart(dialogPart<QPushButton>(dialog, QStringLiteral("agreement-row-2")));
    view = shownWidget<PartnerAgreementView>(QStringLiteral("partner-agreement-view"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(server.requestCount(contractPath()), reads);
    EXPECT_EQ(dialogPart<QLabel>(view, QStringLiteral("agreement-view-source-title"))->text(),
              QStringLiteral("Сохранённая подписанная копия"));
    // The agreement's bike has no number, and the subtitle shows a dash in its place.
    EXPECT_EQ(dialogPart<QLabel>(view, QStringLiteral("agreement-view-bike-1-subtitle"))->text(),
              QStringLiteral("№ —"));
    pressPart(dialogPart<QPushButton>(view, QStringLiteral("agreement-view-save")));
    // The expected copy lies in the test's source folder, and the comparison is byte for byte,
    // line ends included.
    const std::string golden =
        savedFileText(std::string(NURV_PARTNER_SCREENS_TEST_DIR) + "/signed_agreement_copy.golden.txt");
    EXPECT_EQ(savedFileText(copyFile), golden);
    pressPart(dialogPart<QPushButton>(view, QStringLiteral("agreement-view-save")));  // saved again: the same file
    EXPECT_EQ(savedFileText(copyFile), golden);
    saveDialogScreenshots(
        [&](QWidget* parent) { return std::make_unique<PartnerAgreementView>(view->result(), std::nullopt, parent); },
        QStringLiteral("partner_agreement_view"));
    pressPart(dialogPart<QPushButton>(view, QStringLiteral("agreement-view-close")));
    ASSERT_TRUE(spinUntil([&] { return !dialog->state()->loading; }));

    // Back online, an answer with another issued_at is refused: the row stays.
    const std::vector<std::string> before = copyValues();
    routeAgreementList();
    // The text is the one already saved and only the time of issue differs, so the refusal can't
    // come from a changed text.
    server.route("GET", contractPath(),
                 FakeResponse::json(200, signedAgreementAnswer(preparedAgreementAnswer(kSignedAgreementText),
                                                               "2026-12-29T11:00:00Z")));
    pressPart(dialogPart<QPushButton>(dialog, QStringLiteral("agreements-refresh")));
    ASSERT_TRUE(spinUntil([&] { return !dialog->state()->loading; }));
    // The list request itself succeeded, so the dialog counts as online although opening the
    // contract is about to fail.
    EXPECT_FALSE(dialog->offline());
    // The rows built anew show a turn later; a person presses a shown one.
    ASSERT_TRUE(spinUntil([&] {
        const QPushButton* row = dialogPart<QPushButton>(dialog, QStringLiteral("agreement-row-2"));
        return row != nullptr && row->isVisible();
    }));
    pressPart(dialogPart<QPushButton>(dialog, QStringLiteral("agreement-row-2")));
    ASSERT_TRUE(spinUntil([&] { return !dialog->state()->loading; }));
    // The mismatch ends in an error in the list, and no saved copy is shown in place of the
    // refused answer.
    EXPECT_EQ(dialogPart<QLabel>(dialog, QStringLiteral("agreements-error"))->text(),
              QStringLiteral("Не удалось проверить подпись договора. Повтори при наличии связи."));
    EXPECT_EQ(copyValues(), before);
}

// «Подготовить и подписать» from the agreements list: the agreement made
// in the editor is in the same list as soon as the editor closes, without
// «Обновить»: awaiting its signature once prepared, signed once its
// signature is checked.
TEST_F(PartnerAgreementDialogsTest, AnAgreementMadeInTheEditorIsInTheListAtOnce) {
    routePreparation();
    // The server's list: what the editor's requests have made.
    auto listed = std::make_shared<Json>(Json::array());
    // The handler holds the shared pointer and reads the list anew for each request, so later
    // changes to it show without setting the route again.
    server.route("GET", "/api/partner-agreements", [listed](const RecordedRequest&) {
        return FakeResponse::json(200, Json{{"items", *listed}});
    });
    server.route("POST", "/api/partner-agreements/prepare", [listed](const RecordedRequest& request) {
        // One body serves twice: whole as the answer to the preparation, and without its document
        // as the only item of the list. A second preparation replaces the item instead of adding
        // one.
        Json prepared = preparedAgreementAnswer(request.json().value("text", std::string()));
        Json item = prepared;
        item.erase("document");
        *listed = Json::array({item});
        return FakeResponse::json(200, prepared);
    });
    auto* list = new PartnerAgreementsDialog(client.get(), partner(), true, &window);
    list->setAttribute(Qt::WA_DeleteOnClose);
    // Lets the test notice if the list is deleted while the editor closes; the checks below go
    // through this pointer before they touch the list.
    const QPointer<PartnerAgreementsDialog> kept(list);
    list->setFixedWidth(620);
    list->show();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(list));
    run(list->loadPage(false));
    ASSERT_TRUE(dialogPart(list, QStringLiteral("agreements-empty"))->isVisible());
    // The editor opened from the list, brought to its QR code; `check`
    // presses «Проверить подпись» with the server's signed answer.
    const auto makeAgreement = [&](bool check) {
        pressPart(dialogPart<QPushButton>(list, QStringLiteral("agreements-prepare")));
        auto* editor = shownWidget<PartnerAgreementEditorDialog>(QStringLiteral("partner-agreement-editor"));
        ASSERT_NE(editor, nullptr);
        // Holding the shared state lets the lambda wait on it and read its message whatever
        // happens to the editor widget.
        const std::shared_ptr<PartnerAgreementEditorState> state = editor->state();
        // The test build has no account site; the signing address is checked against it.
        state->accountSiteAddress = kAccountSite;
        // This editor was opened by the list and loads its draft by itself, so the test waits
        // instead of running the load.
        ASSERT_TRUE(spinUntil([&] { return !state->busy; })) << state->message;
        auto* main = dialogPart<QPushButton>(editor, QStringLiteral("agreement-main"));
        ASSERT_EQ(main->text(), QStringLiteral("Просмотреть договор"));
        for (const auto& [key, text] : filledAgreementFields())
            typeInPart(dialogPart(editor, QStringLiteral("agreement-field-") + QString::fromStdString(key)),
                       QString::fromStdString(text));
        pressPart(main);
        ASSERT_TRUE(state->draftFilled) << state->message;
        auto* identity = dialogPart<QCheckBox>(editor, QStringLiteral("agreement-identity"));
        QTest::mouseClick(identity, Qt::LeftButton, Qt::NoModifier, QPoint(8, identity->height() / 2));
        pressPart(main);
        ASSERT_TRUE(spinUntil([&] { return !state->busy; }));
        ASSERT_TRUE(state->preparedAgreement) << state->message;
        ASSERT_EQ(main->text(), QStringLiteral("Проверить подпись"));
        if (check) {
            // The contract route and the list change together, as on a real server: the same
            // signed answer, whole for the contract and without document and receipt for the list.
            Json signedAnswer = signedAgreementAnswer(*state->preparedAgreement);
            server.route("GET", contractPath(), FakeResponse::json(200, signedAnswer));
            signedAnswer.erase("document");
            signedAnswer.erase("receipt");
            *listed = Json::array({signedAnswer});
            pressPart(main);
            ASSERT_TRUE(spinUntil([&] { return !state->busy; }));
            ASSERT_EQ(shownLabelText(editor, QStringLiteral("agreement-signing-note")),
                      QStringLiteral("Подписание подтверждено сервером"))
                << state->message;
        }
        // The prepared or signed agreement has to reach the list through this closing; nothing in
        // the test presses refresh.
        pressPart(dialogPart<QPushButton>(editor, QStringLiteral("agreement-close")));
    };
    // The cases build on each other. The first leaves a row awaiting its signature, so the second
    // starts from that row and has to see it turn into a signed one.
    const struct {
        bool check;
        const char* shows;
    } cases[] = {{false, "Ожидает подписи"}, {true, "Подписан · неизменная электронная копия"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        // A signed row is a button with its own text, while an awaiting row shows its state in a
        // subtitle label, so both places are looked at. A deleted list reads as empty instead of
        // being touched.
        const auto rowText = [&] {
            if (kept.isNull()) return QString();
            if (auto* signedRow = dialogPart<QPushButton>(list, QStringLiteral("agreement-row-2"));
                signedRow != nullptr && signedRow->isVisible())
                return signedRow->text();
            return shownLabelText(list, QStringLiteral("agreement-row-2-subtitle"));
        };
        // Without this check a text left from the earlier case could pass for the result of this
        // one.
        EXPECT_FALSE(rowText().contains(QString::fromUtf8(c.shows))) << "shown before the action";
        ASSERT_NO_FATAL_FAILURE(makeAgreement(c.check));
        // The editor gone and whatever it started answered: the list as it stands.
        ASSERT_TRUE(
            spinUntil([] { return findShownWidget<QWidget>(QStringLiteral("partner-agreement-editor")) == nullptr; }));
        // Gives the list a turn to start its own load; otherwise the wait below could find nothing
        // loading yet and end too soon.
        spinPending();
        // Waits for the list and for every request of the process, since the editor may have
        // started some that outlive it. A deleted list ends the wait at once, and the next check
        // reports it.
        ASSERT_TRUE(spinUntil([&] {
            return kept.isNull() || (!kept->state()->loading && AppHttpClient::requestsInFlightInProcess() == 0);
        }));
        ASSERT_FALSE(kept.isNull()) << "the list was closed";
        // Rows that were built anew become visible a turn later, and rowText counts only visible
        // ones.
        spinPending();
        EXPECT_TRUE(rowText().contains(QString::fromUtf8(c.shows))) << rowText().toStdString();
        EXPECT_FALSE(dialogPart(list, QStringLiteral("agreements-empty"))->isVisible());
    }
    list->reject();
}

TEST_F(PartnerAgreementDialogsTest, TheOwnViewOffersNoPreparationAndOnlySignedRowsOpen) {
    // The prepared answer serves as the row awaiting a signature; the superseded one is a copy of
    // it with version 1, so the two rows get the names agreement-row-2 and agreement-row-1.
    Json awaiting = preparedAgreementAnswer(kSignedAgreementText);
    awaiting.erase("document");
    Json superseded = awaiting;
    superseded["version"] = 1;
    superseded["state"] = "superseded";
    server.route("GET", "/api/partner-agreements",
                 FakeResponse::json(200, Json{{"items", Json::array({awaiting, superseded})}}));
    // Lives on the stack and therefore must not have the delete-on-close attribute the other
    // dialogs are given.
    PartnerAgreementsDialog own(client.get(), partner(), false, &window);
    own.show();
    run(own.loadPage(false));
    spinPending();
    // The button doesn't exist at all, which is a stronger check than finding it hidden.
    EXPECT_EQ(dialogPart(&own, QStringLiteral("agreements-prepare")), nullptr);
    // An unsigned row isn't a button, so there is nothing in it to press.
    EXPECT_EQ(dialogPart<QPushButton>(&own, QStringLiteral("agreement-row-2")), nullptr);
    EXPECT_EQ(shownLabelText(&own, QStringLiteral("agreement-row-2-subtitle")), QStringLiteral("Ожидает подписи"));
    EXPECT_EQ(shownLabelText(&own, QStringLiteral("agreement-row-1-subtitle")),
              QStringLiteral("Заменён новым предложением"));
    EXPECT_FALSE(dialogPart(&own, QStringLiteral("agreements-empty"))->isVisible());
    EXPECT_FALSE(dialogPart(&own, QStringLiteral("agreements-more"))->isVisible());
}

TEST_F(PartnerAgreementDialogsTest, AFailedSaveShowsItsDialogAndCancellingWritesNothing) {
    const PartnerAgreementRecord record = readPartnerAgreementRecord(signedCopy());
    server.route("GET", contractPath(), FakeResponse::json(200, signedCopy()));
    auto copies = makePartnerAgreementCopyStore(client.get(), kPartnerId);
    // One successful read supplies both views below, which are then built directly, without the
    // list dialog.
    const PartnerAgreementReadResult read = run(readPartnerAgreement(copies, record, true));
    bool asked = false;
    // The picker answers with no path, as when a person cancels it; the flag proves that it was
    // asked at all, so the silence below isn't that of a save that never began.
    PartnerAgreementView cancelled(read,
                                   ContractSaveHooks{[&](const std::string&, const std::string&, const std::string&) {
                                                         asked = true;
                                                         return std::optional<std::string>();
                                                     },
                                                     {}},
                                   &window);
    cancelled.show();
    cancelled.saveSignedAgreementCopy();
    EXPECT_TRUE(asked);
    // A failure dialog could still be waiting to be shown, so the pending events run before the
    // windows are searched.
    spinPending();
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible() && top->objectName() == QStringLiteral("agreement-save-failed"));

    // The folder named here is never created, so opening the file for writing fails on any
    // platform.
    const std::string unwritable = (tempDir() / "missing" / "copy.txt").string();
    PartnerAgreementView failing(read,
                                 ContractSaveHooks{[&](const std::string&, const std::string&, const std::string&) {
                                                       return std::optional<std::string>(unwritable);
                                                   },
                                                   {}},
                                 &window);
    failing.show();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(&failing));
    failing.saveSignedAgreementCopy();
    // Found right after the call: the failure dialog is shown without blocking the test until it
    // is closed.
    auto* failed = shownWidget<QDialog>(QStringLiteral("agreement-save-failed"));
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(dialogPart<QLabel>(failed, QStringLiteral("agreement-save-failed-text"))->text(),
              QStringLiteral("Выбери другую папку и повтори. Подписанный договор остаётся доступен в программе."));
    pressPart(dialogPart<QPushButton>(failed, QStringLiteral("agreement-save-failed-ok")));
    // The failed save leaves no file behind and creates no folder for it.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(unwritable)));
}

}  // namespace
}  // namespace nurv::testing
