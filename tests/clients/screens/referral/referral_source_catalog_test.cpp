// The referral sources from the organisation's catalogue: the choices it
// gives, the chooser's hooks over a client of the fake server's signed
// catalogues, and the editor entry point with a scripted editor dialog.

#include "clients/screens/referral/referral_source_catalog.h"

#include "navigation/catalog/catalog_engine_fixture.h"

#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::catalogDocumentJson;
using testing::catalogRecord;
using testing::FakeResponse;

// Goes through JSON and the document reader, so the tests below start from what a server would
// send and not from hand-made entries.
CatalogDocument documentOf(const Json& records) {
    return readCatalogDocument(catalogDocumentJson("referral_source", 3, records));
}

// "Газета" is disabled and drops out, while the others keep the catalogue's order. Both "Другое"
// and "Ещё" allow free text; the earlier one becomes the custom title, and the later one stays an
// ordinary choice.
TEST(ReferralSourceOptionsFromCatalog, EnabledTitlesInOrderAndTheFirstFreeTextOne) {
    const std::optional<ReferralSourceOptions> options = referralSourceOptionsFromCatalog(documentOf(Json::array(
        {catalogRecord("rs_map", "Карты"), catalogRecord("rs_old", "Газета", false),
         catalogRecord("rs_own", "Другое", true, Json{{"free_text", true}}), catalogRecord("rs_friend", "Друзья"),
         catalogRecord("rs_more", "Ещё", true, Json{{"free_text", true}})})));
    ASSERT_TRUE(options);
    EXPECT_EQ(options->titles, (std::vector<std::string>{"Карты", "Другое", "Друзья", "Ещё"}));
    EXPECT_EQ(options->customTitle, std::optional<std::string>("Другое"));
    EXPECT_TRUE(options->fromCatalog);

    // Here free_text is the string "true" and not a boolean, which must not make the entry a free
    // text one.
    const auto plain = referralSourceOptionsFromCatalog(
        documentOf(Json::array({catalogRecord("rs_map", "Карты", true, Json{{"free_text", "true"}})})));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->customTitle);
}

// The document has entries but none to offer, and the answer is no options at all instead of an
// empty list of titles.
TEST(ReferralSourceOptionsFromCatalog, AllDisabledGivesNoChoices) {
    EXPECT_FALSE(referralSourceOptionsFromCatalog(
        documentOf(Json::array({catalogRecord("rs_a", "Карты", false), catalogRecord("rs_b", "Газета", false)}))));
}

// The catalogue editor as a script: records how it was opened and what the
// current operation gave, and ends with the document set beforehand.
struct ScriptedEditor {
    // Each run adds two lines: the prefix and title joined by a bar, then the revision that was
    // loaded.
    std::vector<std::string> opened;
    // Left empty, it stands for an editor closed without a result.
    std::optional<CatalogDocument> ending;
};

// The script is only borrowed and must outlive the task. The other arguments are taken by value,
// so they stay alive in the coroutine while it waits for the catalogue.
QCoro::Task<std::optional<CatalogDocument>> runScriptedEditor(ScriptedEditor* script, std::string prefix,
                                                              CatalogRevisionOperations operations, std::string title) {
    script->opened.push_back(prefix + "|" + title);
    const std::optional<CatalogDelivery> current = co_await operations.loadCurrentCatalog();
    // -1 marks that the operation gave no catalogue.
    script->opened.push_back("revision " + std::to_string(current ? current->document.revision : -1));
    co_return script->ending;
}

class ReferralSourceCatalogTest : public testing::CatalogEngineTest {};

TEST_F(ReferralSourceCatalogTest, TheChooserReadsTheCatalogElseTheLocalList) {
    signIn();
    engine.publish(catalogDocumentJson(
        "referral_source", 1, Json::array({catalogRecord("rs_map", "Карты"), catalogRecord("rs_site", "Сайт")})));
    CatalogEngineClientPtr current = client();
    // The hooks get a function that reads the variable, not the client itself, so clearing current
    // further down takes effect without building new hooks.
    const ReferralSourceCatalogHooks hooks =
        referralSourceCatalogHooks([&current] { return current; }, [] { return true; });
    const ReferralSourceOptions options = testing::runTask(loadReferralSourceOptions(hooks, std::nullopt));
    EXPECT_EQ(options.titles, (std::vector<std::string>{"Карты", "Сайт"}));
    EXPECT_TRUE(options.fromCatalog);
    EXPECT_EQ(server.requests().back().path, "/api/v3/catalogs/referral_source");
    // No editor is installed: the list is not offered for editing.
    EXPECT_FALSE(hooks.editCatalog);
    EXPECT_FALSE(referralSourceListEditable(options, hooks));

    // Offline, the stored copy answers; without a client the local list.
    server.route("GET", "/api/v3/catalogs/referral_source", FakeResponse::json(503, Json::object()));
    // This relies on the successful load above having left a copy; the server now answers 503.
    EXPECT_EQ(testing::runTask(loadReferralSourceOptions(hooks, std::nullopt)).titles,
              (std::vector<std::string>{"Карты", "Сайт"}));
    current = nullptr;
    // Counted after the client is cleared: an unchanged number shows that the local list is given
    // without asking the server.
    const std::size_t before = server.requestCount();
    const ReferralSourceOptions local = testing::runTask(loadReferralSourceOptions(hooks, std::nullopt));
    EXPECT_FALSE(local.fromCatalog);
    EXPECT_EQ(local.titles, defaultReferralSources());
    EXPECT_EQ(server.requestCount(), before);
    EXPECT_FALSE(testing::runTask(readReferralSourceCatalog(nullptr)));
}

TEST_F(ReferralSourceCatalogTest, TheEditorOpensWithItsPrefixTitleAndOperations) {
    signIn();
    engine.publish(catalogDocumentJson("referral_source", 1, Json::array({catalogRecord("rs_map", "Карты")})));
    ScriptedEditor script;
    OpenCatalogRevisionsDialog dialog = [&script](std::string prefix, CatalogRevisionOperations operations,
                                                  std::string title) {
        return runScriptedEditor(&script, std::move(prefix), std::move(operations), std::move(title));
    };
    // The script has no ending yet, so the edit gives nothing, though the editor was opened. The
    // recorded revision 1 shows that the operations handed to it really reach the published
    // catalogue.
    EXPECT_FALSE(testing::runTask(editReferralSourceCatalog(client(), dialog)));
    EXPECT_EQ(script.opened, (std::vector<std::string>{"rs|Откуда узнали", "revision 1"}));

    script.ending = documentOf(Json::array({catalogRecord("rs_tv", "Телевидение")}));
    // The choices are made from the document the editor returned: its "Телевидение" replaces the
    // published "Карты".
    const auto edited = testing::runTask(editReferralSourceCatalog(client(), dialog));
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->titles, (std::vector<std::string>{"Телевидение"}));
    // A missing client and a missing dialog each end in no result.
    EXPECT_FALSE(testing::runTask(editReferralSourceCatalog(nullptr, dialog)));
    EXPECT_FALSE(testing::runTask(editReferralSourceCatalog(client(), {})));

    const ReferralSourceCatalogHooks hooks =
        referralSourceCatalogHooks([this] { return client(); }, [] { return true; }, dialog);
    ASSERT_TRUE(hooks.editCatalog);
    ReferralSourceOptions fromCatalog;
    // This flag and an installed editor are what the check needs here, with the permission
    // callback answering true; the titles stay empty.
    fromCatalog.fromCatalog = true;
    EXPECT_TRUE(referralSourceListEditable(fromCatalog, hooks));
}

}  // namespace
}  // namespace nurv
