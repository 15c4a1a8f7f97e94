// The native WebRTC stack starts the library's threads with the first object
// asked of it, not when it is made: the host makes it at start-up, long
// before a remote support session (if any) needs it.

#include "webrtc/native_webrtc_stack.h"

#include <QDir>

#include <gtest/gtest.h>

namespace nurv::testing {
namespace {

// The threads of this process.
qsizetype threadCount() {
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

TEST(NativeStackStartTest, TheLibraryStartsWithTheFirstObjectAskedFor) {
    const qsizetype before = threadCount();
    host::NativeWebRtcStack stack{host::NativeWebRtcOptions{true}};
    EXPECT_EQ(threadCount(), before);
    std::shared_ptr<RemoteStreamRenderer> renderer = stack.createRemoteVideoRenderer();
    ASSERT_NE(renderer, nullptr);
    // The network, worker and signalling threads at least.
    EXPECT_GE(threadCount(), before + 3);
    renderer->dispose();
}

}  // namespace
}  // namespace nurv::testing
