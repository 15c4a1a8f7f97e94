// The partner agreements list's editor and signature check over a recording
// screen: what each asks of the screen in order, the reload and the view
// only while the same partner is still shown, the read's source following
// the offline flag, the failure text, and the busy mark cleared at the end.

#include "rentals/screens/partner_agreements/partner_agreement_actions.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include "support/async_test.h"

#include <functional>
#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::runTask;

// Records every call as one line; the hooks let a case unmount the screen
// or switch its partner while a dialog or a read is running.
class RecordingAgreementsScreen final : public PartnerAgreementsScreen {
public:
    bool isMounted = true;
    bool isOffline = false;
    // The id is padded on purpose: the expected "editor:partner-1" holds only if the id is trimmed
    // before it reaches the dialog.
    Json shownPartner = Json::object({{"id", " partner-1 "}, {"name", "ИП Велосипедов"}});
    bool readFails = false;
    // Both hooks may stay empty; the methods test them before calling, because calling an empty
    // std::function throws.
    std::function<void()> duringEditor;
    std::function<void()> duringRead;
    std::vector<std::string> calls;

    bool mounted() const override { return isMounted; }
    Json partner() const override { return shownPartner; }
    bool offline() const override { return isOffline; }
    void setBusy(bool busy) override { calls.push_back(busy ? "busy" : "idle"); }
    void setError(std::string text) override { calls.push_back("error:" + text); }
    // The hook runs before the coroutine finishes, so its change to the screen is already in place
    // when the caller resumes and decides whether to reload.
    QCoro::Task<void> openAgreementEditorDialog(std::string partnerId, std::string partnerName) override {
        calls.push_back("editor:" + partnerId + "|" + partnerName);
        if (duringEditor) duringEditor();
        co_return;
    }
    QCoro::Task<void> loadPartnerAgreements() override {
        calls.push_back("reload");
        co_return;
    }
    // The order matters here. The call is recorded first, so a failing read still appears in the
    // log, and the hook runs before the throw, so a case can close the screen and then let the
    // read fail.
    QCoro::Task<PartnerAgreementScreenRead> readPartnerAgreement(Json item, bool fromServer) override {
        calls.push_back("read:" + item.value("id", std::string()) + (fromServer ? "|server" : "|local"));
        if (duringRead) duringRead();
        if (readFails) throw StateError("Нет связи с сервером");
        PartnerAgreementScreenRead result;
        // The document text carries the item's id, which lets the later "view:" entry prove that
        // the result shown came from this read.
        result.rawDocument = "документ " + item.value("id", std::string());
        result.fromServer = fromServer;
        result.agreement = item;
        co_return result;
    }
    QCoro::Task<void> showPartnerAgreementView(PartnerAgreementScreenRead result) override {
        calls.push_back("view:" + result.rawDocument + (result.fromServer ? "|server" : "|local"));
        co_return;
    }
};

// Puts the separator before each call but the first, so {"busy", "idle"} becomes "busy ; idle" and
// an empty log gives an empty string. Comparing one string checks the calls, their arguments and
// their order together.
std::string joined(const std::vector<std::string>& calls) {
    std::string text;
    for (const std::string& call : calls) text += (text.empty() ? "" : " ; ") + call;
    return text;
}

// A null duringEditor means nothing changes while the dialog is open. The expected text is the
// whole log, so an unexpected extra call fails the case as well.
struct EditorCase {
    const char* name;
    bool mountedAtStart;
    std::function<void(RecordingAgreementsScreen&)> duringEditor;
    const char* expected;
};

TEST(PartnerAgreementEditorTest, ReloadsOnlyWhileTheSamePartnerIsShown) {
    const std::vector<EditorCase> cases = {
        {"same partner", true, nullptr, "editor:partner-1|ИП Велосипедов ; reload"},
        {"screen closed meanwhile", true, [](RecordingAgreementsScreen& s) { s.isMounted = false; },
         "editor:partner-1|ИП Велосипедов"},
        {"another partner meanwhile", true,
         [](RecordingAgreementsScreen& s) {
             s.shownPartner = Json::object({{"id", "partner-2"}});
         },
         "editor:partner-1|ИП Велосипедов"},
        {"same partner, id written apart", true,
         [](RecordingAgreementsScreen& s) {
             // The screen started with " partner-1 " and now holds "partner-1". The raw strings
             // differ but the trimmed ids match, so it counts as the same partner and the reload
             // still follows.
             s.shownPartner = Json::object({{"id", "partner-1"}});
         },
         "editor:partner-1|ИП Велосипедов ; reload"},
        {"not mounted", false, nullptr, ""},
    };
    for (const EditorCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingAgreementsScreen screen;
        screen.isMounted = c.mountedAtStart;
        // The null check comes before the wrapping: a lambda around an empty function would itself
        // look set, and the screen would then call into nothing. The references stay valid because
        // screen and c both outlive the task run in this iteration.
        if (c.duringEditor) screen.duringEditor = [&screen, &c] { c.duringEditor(screen); };
        runTask(openPartnerAgreementEditor(&screen));
        EXPECT_EQ(joined(screen.calls), c.expected);
    }
}

struct CheckCase {
    const char* name;
    bool offline;
    bool readFails;
    std::function<void(RecordingAgreementsScreen&)> duringRead;
    // A std::string, unlike the literal in EditorCase, because the failing case joins its text at
    // run time.
    std::string expected;
};

TEST(PartnerAgreementSignatureTest, ReadsShowsAndReportsAsTheScreenStands) {
    // The fake throws a different message from this constant, so the match shows that the user
    // gets the fixed text and not the exception's own.
    const std::string failed = std::string("error:") + kPartnerAgreementCheckFailedText;
    // Two kinds of interruption end differently. With another partner shown, the view is skipped
    // but "idle" still follows, since the screen is alive and must not stay busy. On a closed
    // screen nothing follows the read: no view, no error and no "idle".
    const std::vector<CheckCase> cases = {
        {"online", false, false, nullptr, "busy ; read:a-7|server ; view:документ a-7|server ; idle"},
        {"offline reads the local copy", true, false, nullptr,
         "busy ; read:a-7|local ; view:документ a-7|local ; idle"},
        {"read fails", false, true, nullptr, "busy ; read:a-7|server ; " + failed + " ; idle"},
        {"another partner meanwhile", false, false,
         [](RecordingAgreementsScreen& s) {
             s.shownPartner = Json::object({{"id", "partner-2"}});
         },
         "busy ; read:a-7|server ; idle"},
        {"screen closed meanwhile", false, false, [](RecordingAgreementsScreen& s) { s.isMounted = false; },
         "busy ; read:a-7|server"},
        {"read fails after the screen closed", false, true, [](RecordingAgreementsScreen& s) { s.isMounted = false; },
         "busy ; read:a-7|server"},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingAgreementsScreen screen;
        screen.isOffline = c.offline;
        screen.readFails = c.readFails;
        if (c.duringRead) screen.duringRead = [&screen, &c] { c.duringRead(screen); };
        runTask(openSignedPartnerAgreement(&screen, Json::object({{"id", "a-7"}})));
        EXPECT_EQ(joined(screen.calls), c.expected);
    }
}

// Not even "busy" may be recorded: the mounted check has to come before the first call that
// changes the screen.
TEST(PartnerAgreementSignatureTest, NothingRunsOnAClosedScreen) {
    RecordingAgreementsScreen screen;
    screen.isMounted = false;
    runTask(openSignedPartnerAgreement(&screen, Json::object({{"id", "a-7"}})));
    EXPECT_TRUE(screen.calls.empty()) << joined(screen.calls);
}

}  // namespace
}  // namespace nurv
