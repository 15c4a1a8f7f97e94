// The partner record dialogs driven by keyboard and mouse against the fake
// server and a temporary main database: the requisites editor (field
// checks, a lost answer keeping its body, the unchanged resend, a stated
// conflict closed into the archive, the partner's own view), the terms form,
// the change history and the readiness card with its equipment dialog;
// screenshots light and dark.

#include "partners/screens/new_partner_form.h"
#include "partners/screens/open_new_partner_form.h"
#include "partners/screens/partner_change_history_dialog.h"
#include "partners/screens/partner_readiness_card.h"
#include "partners/screens/partner_requisites_editor.h"
#include "partners/stores/partner_online_operations.h"

#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"

#include "dialog_screenshots.h"
#include "partner_dialog_driving.h"
#include "partner_fixture.h"
#include "server_answers/partner_answers.h"
#include "support/shown_widget.h"
#include "support/sqlite3_cli.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include "support/async_test.h"

namespace nurv::testing {
namespace {

// Shared record for the requisites and history tests, which rely on its exact values: revision 3
// comes back as expected_revision in the PATCH, created_at is shown as "Подключён: 05.03.2026",
// and the phone is sent although no test types it. The bank requisites are left unset, so the
// editor opens with those fields empty and the required-field check can fire.
PartnerProfile requisitesPartner() {
    PartnerProfile partner;
    partner.id = kPartnerId;
    partner.name = "ИП Кузнецов";
    partner.share_bps = 1250;
    partner.revision = 3;
    partner.is_active = true;
    partner.phone = "+7 900 111-22-33";
    partner.created_at = "2026-03-05T10:00:00Z";
    partner.admin_comment = "Надёжный партнёр";
    return partner;
}

// Adds helpers that look at the outcome from outside the form: the rows really written to the
// database file and the bodies the fake server really received. A form that merely looks right on
// screen therefore does not pass.
class PartnerRecordDialogsTest : public PartnerDialogWindowTest {
protected:
    // The id source is replaced before the form is loaded and before any editor uses it, so
    // operation ids come from the test. With staffView false the same record opens as the
    // partner's own view.
    std::shared_ptr<PartnerRequisitesDialog> requisitesForm(bool staffView) {
        auto form = makePartnerRequisitesDialog(client.get(), requisitesPartner(), staffView);
        form->newId = [] { return std::string("9b2e1c3d-5555-4a2b-8c3d-000000000001"); };
        loadPartnerRequisitesForm(*form);
        return form;
    }
    // Reads the database file directly. The LIKE pattern also catches keys with a suffix, such as
    // ".rejected" or ".archive.<id>", and the sort by key gives the plain key first, so the result
    // can be compared with an ordered vector.
    std::vector<std::string> operationRows() {
        return sqlite3Lines(*database->filePath(),
                            "select key from app_meta where key like 'partner.online.v1.%' order by key");
    }
    // Keeps the order in which the server recorded the requests, so index 0 is the first save and
    // index 1 the resend. Other methods are skipped.
    std::vector<Json> patches() const {
        std::vector<Json> bodies;
        for (const RecordedRequest& request : server.requests())
            if (request.method == "PATCH") bodies.push_back(request.json());
        return bodies;
    }
    void shootRequisites(bool staffView, const std::shared_ptr<PartnerRequisitesDialog>& form, const QString& name) {
        saveDialogScreenshots(
            [&](QWidget* parent) {
                // The pictured editor is a second widget on the same form object, so it shows the
                // values, errors and messages the test has reached so far.
                auto editor = std::make_unique<PartnerRequisitesEditor>(form, parent);
                editor->setFixedWidth(560);
                return editor;
            },
            name);
        // The live editor goes on using this form after the screenshots, so the flag is set back
        // to true once the temporary editors have been used.
        form->mounted = true;
        static_cast<void>(staffView);
    }
};

// One form goes through every stage in turn: empty fields, malformed fields, a save whose answer
// is lost, a resend answered with a conflict, and the closing of that refused operation. Each
// stage needs the state left by the one before it, so the steps can't be reordered.
TEST_F(PartnerRecordDialogsTest, RequisitesAreCheckedSavedUnchangedAndARefusalIsClosed) {
    const std::string path = std::string("/api/partner-rentals/partners/") + kPartnerId;
    // The connection is closed without an answer, so the client can't tell whether the save took
    // effect. That is what leads to the unconfirmed state below.
    server.route("PATCH", path, FakeResponse::close());
    auto form = requisitesForm(true);
    auto* editor = new PartnerRequisitesEditor(form, &window);
    // The editor may be deleted once it closes, so the raw pointers to it and its fields are
    // usable only until the close button is pressed; after that the test goes through a QPointer.
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->setFixedWidth(560);
    editor->show();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(editor));
    EXPECT_EQ(shownLabelText(editor, QStringLiteral("requisites-connected")), QStringLiteral("Подключён: 05.03.2026"));
    auto* save = dialogPart<QPushButton>(editor, QStringLiteral("requisites-save"));
    EXPECT_EQ(save->text(), QStringLiteral("Сохранить"));

    // Only the address is filled before the first save, which leaves the four fields in the loop
    // empty, and each must show its own error.
    typeInPart(dialogPart(editor, QStringLiteral("requisites-field-address")), QStringLiteral("Москва, ул. Лесная, 5"));
    pressPart(save);
    for (const char* key : {"recipient", "bank_name", "bic", "account"})
        EXPECT_EQ(shownLabelText(editor, QStringLiteral("requisites-error-") + QString::fromUtf8(key)),
                  QStringLiteral("Заполни поле"))
            << key;
    typeInPart(dialogPart(editor, QStringLiteral("requisites-field-recipient")), QStringLiteral("ИП Кузнецов А. В."));
    typeInPart(dialogPart(editor, QStringLiteral("requisites-field-bank_name")), QStringLiteral("Т-Банк"));
    // The spaces around the BIC are deliberate: they must cause no error, and the request must
    // carry "044525974" without them.
    typeInPart(dialogPart(editor, QStringLiteral("requisites-field-bic")), QStringLiteral(" 044525974 "));
    // This has 20 digits but a space after the sixteenth, and it is still refused: unlike the
    // outer spaces of the BIC, an inner space is not dropped. The tax id below has 11 digits,
    // between the two allowed lengths of 10 and 12.
    typeInPart(dialogPart(editor, QStringLiteral("requisites-field-account")), QStringLiteral("4080281090000000 0001"));
    typeInPart(dialogPart(editor, QStringLiteral("requisites-field-tax_id")), QStringLiteral("77123456789"));
    pressPart(save);
    EXPECT_EQ(shownLabelText(editor, QStringLiteral("requisites-error-account")), QStringLiteral("Нужно 20 цифр"));
    EXPECT_EQ(shownLabelText(editor, QStringLiteral("requisites-error-tax_id")),
              QStringLiteral("ИНН содержит 10 или 12 цифр"));
    EXPECT_EQ(shownLabelText(editor, QStringLiteral("requisites-error-bic")), QString());
    // While a field has an error, nothing may reach the server.
    EXPECT_TRUE(patches().empty());
    shootRequisites(true, form, QStringLiteral("partner_requisites_editable"));

    auto* account = dialogPart<QLineEdit>(editor, QStringLiteral("requisites-field-account"));
    // Selecting the old text first makes the typed digits replace it instead of being added to it.
    account->selectAll();
    typeInPart(account, QStringLiteral("40802810900000000001"));
    auto* taxId = dialogPart<QLineEdit>(editor, QStringLiteral("requisites-field-tax_id"));
    taxId->selectAll();
    typeInPart(taxId, QStringLiteral("771234567890"));
    pressPart(save);
    // Saving runs asynchronously. The message, the stored row and the request count are final only
    // when busy is cleared.
    ASSERT_TRUE(spinUntil([&] { return !form->busy; }));
    EXPECT_EQ(shownLabelText(editor, QStringLiteral("requisites-message")),
              QStringLiteral("Сохранение не подтверждено. Повтор отправит те же реквизиты; при конфликте требуется "
                             "обновить данные."));
    // The lost answer must leave exactly one row, under the key for this client, partner and the
    // "profile" operation. This row is what lets the same save be repeated.
    const std::string key = partnerOnlineOperationKey(*client, kPartnerId, "profile");
    EXPECT_EQ(operationRows(), (std::vector<std::string>{key}));
    ASSERT_EQ(patches().size(), 1U);
    const Json first = patches()[0];
    // The body holds untouched values as well as typed ones. Empty fields differ by kind: the
    // contact details go out as an empty string, the correspondent account as null.
    EXPECT_EQ(first.at("phone"), "+7 900 111-22-33");
    EXPECT_EQ(first.at("contact_details"), "");
    EXPECT_EQ(first.at("requisites").at("bic"), "044525974");
    EXPECT_EQ(first.at("requisites").at("correspondent_account"), nullptr);
    // While the outcome is unknown, the button offers a check instead of a new save and the
    // account field is locked, so the resend can't carry different data.
    EXPECT_EQ(save->text(), QStringLiteral("Проверить сохранение"));
    EXPECT_TRUE(account->isReadOnly());
    EXPECT_TRUE(dialogPart(editor, QStringLiteral("requisites-close-rejected"))->isVisible());
    shootRequisites(true, form, QStringLiteral("partner_requisites_saved"));

    // Replaces the dropped connection for the same method and path, so the next press gets a
    // definite refusal.
    server.route("PATCH", path,
                 FakeResponse::json(409, serving::partnerRefusalAnswer("partner_revision_conflict", "Изменён.")));
    pressPart(save);
    ASSERT_TRUE(spinUntil([&] { return !form->busy; }));
    ASSERT_EQ(patches().size(), 2U);
    // The resend must repeat the first operation: the same operation id, and the revision 3 the
    // form was opened with.
    EXPECT_EQ(patches()[1].at("operation_id"), first.at("operation_id"));
    EXPECT_EQ(patches()[1].at("expected_revision"), 3);
    // The refusal adds a ".rejected" row beside the stored operation. Neither goes away by itself;
    // that takes the user's press on the close button.
    EXPECT_EQ(operationRows(), (std::vector<std::string>{key, key + ".rejected"}));

    // A QPointer turns null when its widget is deleted, so the check below is valid whether the
    // editor is already gone or just hidden.
    QPointer<PartnerRequisitesEditor> open(editor);
    pressPart(dialogPart(editor, QStringLiteral("requisites-close-rejected")));
    spinPending();
    EXPECT_TRUE(open.isNull() || !open->isVisible());
    // Both rows are replaced by a single archive row whose key ends in the operation id that was
    // sent, so the refused operation stays traceable while the plain key is free again.
    EXPECT_EQ(operationRows(),
              (std::vector<std::string>{key + ".archive." + first.at("operation_id").get<std::string>()}));
}

// With staffView false these parts must not be created at all: the checks expect no such child,
// not a hidden one.
TEST_F(PartnerRecordDialogsTest, ThePartnersOwnViewIsReadOnlyWithoutCommentSaveOrHistory) {
    auto form = requisitesForm(false);
    PartnerRequisitesEditor editor(form, &window);
    editor.show();
    EXPECT_EQ(dialogPart(&editor, QStringLiteral("requisites-field-admin_comment")), nullptr);
    EXPECT_EQ(dialogPart(&editor, QStringLiteral("requisites-save")), nullptr);
    EXPECT_EQ(dialogPart(&editor, QStringLiteral("requisites-history")), nullptr);
    // The partner's own requisites read as text: no field frame, and the Tab
    // key passes them by.
    for (QLineEdit* field : editor.findChildren<QLineEdit*>()) {
        // Read-only alone is not enough, since a read-only QLineEdit still has a frame and takes
        // focus by Tab. Each property is therefore checked separately, with the field's name in
        // the failure text.
        EXPECT_TRUE(field->isReadOnly()) << field->objectName().toStdString();
        EXPECT_FALSE(field->focusPolicy() & Qt::TabFocus) << field->objectName().toStdString();
        EXPECT_TRUE(field->styleSheet().contains(QStringLiteral("border: none"))) << field->objectName().toStdString();
    }
    for (QPlainTextEdit* field : editor.findChildren<QPlainTextEdit*>())
        EXPECT_FALSE(field->focusPolicy() & Qt::TabFocus) << field->objectName().toStdString();
    shootRequisites(false, form, QStringLiteral("partner_requisites_own_view"));
}

// The server answers 503 to both attempts. The test then shows that a repeated save is the same
// operation and not a second partner.
TEST_F(PartnerRecordDialogsTest, TheTermsFormStartsFromTheShareAndResendsTheSameIds) {
    server.route("POST", "/api/partner-rentals/partners", FakeResponse::json(503, Json{{"detail", "busy"}}));
    int ids = 0;
    PartnerFormOpening opening;
    opening.client = client.get();
    opening.pageActorId = [this] { return actor; };
    opening.pageMounted = [] { return true; };
    // Each call returns a different id, ending in 1, 2, 3 and so on. Equal ids in the two requests
    // therefore prove that they were kept and not generated again.
    opening.newId = [&ids] { return "3c4d5e6f-6666-4a2b-8c3d-00000000000" + std::to_string(++ids); };
    opening.reloadPage = []() -> QCoro::Task<void> { co_return; };
    // No existing partner is passed, so the form opens for creation: the share starts at "50,00"
    // and there is no active checkbox. The task stays pending while the form is driven and is run
    // to its end after the cancel.
    QCoro::Task<void> opened = openNewPartnerForm(QPointer<QWidget>(&window), opening, std::nullopt);
    auto* form = shownWidget<NewPartnerForm>(QStringLiteral("new-partner-form"));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(dialogPart<QLineEdit>(form, QStringLiteral("partner-form-share"))->text(), QStringLiteral("50,00"));
    EXPECT_EQ(dialogPart(form, QStringLiteral("partner-form-active")), nullptr);
    auto* save = dialogPart<QPushButton>(form, QStringLiteral("partner-form-save"));
    // A name made only of spaces counts as empty, and 100,5 is just above the upper limit of 100%.
    // One press must report both errors.
    typeInPart(dialogPart(form, QStringLiteral("partner-form-name")), QStringLiteral("   "));
    auto* share = dialogPart<QLineEdit>(form, QStringLiteral("partner-form-share"));
    share->selectAll();
    typeInPart(share, QStringLiteral("100,5"));
    pressPart(save);
    EXPECT_EQ(shownLabelText(form, QStringLiteral("partner-form-name-error")),
              QStringLiteral("Укажи название партнёра"));
    EXPECT_EQ(shownLabelText(form, QStringLiteral("partner-form-share-error")),
              QStringLiteral("Укажи долю от 0 до 100%"));
    typeInPart(dialogPart(form, QStringLiteral("partner-form-name")), QStringLiteral("Веломир"));
    share->selectAll();
    // A dot is accepted as the decimal separator, like the comma. 12.5% is sent as 1250 basis
    // points, since one percent is 100 of them.
    typeInPart(share, QStringLiteral("12.5"));
    for (int attempt = 0; attempt < 2; ++attempt) {
        pressPart(save);
        // Waits for an error as well as for the end of the request, because each attempt is
        // expected to fail and leave the form open for another.
        ASSERT_TRUE(spinUntil([&] { return form->form()->busy == false && form->form()->error.has_value(); }));
        // A busy server may have made it: told as unconfirmed.
        EXPECT_EQ(shownLabelText(form, QStringLiteral("partner-form-error")),
                  QString::fromUtf8(kPartnerUnconfirmedText));
    }
    std::vector<Json> sent;
    for (const RecordedRequest& request : server.requests())
        if (request.method == "POST") sent.push_back(request.json());
    // Exactly two requests: the earlier press with the invalid name and share sent nothing. Both
    // the operation id and the new partner's id must match.
    ASSERT_EQ(sent.size(), 2U);
    EXPECT_EQ(sent[0].at("operation_id"), sent[1].at("operation_id"));
    EXPECT_EQ(sent[0].at("id"), sent[1].at("id"));
    EXPECT_EQ(sent[0].at("share_bps"), 1250);
    // Creation leaves the active flag out of the body, in line with the absent checkbox.
    EXPECT_FALSE(sent[0].contains("is_active"));
    saveDialogScreenshots(
        [](QWidget* parent) {
            // The picture gets a state of its own, so the form being tested keeps its values.
            auto state = std::make_shared<PartnerFormState>();
            state->name = "ИП Кузнецов";
            state->share = "12,50";
            return std::make_unique<NewPartnerForm>(state, false, parent);
        },
        QStringLiteral("partner_terms_form"));
    pressPart(dialogPart(form, QStringLiteral("partner-form-cancel")));
    runTask(std::move(opened));

    auto existing = std::make_shared<PartnerFormState>();
    // 1250 basis points become "12,50": divided by 100, with two decimals and a comma. This is the
    // text form of the value sent above.
    existing->share = sharePercentText(1250);
    // Passing false as the second argument gives the form the active checkbox that the creation
    // form lacks.
    NewPartnerForm terms(existing, false, &window);
    EXPECT_EQ(dialogPart<QLineEdit>(&terms, QStringLiteral("partner-form-share"))->text(), QStringLiteral("12,50"));
    EXPECT_NE(dialogPart<QCheckBox>(&terms, QStringLiteral("partner-form-active")), nullptr);
}

// The three entries cover a complete record, one without an actor name, and one whose result is a
// string where the others have an object. None of them may keep the list from being shown.
TEST_F(PartnerRecordDialogsTest, TheHistoryListsEntriesWithTheirChangeLines) {
    const std::string path = std::string("/api/partner-rentals/partners/") + kPartnerId + "/history";
    // Expected results: share_bps 5000 reads as "50.0%", a missing actor becomes "Сотрудник", and
    // a partner_id other than this partner's adds "Передан другому владельцу". The entry with the
    // "broken" result still gets its title.
    const Json entries = Json::array(
        {Json{{"action", "partner_patch"},
              {"received_at", "2026-12-28T09:07:00Z"},
              {"actor_name", "Анна Смирнова"},
              {"result", {{"share_bps", 5000}, {"previous", {{"share_bps", 4000}}}}}},
         Json{{"action", "bike_assignment"},
              {"received_at", "2026-12-27T12:00:00Z"},
              {"result", {{"inventory_number", "12"}, {"name", "Stels"}, {"partner_id", "another"}}}},
         Json{{"action", "partner_create"}, {"received_at", "2026-03-05T10:00:00Z"}, {"result", "broken"}}});
    // The total equals the number of entries returned, so one page holds everything and the button
    // for more must stay hidden.
    server.route("GET", path, FakeResponse::json(200, Json{{"items", entries}, {"total", 3}}));
    auto state = makePartnerHistoryState(client.get(), requisitesPartner());
    auto* dialog = new PartnerChangeHistoryDialog(state, &window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    // The test runs the page load itself and waits for it, so the entries are there before the
    // labels are read.
    runTask(dialog->loadNextPage());
    spinPending();
    EXPECT_EQ(shownLabelText(dialog, QStringLiteral("history-entry-0-title")), QStringLiteral("Данные изменены"));
    EXPECT_EQ(shownLabelText(dialog, QStringLiteral("history-entry-0-subtitle")),
              QStringLiteral("2026-12-28T09:07:00Z · Анна Смирнова\nДоля партнёра: 50.0%"));
    EXPECT_EQ(shownLabelText(dialog, QStringLiteral("history-entry-1-subtitle")),
              QStringLiteral("2026-12-27T12:00:00Z · Сотрудник\nВелосипед № 12 · Stels\nПередан другому владельцу"));
    EXPECT_EQ(shownLabelText(dialog, QStringLiteral("history-entry-2-title")), QStringLiteral("Партнёр создан"));
    EXPECT_FALSE(dialogPart(dialog, QStringLiteral("history-more"))->isVisible());
    saveDialogScreenshots(
        [&](QWidget* parent) {
            // Built on the state that already holds the loaded entries, so the picture needs no
            // further load.
            auto shown = std::make_unique<PartnerChangeHistoryDialog>(state, parent);
            return shown;
        },
        QStringLiteral("partner_change_history"));
    state->mounted = true;

    server.route("GET", path, FakeResponse::json(200, Json{{"items", Json::array()}, {"total", 0}}));
    // A fresh state keeps the three entries loaded earlier out of this dialog, which must show the
    // empty text.
    PartnerChangeHistoryDialog empty(makePartnerHistoryState(client.get(), requisitesPartner()), &window);
    empty.show();
    runTask(empty.loadNextPage());
    spinPending();
    EXPECT_EQ(shownLabelText(&empty, QStringLiteral("history-empty")), QStringLiteral("Записей пока нет."));
}

// Makes consecutive bikes whose name and number share one index: readinessBikes(3, 20) gives 20,
// 21 and 22. A count of zero gives an empty list.
std::vector<PartnerBikeRef> readinessBikes(int count, int first = 1) {
    std::vector<PartnerBikeRef> bikes;
    for (int i = first; i < first + count; ++i) bikes.push_back({"Stels " + std::to_string(i), std::to_string(i)});
    return bikes;
}

// Each row varies the number of missing bikes, whether a payout may be requested, and who is
// looking. The rest of the readiness data is the same for all rows, so the remaining texts are
// checked once inside the loop.
TEST_F(PartnerRecordDialogsTest, TheReadinessCardTable) {
    struct Case {
        const char* name;
        int missing;
        bool allowed;
        bool partnerView;
        QString missingText;
        QString blockedText;
    };
    // The card names at most four bikes and counts the rest: 5 missing give "и ещё 1", 12 give "и
    // ещё 8", and exactly 4 give no tail.
    const QString four = QStringLiteral("№ 1 · Stels 1, № 2 · Stels 2, № 3 · Stels 3, № 4 · Stels 4");
    // The viewer decides the wording: the operator is told to prepare a new version, the partner
    // to ask the operator for one. An allowed payout has no blocked text, hence the empty string
    // in the first row.
    const std::vector<Case> cases{
        {"four, allowed, operator", 4, true, false,
         QStringLiteral("Вне подписанного договора: ") + four +
             QStringLiteral(". Выплате это не мешает. Подготовь новую редакцию в «Партнёрские договоры»."),
         QString()},
        {"five, blocked, partner", 5, false, true,
         QStringLiteral("Вне подписанного договора: ") + four +
             QStringLiteral(" и ещё 1. Выплате это не мешает. Попроси оператора подготовить новую редакцию договора."),
         QStringLiteral("Запросить выплату пока нельзя. Нужно заполнить реквизиты и подписать договор и выполнить "
                        "условие сервера (fiscal_profile).")},
        {"twelve, blocked, operator", 12, false, false,
         QStringLiteral("Вне подписанного договора: ") + four +
             QStringLiteral(" и ещё 8. Выплате это не мешает. Подготовь новую редакцию в «Партнёрские договоры»."),
         QStringLiteral("Партнёр не сможет запросить выплату. Нужно заполнить реквизиты и подписать договор и "
                        "выполнить условие сервера (fiscal_profile). Твоя выплата партнёру от этого не зависит.")},
    };
    for (const Case& c : cases) {
        PartnerPayoutReadiness readiness;
        readiness.requisites_filled = c.allowed;
        readiness.agreement_state = "signed";
        readiness.agreement_version = 2;
        // Bikes 20 to 22 are in the agreement, while the partner's current bikes start at 1. The
        // button must say 3 in each row, which shows that it counts the agreement and not the
        // current bikes.
        readiness.agreement_bikes = readinessBikes(3, 20);
        readiness.awaiting_version = 3;
        readiness.current_bikes = readinessBikes(c.missing);
        readiness.missing_bikes = readinessBikes(c.missing);
        readiness.returned_bikes = readinessBikes(1, 21);
        readiness.can_request_withdrawal = c.allowed;
        // The first two codes have phrases of their own. The third has none, so it is shown as a
        // server condition in brackets, without its trailing dot: "fiscal_profile." becomes
        // "(fiscal_profile)".
        if (!c.allowed)
            readiness.blockers = {"partner_requisites_required", "partner_agreement_required", "fiscal_profile."};
        PartnerReadinessCard card(readiness, c.partnerView);
        EXPECT_EQ(shownLabelText(&card, QStringLiteral("partner-readiness-missing-text")), c.missingText) << c.name;
        EXPECT_EQ(shownLabelText(&card, QStringLiteral("partner-readiness-blocked-text")), c.blockedText) << c.name;
        // The border follows the permission to request a payout, not the missing bikes, which are
        // present in all rows.
        EXPECT_EQ(card.blockedBorder(), !c.allowed);
        EXPECT_EQ(shownLabelText(&card, QStringLiteral("partner-readiness-awaiting-text")),
                  QStringLiteral("Новая редакция 3 ждёт подписи партнёра. Пока действует подписанная редакция 2."));
        EXPECT_EQ(shownLabelText(&card, QStringLiteral("partner-readiness-returned-text")),
                  QStringLiteral("В договоре, но уже не у партнёра: № 21 · Stels 21."));
        auto* chip = dialogPart(&card, QStringLiteral("partner-readiness-agreement"));
        // A signed agreement stays "done" even while version 3 awaits a signature, because version
        // 2 is still in force.
        EXPECT_EQ(chip->property("tone").toString(), QStringLiteral("done"));
        EXPECT_EQ(dialogPart(&card, QStringLiteral("partner-readiness-requisites"))->property("tone").toString(),
                  c.allowed ? QStringLiteral("done") : QStringLiteral("missing"));
        EXPECT_EQ(dialogPart<QPushButton>(&card, QStringLiteral("partner-readiness-equipment"))->text(),
                  QStringLiteral("Техника в договоре: 3"));
    }

    // No agreement state: "Договора нет", and the button counts the partner's bikes.
    PartnerPayoutReadiness none;
    none.current_bikes = readinessBikes(2);
    none.can_request_withdrawal = true;
    PartnerReadinessCard card(none, false);
    EXPECT_EQ(shownLabelText(&card, QStringLiteral("partner-readiness-agreement-text")),
              QStringLiteral("Договора нет"));
    EXPECT_EQ(dialogPart(&card, QStringLiteral("partner-readiness-agreement"))->property("tone").toString(),
              QStringLiteral("missing"));
    EXPECT_EQ(dialogPart<QPushButton>(&card, QStringLiteral("partner-readiness-equipment"))->text(),
              QStringLiteral("Техника партнёра: 2"));
    // With neither an agreement nor bikes there is nothing to list, so the equipment button is not
    // created. With the payout allowed, the blocked section is absent too.
    PartnerPayoutReadiness bare;
    bare.can_request_withdrawal = true;
    PartnerReadinessCard empty(bare, true);
    EXPECT_EQ(dialogPart(&empty, QStringLiteral("partner-readiness-equipment")), nullptr);
    EXPECT_EQ(dialogPart(&empty, QStringLiteral("partner-readiness-blocked")), nullptr);

    // Without an agreement the main group lists the partner's current bikes, here 2. The missing
    // group is left out because its list is empty.
    PartnerReadinessEquipmentDialog equipment(none, &window);
    EXPECT_EQ(shownLabelText(&equipment, QStringLiteral("equipment-group-main-title")),
              QStringLiteral("Сейчас у партнёра · 2"));
    EXPECT_EQ(dialogPart(&equipment, QStringLiteral("equipment-group-missing")), nullptr);
    PartnerPayoutReadiness awaiting;
    // Once there is an agreement state, even an unsigned one, the main group is about the
    // agreement, so its empty text speaks of the agreement and not of the partner.
    awaiting.agreement_state = "awaiting_signature";
    PartnerReadinessEquipmentDialog emptyAgreement(awaiting, &window);
    EXPECT_EQ(shownLabelText(&emptyAgreement, QStringLiteral("equipment-group-main-empty")),
              QStringLiteral("В договоре техника не указана."));
}

// Only produces pictures and checks no text. The data fills as many sections as possible: bikes 1
// to 3 are in the agreement and 1 to 5 are with the partner, which leaves 4 and 5 missing.
TEST_F(PartnerRecordDialogsTest, ReadinessScreenshots) {
    PartnerPayoutReadiness readiness;
    readiness.requisites_filled = false;
    readiness.agreement_state = "signed";
    readiness.agreement_version = 2;
    readiness.agreement_signed_at = Instant::parseIso8601("2026-11-20T10:00:00Z");
    readiness.agreement_bikes = readinessBikes(3);
    readiness.awaiting_version = 3;
    readiness.awaiting_expires_at = Instant::parseIso8601("2026-12-30T18:00:00Z");
    readiness.current_bikes = readinessBikes(5);
    readiness.missing_bikes = readinessBikes(2, 4);
    readiness.returned_bikes = readinessBikes(1, 9);
    readiness.blockers = {"partner_requisites_required"};
    saveDialogScreenshots(
        [&](QWidget* parent) {
            // The card is placed in a dialog of fixed width, so its long texts wrap the same way
            // in each picture. Adding it to the layout makes the frame its parent, so it is
            // deleted together with the frame.
            auto frame = std::make_unique<QDialog>(parent);
            auto* layout = new QVBoxLayout(frame.get());
            layout->addWidget(new PartnerReadinessCard(readiness, false));
            frame->setFixedWidth(640);
            return frame;
        },
        QStringLiteral("partner_readiness_card"));
    saveDialogScreenshots(
        [&](QWidget* parent) { return std::make_unique<PartnerReadinessEquipmentDialog>(readiness, parent); },
        QStringLiteral("partner_readiness_equipment_dialog"));
}

}  // namespace
}  // namespace nurv::testing
