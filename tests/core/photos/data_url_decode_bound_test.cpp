/*
 * Checks the size limit on data addresses at its exact edge, where two separate guards meet. The
 * text length is compared before any job is submitted, and the worker checks the decoded byte
 * count afterwards. Each table row states which guard should act, and the pool's job count
 * together with the reported size shows that it did.
 */
#include "core/async/background_worker_pool.h"
#include "core/base/errors.h"
#include "core/photos/photo_jobs.h"
#include "core/photos/photo_worker_jobs.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/async_test.h"

namespace nurv {
namespace {

using testing::runTask;

std::string base64Of(const std::string& bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64().toStdString();
}

// The bound is the base64 length of the decoded limit: 26214400 bytes are
// 34952536 characters ("==" padded), and so are 26214401 ("=" padded), which
// only the worker can tell apart; one character more is refused from its
// length alone.
TEST(DataUrlDecodeBoundTest, TheTextBoundAndTheByteLimit) {
    const std::string atLimit(static_cast<std::size_t>(kDataUrlDecodeLimitBytes), '\x5a');
    const std::string overLimit(static_cast<std::size_t>(kDataUrlDecodeLimitBytes + 1), '\x5a');
    const std::string atLimitText = base64Of(atLimit);
    ASSERT_EQ(static_cast<std::int64_t>(atLimitText.size()), kDataUrlDecodeMaxTextLength);
    // Equal text lengths prove that the length check can't separate these two inputs.
    ASSERT_EQ(base64Of(overLimit).size(), atLimitText.size());

    // The refused sizes differ by guard. The worker reports the real 26214401 bytes, while the
    // length check computes 34952537 * 3 / 4 = 26214402, rounded down. The header is not counted,
    // as the first row passes with it.
    const struct {
        const char* name;
        std::string dataUrl;
        bool reachesWorker;
        std::optional<std::int64_t> refusedSize;  // none: decoded to the bytes below
        const std::string* bytes;
    } cases[] = {
        {"26214400 bytes with a header", "data:image/jpeg;base64," + atLimitText, true, std::nullopt, &atLimit},
        {"26214400 bytes without a comma", atLimitText, true, std::nullopt, &atLimit},
        {"26214401 bytes", "data:image/jpeg;base64," + base64Of(overLimit), true, kDataUrlDecodeLimitBytes + 1,
         nullptr},
        {"one character over the bound", "data:image/jpeg;base64," + atLimitText + "A", false,
         (kDataUrlDecodeMaxTextLength + 1) * 3 / 4, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh pool for each case keeps the job count free of earlier cases.
        BackgroundWorkerPool pool;
        QCoro::Task<std::string> decoding =
            decodeDataUrlOnWorker(c.dataUrl, BackgroundComputePriority::background, "bound", &pool);
        // The count has to be read before the task is run to its end, while an accepted job is
        // still in flight.
        EXPECT_EQ(pool.inFlightCount(), c.reachesWorker ? 1u : 0u);
        try {
            const std::string decoded = runTask(std::move(decoding));
            ASSERT_FALSE(c.refusedSize) << "decoded instead of refused";
            // Comparing inside EXPECT_TRUE makes a failure print the size rather than some 26
            // million bytes.
            EXPECT_TRUE(decoded == *c.bytes) << decoded.size();
        } catch (const PayloadTooLargeError& error) {
            EXPECT_EQ(std::optional<std::int64_t>(error.size()), c.refusedSize);
            EXPECT_EQ(error.limit(), kDataUrlDecodeLimitBytes);
        }
    }
}

}  // namespace
}  // namespace nurv
