// The persistent worker client and its worker on real threads: queueing and
// superseding by key, cancellation, a worker that ends mid-run or before
// ready, the ready time-out on a fake clock, the worker's refusals and the
// check of what may cross.

#include "analytics/tasks/worker_tasks.h"
#include "analytics/workers/persistent_worker_client.h"

#include "core/base/errors.h"
#include "core/errors/errors_compute.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/async_test.h"
#include "support/fake_clock.h"

namespace nurv::testing {
namespace {

// Echoes the payload's "n"; a payload with "wait" runs checkpoints until
// cancelled; "end" ends the worker without a reply, with "end" as the
// uncaught error text.
struct EchoTasks {
    // Atomic because the worker thread raises it while the test thread reads it, and shared so
    // that a handler still running keeps it alive.
    std::shared_ptr<std::atomic<int>> started = std::make_shared<std::atomic<int>>(0);

    // The lambda captures the counter and not this, so the handler does not depend on the lifetime
    // of the struct.
    WorkerTaskHandler handler() const {
        auto counter = started;
        return [counter](std::string type, Json payload, CancellationToken token) {
            return echoTask(counter, std::move(type), std::move(payload), std::move(token));
        };
    }

    // The parameters are taken by value, since a coroutine keeps its own copies across suspension
    // while references could dangle. The lambda above only forwards to this function, so the
    // coroutine never relies on the lambda's captures.
    static QCoro::Task<WorkerValue> echoTask(std::shared_ptr<std::atomic<int>> counter, std::string type, Json payload,
                                             CancellationToken token) {
        // Counted before anything can fail or wait, so a count of one tells a test that the run
        // has reached the worker.
        ++*counter;
        // This error type is not turned into a reply and ends the worker. The StateError on the
        // next line is answered as a task error, and the worker lives on.
        if (payload.contains("end")) throw WorkerUncaughtError(payload["end"].get<std::string>());
        if (payload.contains("fail")) throw StateError("task refused");
        if (payload.contains("wait")) {
            // The loop has no exit of its own; it is left only when the cancellation check throws.
            for (;;) {
                QCoro::Task<void> check = checkWorkerCancellation(token);
                co_await std::move(check);
            }
        }
        Json map = Json::object();
        map["type"] = type;
        map["n"] = payload.value("n", 0);
        co_return WorkerValue{PrimitivePayload{map}};
    }
};

// Braces with nothing inside make a null Json, which is turned into an object so that a test can
// write payloadOf({}) for a payload without fields.
PrimitivePayload payloadOf(Json map) { return PrimitivePayload{map.is_null() ? Json::object() : std::move(map)}; }

// Call it only on a finished task. A task that succeeded yields "none", so a missing failure shows
// up as a plain text mismatch.
template <typename T>
std::string failureText(StartedTask<T>& task) {
    try {
        task.result();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "none";
}

TEST(PersistentWorkerClientTest, ABAWhileStartingSendsBThenTheSecondA) {
    EchoTasks tasks;
    PersistentWorkerClient client("test-worker", tasks.handler());
    // The three requests are made without letting the event loop run in between, so the worker is
    // still starting and all of them queue. The second A then supersedes the first.
    StartedTask<PersistentWorkerOutcome> firstA(client.runWorkerTask("A", payloadOf({{"n", 1}}), "echo"));
    StartedTask<PersistentWorkerOutcome> b(client.runWorkerTask(" B ", payloadOf({{"n", 2}}), "echo"));
    StartedTask<PersistentWorkerOutcome> secondA(client.runWorkerTask("A", payloadOf({{"n", 3}}), "echo"));
    ASSERT_TRUE(spinUntil([&] { return firstA.done() && b.done() && secondA.done(); }));
    EXPECT_EQ(firstA.result().status, PersistentWorkerOutcomeStatus::stale);
    EXPECT_EQ(b.result().status, PersistentWorkerOutcomeStatus::completed);
    EXPECT_EQ((*b.result().value)["n"], 2);
    EXPECT_EQ((*secondA.result().value)["n"], 3);
    // The first A was never sent: the worker ran B and the second A.
    EXPECT_EQ(tasks.started->load(), 2);
    // Both runs used the same worker. The number in its name starts at 1 and rises with each
    // worker started.
    EXPECT_EQ(client.startedWorkers(), 1);
    EXPECT_EQ(client.currentWorkerName(), "test-worker-1");
}

TEST(PersistentWorkerClientTest, ANewerPendingRequestReplacesTheOlderAndGoesLast) {
    EchoTasks tasks;
    PersistentWorkerClient client("test-worker", tasks.handler());
    StartedTask<PersistentWorkerOutcome> a(client.runWorkerTask("A", payloadOf({{"n", 1}}), "echo"));
    StartedTask<PersistentWorkerOutcome> oldB(client.runWorkerTask("B", payloadOf({{"n", 2}}), "echo"));
    StartedTask<PersistentWorkerOutcome> c(client.runWorkerTask("C", payloadOf({{"n", 3}}), "echo"));
    // The queue goes from A, B(2), C to A, C, B(4): the newer B does not inherit the older one's
    // place.
    StartedTask<PersistentWorkerOutcome> newB(client.runWorkerTask("B", payloadOf({{"n", 4}}), "echo"));
    // Checked without spinning, because the replaced request is settled within the call that
    // replaces it.
    EXPECT_TRUE(oldB.done());
    EXPECT_EQ(oldB.result().status, PersistentWorkerOutcomeStatus::stale);
    ASSERT_TRUE(spinUntil([&] { return newB.done(); }));
    // Only the last request was waited for. That A and C are finished too shows that they ran
    // before it.
    EXPECT_TRUE(a.done());
    EXPECT_TRUE(c.done());
    EXPECT_EQ((*newB.result().value)["n"], 4);
}

TEST(PersistentWorkerClientTest, ANewerRequestCancelsTheActiveOneWhichEndsStale) {
    EchoTasks tasks;
    PersistentWorkerClient client("test-worker", tasks.handler());
    StartedTask<PersistentWorkerOutcome> waiting(client.runWorkerTask("A", payloadOf({{"wait", true}}), "echo"));
    // The run must already be active here. Otherwise the next request would merely replace a
    // queued one, which is a different path.
    ASSERT_TRUE(spinUntil([&] { return tasks.started->load() == 1; }));
    StartedTask<PersistentWorkerOutcome> newer(client.runWorkerTask("A", payloadOf({{"n", 7}}), "echo"));
    ASSERT_TRUE(spinUntil([&] { return waiting.done() && newer.done(); }));
    EXPECT_EQ(waiting.result().status, PersistentWorkerOutcomeStatus::stale);
    EXPECT_EQ(newer.result().status, PersistentWorkerOutcomeStatus::completed);
    EXPECT_EQ((*newer.result().value)["n"], 7);
    // Cancelling ends the task and not the worker, so no second worker is started.
    EXPECT_EQ(client.startedWorkers(), 1);
}

TEST(PersistentWorkerClientTest, AWorkerThatEndsMidRunFailsTheRequestAndTheNextStartsWorkerTwo) {
    EchoTasks tasks;
    PersistentWorkerClient client("nurv-interactive-report", tasks.handler());
    StartedTask<PersistentWorkerOutcome> ended(
        client.runWorkerTask("A", payloadOf({{"end", "out of memory"}}), "echo"));
    // Queued while the first request is about to bring the worker down. It must not fail along
    // with it, but be run by a fresh worker.
    StartedTask<PersistentWorkerOutcome> next(client.runWorkerTask("B", payloadOf({{"n", 5}}), "echo"));
    ASSERT_TRUE(spinUntil([&] { return ended.done() && next.done(); }));
    // The text of the uncaught error is appended after the colon.
    EXPECT_EQ(failureText(ended), "Persistent compute worker exited unexpectedly: out of memory");
    EXPECT_EQ((*next.result().value)["n"], 5);
    EXPECT_EQ(client.startedWorkers(), 2);
    EXPECT_EQ(client.currentWorkerName(), "nurv-interactive-report-2");

    StartedTask<PersistentWorkerOutcome> silent(client.runWorkerTask("C", payloadOf({{"end", ""}}), "echo"));
    ASSERT_TRUE(spinUntil([&] { return silent.done(); }));
    EXPECT_EQ(failureText(silent), "Persistent compute worker exited unexpectedly");
}

TEST(PersistentWorkerClientTest, TaskFailuresAndUnknownTasksComeBackAsTaskErrors) {
    // Uses the real dispatcher in place of the echo handler. It raises the unknown type inside the
    // worker, so the argument error arrives wrapped as a task failure.
    PersistentWorkerClient client("test-worker", dispatchWorkerTask);
    StartedTask<PersistentWorkerOutcome> unknown(client.runWorkerTask("A", payloadOf({}), "mystery"));
    ASSERT_TRUE(spinUntil([&] { return unknown.done(); }));
    EXPECT_EQ(failureText(unknown),
              "Persistent compute task failed: Invalid argument (taskType): unknown task: mystery");

    EchoTasks tasks;
    PersistentWorkerClient echo("test-worker", tasks.handler());
    StartedTask<PersistentWorkerOutcome> refused(echo.runWorkerTask("A", payloadOf({{"fail", true}}), "echo"));
    ASSERT_TRUE(spinUntil([&] { return refused.done(); }));
    EXPECT_EQ(failureText(refused), "Persistent compute task failed: task refused");
    // The worker stays in use after an answered error.
    StartedTask<PersistentWorkerOutcome> after(echo.runWorkerTask("A", payloadOf({{"n", 1}}), "echo"));
    ASSERT_TRUE(spinUntil([&] { return after.done(); }));
    EXPECT_EQ(after.result().status, PersistentWorkerOutcomeStatus::completed);
    // An answered error leaves the worker running, whereas an uncaught one in the test before led
    // to a second worker.
    EXPECT_EQ(echo.startedWorkers(), 1);
}

TEST(PersistentWorkerClientTest, BlankKeysAndTaskTypesFailAtOnce) {
    EchoTasks tasks;
    PersistentWorkerClient client("test-worker", tasks.handler());
    StartedTask<PersistentWorkerOutcome> noKey(client.runWorkerTask("  ", payloadOf({}), ""));
    StartedTask<PersistentWorkerOutcome> noType(client.runWorkerTask("A", payloadOf({}), " "));
    // Both are finished with no turn of the event loop: the arguments are checked before anything
    // is queued, which is why no worker has been started either.
    ASSERT_TRUE(noKey.done());
    ASSERT_TRUE(noType.done());
    EXPECT_EQ(failureText(noKey), "Invalid argument (key): must not be empty: \"  \"");
    EXPECT_EQ(failureText(noType), "Invalid argument (taskType): must not be empty: \" \"");
    EXPECT_EQ(client.startedWorkers(), 0);
}

// Takes the place of the worker's entry function and fails before any ready message. The second
// argument becomes the second line of the reported error.
std::shared_ptr<void> crashBeforeReady(PersistentWorkerStart) {
    throw WorkerUncaughtError("no memory for the worker", "at start");
}

// Returns without reporting ready, so the client is left waiting until its time-out.
std::shared_ptr<void> neverReady(PersistentWorkerStart) { return nullptr; }

TEST(PersistentWorkerClientTest, AWorkerThatCrashesBeforeReadyFailsTheStartWithItsError) {
    EchoTasks tasks;
    PersistentWorkerClient client("test-worker", tasks.handler(), Clock::system(), crashBeforeReady);
    StartedTask<PersistentWorkerOutcome> run(client.runWorkerTask("A", payloadOf({}), "echo"));
    ASSERT_TRUE(spinUntil([&] { return run.done(); }));
    EXPECT_EQ(failureText(run), "Persistent compute worker exited unexpectedly: no memory for the worker\nat start");
    EXPECT_EQ(client.currentWorkerName(), "");
}

TEST(PersistentWorkerClientTest, AReadyMissedForTenSecondsFailsTheStartAndTheNextRequestTriesAgain) {
    FakeClock clock;
    EchoTasks tasks;
    PersistentWorkerClient client("test-worker", tasks.handler(), clock, neverReady);
    StartedTask<PersistentWorkerOutcome> run(client.runWorkerTask("A", payloadOf({}), "echo"));
    // Lets the client arm its time-out before the clock moves. If the clock were advanced first,
    // the ten seconds would be counted from a later moment.
    spinPending();
    clock.advance(std::chrono::milliseconds(9999));
    spinPending();
    EXPECT_FALSE(run.done());
    // Completes exactly 10,000 ms. At 9,999 ms the request was still waiting, so the limit itself
    // already counts as missed.
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(spinUntil([&] { return run.done(); }));
    EXPECT_EQ(failureText(run), "Persistent compute worker test-worker-1 did not report ready in 10 s");
    StartedTask<PersistentWorkerOutcome> again(client.runWorkerTask("A", payloadOf({}), "echo"));
    spinPending();
    EXPECT_EQ(client.startedWorkers(), 2);
    // The second start never gets ready either; running out its time-out settles the request
    // before the test ends.
    clock.advance(std::chrono::seconds(10));
    ASSERT_TRUE(spinUntil([&] { return again.done(); }));
}

// A worker side driven directly: the test holds the reply channel and
// sends the commands itself.
class WorkerRuntimeTest : public ::testing::Test {
protected:
    // Starts the real worker main on its own thread and returns once its command port has arrived.
    // Call it before send, which uses that port.
    void startWorker(WorkerTaskHandler handler) {
        replies.listen([this](WorkerMessage message) {
            // The worker hands over its command port inside a message, so the listener has to be
            // in place before the thread starts.
            if (message.port) commands = message.port;
            received.push_back(std::move(message.body));
        });
        exits.listen([this](WorkerMessage) { exited = true; });
        thread = std::make_unique<PersistentWorkerThread>(persistentWorkerMain,
                                                          PersistentWorkerStart{replies.sendPort(), std::move(handler)},
                                                          errors.sendPort(), exits.sendPort(), "runtime-test-1");
        thread->start();
        ASSERT_TRUE(spinUntil([&] { return commands != nullptr; }));
        // Drops the start-up messages, so that the tests can count replies from index 0.
        received.clear();
    }
    void send(Json body) { commands->post(WorkerMessage{std::move(body), nullptr}); }
    // The thread must be stopped and waited for while the channels it posts to still exist. It is
    // null when a test never started a worker.
    void TearDown() override {
        if (thread) {
            thread->kill();
            thread->wait();
        }
    }

    WorkerReceiveChannel replies{"replies"};
    WorkerReceiveChannel errors{"errors"};
    WorkerReceiveChannel exits{"exits"};
    std::shared_ptr<WorkerPort> commands;
    std::vector<Json> received;
    bool exited = false;
    // Declared after the channels, so it is destroyed before them.
    std::unique_ptr<PersistentWorkerThread> thread;
    EchoTasks tasks;
};

TEST_F(WorkerRuntimeTest, ARunWithATextIdOrWithoutATaskTypeIsRefusedWithIdMinusOne) {
    startWorker(tasks.handler());
    // An id given as text cannot be used to address an answer, so the refusal carries -1 instead.
    send({{"type", "run"}, {"request_id", "5"}, {"task_type", "echo"}, {"payload", Json::object()}});
    send({{"type", "run"}, {"request_id", 6}, {"payload", Json::object()}});
    ASSERT_TRUE(spinUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received[0], Json({{"type", "error"},
                                 {"request_id", -1},
                                 {"error", "Invalid or concurrent persistent worker request"},
                                 {"stack_trace", ""}}));
    // Here the id is a proper number and only the task type is missing, so the refusal can name
    // request 6.
    EXPECT_EQ(received[1]["request_id"], 6);
    // Neither request got as far as the handler.
    EXPECT_EQ(tasks.started->load(), 0);
}

TEST_F(WorkerRuntimeTest, ASecondRunWhileBusyIsRefusedAndCancelAnswersCancelled) {
    startWorker(tasks.handler());
    send({{"type", "run"}, {"request_id", 1}, {"task_type", "echo"}, {"payload", {{"wait", true}}}});
    // Makes sure the first run occupies the worker; otherwise the second might be accepted.
    ASSERT_TRUE(spinUntil([&] { return tasks.started->load() == 1; }));
    send({{"type", "run"}, {"request_id", 2}, {"task_type", "echo"}, {"payload", Json::object()}});
    send({{"type", "cancel"}, {"request_id", 1}});
    ASSERT_TRUE(spinUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received[0]["error"], "Invalid or concurrent persistent worker request");
    // The refusal names request 2 and leaves run 1 alone, which then still answers its own cancel
    // message.
    EXPECT_EQ(received[0]["request_id"], 2);
    EXPECT_EQ(received[1], Json({{"type", "cancelled"}, {"request_id", 1}}));
}

TEST_F(WorkerRuntimeTest, ShutdownWhileIdleEndsTheWorkerAtOnce) {
    startWorker(tasks.handler());
    send({{"type", "shutdown"}});
    ASSERT_TRUE(spinUntil([&] { return exited; }));
    // An idle worker leaves without a farewell; only the exit channel reports its end.
    EXPECT_TRUE(received.empty());
}

TEST_F(WorkerRuntimeTest, ShutdownWhileRunningCancelsTheTaskAndEndsAfterTheReply) {
    startWorker(tasks.handler());
    send({{"type", "run"}, {"request_id", 3}, {"task_type", "echo"}, {"payload", {{"wait", true}}}});
    ASSERT_TRUE(spinUntil([&] { return tasks.started->load() == 1; }));
    send({{"type", "shutdown"}});
    ASSERT_TRUE(spinUntil([&] { return exited; }));
    // The running task is cancelled and answered before the thread ends, so a caller is not left
    // without a reply.
    ASSERT_EQ(received.size(), 1U);
    EXPECT_EQ(received[0], Json({{"type", "cancelled"}, {"request_id", 3}}));
}

WorkerValue listOf(std::vector<WorkerValue> values) {
    return WorkerValue{std::make_shared<WorkerList>(std::move(values))};
}

TEST(RequireSendablePayloadTest, PlainValuesPassAndCyclesKeysAndObjectsAreRefused) {
    // The same list appears twice without containing itself. The cycle check may therefore refuse
    // only a value met again inside itself, not every value seen before, and the list is written
    // out both times.
    auto shared = std::make_shared<WorkerList>(WorkerList{WorkerValue{std::int64_t{1}}});
    const WorkerValue twice = listOf({WorkerValue{shared}, WorkerValue{shared}});
    EXPECT_EQ(requireSendablePayload(twice), Json::parse("[[1],[1]]"));

    auto looped = std::make_shared<WorkerList>();
    // The list now holds a pointer to itself, so a walk without a cycle check would never end.
    looped->push_back(WorkerValue{looped});
    auto badKey = std::make_shared<WorkerMapEntries>();
    badKey->emplace_back(WorkerValue{std::int64_t{3}}, WorkerValue{std::string("x")});
    struct Case {
        WorkerValue value;
        std::string failure;
    };
    const std::vector<Case> cases = {
        {WorkerValue{looped}, "Primitive payload must not contain cycles"},
        {WorkerValue{badKey}, "Primitive payload map keys must be strings"},
        {listOf({WorkerValue{OpaqueWorkerObject{"a socket"}}}),
         "Invalid argument (payload): must contain only primitive sendable values: a socket"},
    };
    for (const Case& c : cases) {
        // Stays "none" if nothing is thrown, so a value accepted by mistake fails the comparison
        // below.
        std::string failure = "none";
        try {
            requireSendablePayload(c.value);
        } catch (const ArgumentError& error) {
            failure = error.what();
        }
        EXPECT_EQ(failure, c.failure);
    }
    // Shared pointers that refer to each other in a ring are never freed unless one link is cut.
    looped->clear();  // breaks the cycle for the leak check

    // Bytes cross as a binary value and not as an array of numbers.
    const Json bytes = requireSendablePayload(WorkerValue{ByteList{{1, 2, 3}}});
    ASSERT_TRUE(bytes.is_binary());
    EXPECT_EQ(bytes.get_binary().size(), 3U);
    EXPECT_EQ(requireSendablePayload(WorkerValue{RealList{{1.5, 2}}}), Json::parse("[1.5,2.0]"));
    EXPECT_EQ(requireSendablePayload(WorkerValue{PrimitivePayload{{{"a", 1}}}}), Json({{"a", 1}}));
}

TEST(RequireSendablePayloadTest, APrimitiveMapMustBeAMap) {
    EXPECT_EQ(requirePrimitiveMap(Json({{"a", 1}})), Json({{"a", 1}}));
    try {
        requirePrimitiveMap(Json::array());
        // Reached only if the array was accepted. It records a failure, since an exception that
        // never comes would otherwise let the test pass.
        FAIL();
    } catch (const FormatError& error) {
        EXPECT_STREQ(error.what(), "Expected primitive map.");
    }
}

}  // namespace
}  // namespace nurv::testing
