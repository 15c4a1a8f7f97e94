#pragma once
// The all-sections fixture over a stand-in that signs its settings and
// catalogues with the test's key, which the desk pins, as in the demo.

#include "core/words/payment_method_catalog.h"
#include "ui/status_labels.h"

#include "standin_all_sections_fixture.h"
#include "standin_signed_layout.h"

namespace nurv::testing {

class StandinSignedCataloguesTest : public StandinSignedLayoutSteps<StandinAllSectionsTest> {
protected:
    // The stand-in signs with the test's key; the desk keeps the fixture's
    // clock (the layout steps' clock ahead of the stand-in would refresh
    // the session at nearly every call).
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(signWithTheTestsKey());
        StandinAllSectionsTest::SetUp();
    }
    // The catalogues are signed with the test's key too.
    void moreDayServices() override {
        StandinAllSectionsTest::moreDayServices();
        view->runtime().catalogEngine.loadKeyring = settingsKeyring;
    }
    // A status or payment method catalogue applied set the process's words.
    void TearDown() override {
        StandinSignedLayoutSteps<StandinAllSectionsTest>::TearDown();
        setStatusLabelTable({});
        setCurrentPaymentMethodCatalog(defaultPaymentMethodCatalog());
    }
    // The reason a catalogue editor asks for at a save, given and confirmed.
    void giveReason(const QString& reason) {
        QLineEdit* field = nullptr;
        ASSERT_TRUE(runWhileServed(
            [&] { return (field = shownWidget<QLineEdit>(QStringLiteral("nurv-catalog-reason"))) != nullptr; }));
        field->setFocus();
        typeInto(field, reason);
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-catalog-reason-confirm")));
    }
    bool noticeReads(const QString& text) {
        return runWhileServed([&] { return labelText(QStringLiteral("nurv-catalog-notice")) == text; });
    }
};

}  // namespace nurv::testing
