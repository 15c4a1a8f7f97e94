// A super-administrator on the next backend opens the rental management
// workspace from the window: the tariff catalogue of the settings draft
// (archiving the last active tariff is refused, a copy and new club prices
// reach the draft, "Стандартные тарифы" puts the nine presets into the
// draft's preference row) and the rental document rules (a new profile, a
// category rule with signature and an override, a typed base text, the
// preview, a publish refused for its revision and retried under another
// operation id, a 401 answered after the token refresh, "Обновить" asking
// first, and an old server).

#include "rental_settings_window_fixture.h"

#include "settings/screens/catalogs/control_centre_catalogues.h"

namespace nurv::testing {
namespace {

Json documentsAtRevision7() {
    return Json{{"revision", 7},
                {"base_template", ""},
                {"profiles", Json::array()},
                {"category_rules", Json::array()},
                {"category_options", {{{"id", "adult"}, {"name", "Взрослые"}}}}};
}

TEST_F(RentalSettingsWindowTest, TheTariffCatalogueOfTheDraftIsEditedFromTheWorkspace) {
    installControlCentreCataloguePages(*view);
    ASSERT_NO_FATAL_FAILURE(signInAndOpenWorkspace());
    ASSERT_NO_FATAL_FAILURE(openRentalManagement());
    // The draft holds the hourly tariff and the archived daily one.
    TariffCatalogue two = {defaultRentalTariffCatalog()[0], defaultRentalTariffCatalog()[1]};
    two[1].enabled = false;
    storeDraftTariffCatalogue(*preferences, two, clock.now());
    const std::string before = draftRow();
    ASSERT_FALSE(before.empty()) << preferences->boundUser().value_or("<nobody>") << " "
                                 << sqlite3Lines(*database->filePath(), "SELECT key FROM app_meta").size();

    ASSERT_NO_FATAL_FAILURE(selectTab(QStringLiteral("Каталог тарифов")));
    ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("rental_tariff_daily")) != nullptr; }));
    EXPECT_EQ(shown<QPushButton>(QStringLiteral("toggle_rental_tariff_daily"))->text(),
              QStringLiteral("Вернуть из архива"));

    // The last active tariff stays.
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("toggle_rental_tariff_hourly")));
    EXPECT_EQ(view->state().statusMessage(), "Нельзя отправить в архив последний активный тариф.");
    EXPECT_EQ(draftRow(), before);

    // A copy of the hourly tariff goes to the end of the draft.
    whileShown<TariffEditorDialog>(QStringLiteral("rental_tariff_editor"), [this](TariffEditorDialog* dialog) {
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("rental_tariff_title"))->text(),
                  QStringLiteral("Почасовой — копия"));
        // 0,4 h is 24 minutes, shorter than a tariff may be.
        typeInto(dialog, QStringLiteral("rental_tariff_base_duration"), QStringLiteral("0,4"));
        dialog->findChild<QPushButton*>(QStringLiteral("save_rental_tariff"))->click();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("rental_tariff_error"))->text(),
                  QString::fromUtf8(kTariffEditorFailureText));
        typeInto(dialog, QStringLiteral("rental_tariff_regular_price"), QStringLiteral("650"));
        typeInto(dialog, QStringLiteral("rental_tariff_base_duration"), QStringLiteral("1,5"));
        spinPending();
        dialog->findChild<QPushButton*>(QStringLiteral("save_rental_tariff"))->click();
    });
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("copy_rental_tariff_hourly")));
    ASSERT_TRUE(runUntil([this] { return draftTariffs().value("tariffs", Json::array()).size() == 3; })) << draftRow();
    const Json copy = draftTariffs()["tariffs"][2];
    EXPECT_EQ(copy["title"], "Почасовой — копия");
    EXPECT_EQ(copy["base_duration_minutes"], 90);
    EXPECT_EQ(copy["regular_price_kopecks"], 65000);
    EXPECT_EQ(copy["club_price_kopecks"], 50000);
    EXPECT_EQ(copy["id"].get<std::string>().rfind("custom_", 0), 0U);

    // New club prices of the archived tariff.
    ASSERT_NO_FATAL_FAILURE(selectTab(QStringLiteral("Клубные цены")));
    whileShown<ClubPriceDialog>(QStringLiteral("rental_club_price_dialog"), [this](ClubPriceDialog* dialog) {
        typeInto(dialog, QStringLiteral("rental_tariff_club_price"), QStringLiteral("1400"));
        dialog->findChild<QPushButton*>(QStringLiteral("save_club_prices"))->click();
    });
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("edit_club_tariff_daily")));
    ASSERT_TRUE(runUntil([this] { return draftTariffs()["tariffs"][1]["club_price_kopecks"] == 140000; }))
        << draftRow();
    EXPECT_EQ(draftTariffs()["tariffs"][1]["enabled"], false);

    // "Стандартные тарифы": cancelled nothing, confirmed the nine presets.
    ASSERT_NO_FATAL_FAILURE(selectTab(QStringLiteral("Каталог тарифов")));
    answerQuestion(QStringLiteral("confirm_reset_rental_tariffs"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("reset_rental_tariffs")));
    ASSERT_TRUE(runUntil([this] { return draftTariffs() == encodeTariffCatalogJson(defaultRentalTariffCatalog()); }))
        << draftRow();
    // The nine standard tariffs, the hourly one first, none archived.
    const Json presets = draftTariffs()["tariffs"];
    ASSERT_EQ(presets.size(), 9U) << draftRow();
    EXPECT_EQ(presets[0]["id"], "hourly");
    for (const Json& preset : presets) EXPECT_EQ(preset.value("enabled", false), true) << preset.dump();
    ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("rental_tariff_sup_month")) != nullptr; }));
}

TEST_F(RentalSettingsWindowTest, TheDocumentRulesArePublishedWholeAgainstTheirRevision) {
    FakeRentalDocumentsRoutes documents(server, documentsAtRevision7());
    installControlCentreCataloguePages(*view);
    ASSERT_NO_FATAL_FAILURE(signInAndOpenWorkspace());
    ASSERT_NO_FATAL_FAILURE(openRentalManagement());
    ASSERT_NO_FATAL_FAILURE(selectTab(QStringLiteral("Договоры и правила")));
    ASSERT_TRUE(runUntil([this] { return labelText(QStringLiteral("rental_documents_revision")) == "Версия 7"; }));
    EXPECT_EQ(shown<QPushButton>(QStringLiteral("rental_documents_publish"))->text(), QStringLiteral("Сохранено"));

    // "Настроить" without a profile sends to the profiles.
    answerQuestion(QStringLiteral("rental_documents_profile_first_ok"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("document_rule_adult")));
    ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("new_contract_profile")) != nullptr; }));

    whileShown<ContractProfileEditor>(QStringLiteral("contract_profile_editor"), [this](ContractProfileEditor* dialog) {
        typeInto(dialog, QStringLiteral("contract_profile_name"), QStringLiteral("Основной договор"));
        // The editor rebuilds its rows (and this button) once a parameter is
        // added: the button is looked up again each time.
        const auto addParameter = [dialog](const QString& choice) {
            auto* add = dialog->findChild<QToolButton*>(QStringLiteral("add_contract_parameter"));
            ASSERT_NE(add, nullptr);
            emit add->menu()->aboutToShow();
            add->menu()->findChild<QAction*>(choice)->trigger();
        };
        ASSERT_NO_FATAL_FAILURE(addParameter(QStringLiteral("add_parameter_replacement_value")));
        ASSERT_TRUE(
            runUntil([&] { return dialog->findChild<QLineEdit*>(QStringLiteral("contract_parameter_value_0")); }));
        typeInto(dialog, QStringLiteral("contract_parameter_value_0"), QStringLiteral("85 000 ₽"));
        ASSERT_NO_FATAL_FAILURE(addParameter(QStringLiteral("add_parameter_custom")));
        ASSERT_TRUE(
            runUntil([&] { return dialog->findChild<QLineEdit*>(QStringLiteral("contract_parameter_code_1")); }));
        typeInto(dialog, QStringLiteral("contract_parameter_code_1"), QStringLiteral("custom_rule"));
        typeInto(dialog, QStringLiteral("contract_parameter_value_1"), QStringLiteral("Без мойки — 500 ₽"));
        auto* terms = dialog->findChild<QPlainTextEdit*>(QStringLiteral("contract_profile_terms"));
        terms->setPlainText(QStringLiteral("Стоимость имущества — {{replacement_value}}. {{custom_rule}}"));
        spinPending();
        dialog->findChild<QPushButton*>(QStringLiteral("contract_profile_done"))->click();
    });
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("new_contract_profile")));
    ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("contract_profile_card_0")) != nullptr; }));
    EXPECT_EQ(labelText(QStringLiteral("contract_profile_subtitle_0")), "Активен · 2 параметра");
    EXPECT_TRUE(shown(QStringLiteral("rental_documents_unsaved")) != nullptr);

    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("rental_documents_tab_0")));
    whileShown<CategoryDocumentRuleDialog>(
        QStringLiteral("category_document_rule"), [this](CategoryDocumentRuleDialog* dialog) {
            dialog->findChild<QCheckBox*>(QStringLiteral("rule_documents_enabled"))->click();
            ASSERT_TRUE(runUntil([&] {
                auto* sign = dialog->findChild<QCheckBox*>(QStringLiteral("rule_requires_signature"));
                return sign != nullptr && sign->isEnabled();
            }));
            dialog->findChild<QCheckBox*>(QStringLiteral("rule_requires_signature"))->click();
            ASSERT_TRUE(runUntil([&] {
                auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("rule_override_replacement_value"));
                return field != nullptr && field->isVisible();
            }));
            typeInto(dialog, QStringLiteral("rule_override_replacement_value"), QStringLiteral("120 000 ₽"));
            dialog->findChild<QPushButton*>(QStringLiteral("rule_done"))->click();
        });
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("document_rule_adult")));
    ASSERT_TRUE(runUntil([this] {
        return labelText(QStringLiteral("document_category_subtitle_adult")) ==
               "Подписание обязательно · профиль: Основной договор · QR автоматически";
    })) << labelText(QStringLiteral("document_category_subtitle_adult")).toStdString();

    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("rental_documents_tab_2")));
    QPlainTextEdit* base = nullptr;
    ASSERT_TRUE(
        runUntil([&] { return (base = shown<QPlainTextEdit>(QStringLiteral("rental_documents_base_template"))); }));
    base->setFocus();
    typeText(base, QStringLiteral("Договор проката № {{rental_number}}. Арендатор: {{client_full_name}}."));
    whileShown<ContractPreviewDialog>(QStringLiteral("contract_preview"), [this](ContractPreviewDialog* dialog) {
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("contract_preview_text"))->text(),
                  QStringLiteral("Договор проката № R-2026-00123. Арендатор: Иван Петров.\n\nСтоимость имущества — "
                                 "120 000 ₽. Без мойки — 500 ₽"));
        dialog->findChild<QPushButton*>(QStringLiteral("contract_preview_close"))->click();
    });
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("rental_documents_preview")));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("rental_documents_tab_1")));

    // Someone else published meanwhile: the PUT is refused, the edits stay.
    documents.document["revision"] = 6;
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("rental_documents_publish")));
    ASSERT_TRUE(runUntil([this] {
        return labelText(QStringLiteral("rental_documents_error"))
            .contains(QStringLiteral("Правила уже изменены. Обновите экран."));
    })) << labelText(QStringLiteral("rental_documents_error")).toStdString();
    EXPECT_TRUE(labelText(QStringLiteral("rental_documents_error"))
                    .startsWith(QStringLiteral("Не удалось опубликовать правила. Проверь данные и повтори.\n")));
    EXPECT_TRUE(shown(QStringLiteral("rental_documents_unsaved")) != nullptr);

    documents.document["revision"] = 7;
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("rental_documents_publish")));
    ASSERT_TRUE(runUntil([this] { return labelText(QStringLiteral("rental_documents_revision")) == "Версия 8"; }));
    EXPECT_EQ(view->state().statusMessage(), "Правила опубликованы · версия 8");
    ASSERT_EQ(documents.puts.size(), 2U);
    const Json& sent = documents.puts[1];
    EXPECT_EQ(sent["expected_revision"], 7);
    EXPECT_NE(sent["operation_id"], documents.puts[0]["operation_id"]);
    EXPECT_EQ(sent["operation_id"].get<std::string>().size(), 36U);
    EXPECT_EQ(sent["base_template"], "Договор проката № {{rental_number}}. Арендатор: {{client_full_name}}.");
    ASSERT_EQ(sent["profiles"].size(), 1U);
    EXPECT_EQ(sent["profiles"][0]["defaults"],
              Json({{"replacement_value", "85 000 ₽"}, {"custom_rule", "Без мойки — 500 ₽"}}));
    ASSERT_EQ(sent["category_rules"].size(), 1U);
    EXPECT_EQ(sent["category_rules"][0]["category_id"], "adult");
    EXPECT_EQ(sent["category_rules"][0]["requires_signature"], true);
    EXPECT_EQ(sent["category_rules"][0]["profile_id"], sent["profiles"][0]["id"]);
    EXPECT_EQ(sent["category_rules"][0]["overrides"], Json({{"replacement_value", "120 000 ₽"}}));
    EXPECT_FALSE(sent.contains("category_options"));
    EXPECT_EQ(shown<QPushButton>(QStringLiteral("rental_documents_publish"))->text(), QStringLiteral("Сохранено"));

    // An expired token: the PUT is repeated once after the refresh.
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("rental_documents_tab_2")));
    ASSERT_TRUE(
        runUntil([&] { return (base = shown<QPlainTextEdit>(QStringLiteral("rental_documents_base_template"))); }));
    base->setFocus();
    typeText(base, QStringLiteral(" Подпись."));
    documents.unauthorizedPuts = 1;
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("rental_documents_publish")));
    ASSERT_TRUE(runUntil([this] { return labelText(QStringLiteral("rental_documents_revision")) == "Версия 9"; }));
    ASSERT_EQ(documents.puts.size(), 4U);
    EXPECT_EQ(documents.puts[2]["operation_id"], documents.puts[3]["operation_id"]);
    // The workspace's own start-up reads may still be answered meanwhile,
    // so the PUTs are picked out of the log rather than taken from its end.
    std::vector<std::string> tokens;
    std::vector<std::string> devices;
    for (const RecordedRequest& request : server.requests())
        if (request.method == "PUT" && request.path == "/api/rental-documents") {
            tokens.push_back(request.header("authorization"));
            devices.push_back(request.header("x-device-id"));
        }
    ASSERT_EQ(tokens.size(), 4U);
    EXPECT_EQ(tokens[3], "Bearer access-2");
    EXPECT_EQ(devices[3], "windows-desk-9") << server.requestLog();

    // "Обновить" with unsaved edits asks first.
    base = shown<QPlainTextEdit>(QStringLiteral("rental_documents_base_template"));
    ASSERT_NE(base, nullptr);
    base->setFocus();
    typeText(base, QStringLiteral("!"));
    const std::size_t gets = server.requestCount("/api/rental-documents") - documents.puts.size();
    answerQuestion(QStringLiteral("discard_rental_documents_stay"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("rental_documents_refresh")));
    spinPending();
    EXPECT_EQ(server.requestCount("/api/rental-documents") - documents.puts.size(), gets);
    EXPECT_TRUE(shown(QStringLiteral("rental_documents_unsaved")) != nullptr);
    answerQuestion(QStringLiteral("discard_rental_documents_confirm"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("rental_documents_refresh")));
    ASSERT_TRUE(runUntil([this] {
        return shown(QStringLiteral("rental_documents_unsaved")) == nullptr &&
               shown<QPushButton>(QStringLiteral("rental_documents_publish")) != nullptr &&
               shown<QPushButton>(QStringLiteral("rental_documents_publish"))->text() == QStringLiteral("Сохранено");
    }));
    EXPECT_EQ(server.requestCount("/api/rental-documents") - documents.puts.size(), gets + 1);

    // A server without the documents interface.
    documents.oldServer = true;
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("rental_documents_refresh")));
    ASSERT_TRUE(runUntil([this] {
        return labelText(QStringLiteral("rental_documents_error"))
            .startsWith(QStringLiteral("Сервер текущей версии ещё не поддерживает раздел договоров (API 404)."));
    })) << labelText(QStringLiteral("rental_documents_error")).toStdString();
}

}  // namespace
}  // namespace nurv::testing
