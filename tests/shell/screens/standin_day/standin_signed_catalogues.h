#pragma once
// The all-sections fixture over a stand-in that signs its settings and
// catalogues with the test's key, which the desk pins, as in the demo.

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
    // A status catalogue applied set the process's status words.
    void TearDown() override {
        StandinSignedLayoutSteps<StandinAllSectionsTest>::TearDown();
        setStatusLabelTable({});
    }
};

}  // namespace nurv::testing
