// The audit outbox on a main database file, read back with sqlite3: counting
// into batches, the timed and the immediate upload, refusals kept as dead
// letters, transient failures counted on the batch, and the batch numbers.

#include "remote_support_fixture.h"
#include "support/secret_spellings.h"

namespace nurv::testing {
namespace {

using namespace std::chrono_literals;

class RemoteSupportAuditTest : public RemoteSupportFixture {
protected:
    const std::string actionsPath = "/api/sync/remote-support/sessions/" + kTestSessionId + "/actions";

    void answerActions(std::function<FakeResponse(const Json& body)> answer) {
        server.route("POST", actionsPath, [answer](const RecordedRequest& request) { return answer(request.json()); });
    }

    RemoteActionRecord pointerAction() {
        return makeRemoteActionRecord(kTestSessionId, newRemoteRequestId(), RemoteActionType::pointer);
    }
};

TEST_F(RemoteSupportAuditTest, PointerActionsUploadAsOneBatchAfterSevenHundredFiftyMilliseconds) {
    answerActions(auditEventAnswer);
    auto client = deviceClient();
    for (int i = 0; i < 24; ++i) {
        runTask(client->recordAction(pointerAction()));
        clock.advance(10ms);
    }
    EXPECT_EQ(sql("SELECT action_type, action_count, state, batch_sequence FROM remote_support_audit_outbox"),
              std::vector<std::string>{"pointer|24|collecting|1"});
    EXPECT_EQ(server.requestCount(actionsPath), 0u);
    clock.advance(750ms - 240ms);
    ASSERT_TRUE(spinUntil([&] { return sql("SELECT COUNT(*) FROM remote_support_audit_outbox").front() == "0"; }));
    ASSERT_EQ(server.requestCount(actionsPath), 1u);
    const RecordedRequest& post = server.requests().back();
    EXPECT_EQ(post.header("x-device-id"), kTestDeviceId);
    EXPECT_EQ(post.header("x-device-key"), kTestDeviceKey);
    const Json body = post.json();
    EXPECT_EQ(body.at("request_id"), "remote-action-sessionab0001-1");
    EXPECT_EQ(body.at("action_type"), "pointer");
    EXPECT_EQ(body.at("count"), 24);
    EXPECT_EQ(body.at("duration_ms"), 0);
    EXPECT_EQ(body.at("batch_sequence"), 1);
    // The time of the batch's first action.
    EXPECT_EQ(body.at("occurred_at"), "2026-01-01T00:00:00.000Z");
    // The sequence row keeps the number after the batch is gone.
    EXPECT_EQ(sql("SELECT device_id, last_batch_sequence FROM remote_support_audit_sequence"),
              std::vector<std::string>{kTestDeviceId + "|1"});
}

TEST_F(RemoteSupportAuditTest, TheTwentyFifthActionUploadsBeforeItsRecordReturns) {
    answerActions(auditEventAnswer);
    auto client = deviceClient();
    for (int i = 0; i < 12; ++i) runTask(client->recordAction(pointerAction()));
    for (int i = 0; i < 12; ++i) {
        runTask(client->recordAction(
            makeRemoteActionRecord(kTestSessionId, newRemoteRequestId(), RemoteActionType::keyboard)));
    }
    EXPECT_EQ(server.requestCount(actionsPath), 0u);
    runTask(
        client->recordAction(makeRemoteActionRecord(kTestSessionId, newRemoteRequestId(), RemoteActionType::scroll)));
    // Keyboard, pointer and scroll: three batches with consecutive numbers.
    EXPECT_EQ(server.requestCount(actionsPath), 3u);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM remote_support_audit_outbox"), std::vector<std::string>{"0"});
    std::vector<std::int64_t> numbers;
    for (const RecordedRequest& request : server.requests()) numbers.push_back(request.json().at("batch_sequence"));
    EXPECT_EQ(numbers, (std::vector<std::int64_t>{1, 2, 3}));
    // The next batch gets the next number.
    runTask(client->recordAction(pointerAction()));
    EXPECT_EQ(sql("SELECT batch_sequence, request_id FROM remote_support_audit_outbox"),
              std::vector<std::string>{"4|remote-action-sessionab0001-4"});
    EXPECT_TRUE(client->flushTimerArmed());
}

TEST_F(RemoteSupportAuditTest, TheTwentyFifthActionWhoseUploadFailsIsCountedOnceAndNeverPassed) {
    auto client = deviceClient();
    for (int i = 0; i < 24; ++i) runTask(client->recordAction(pointerAction()));
    server.route("POST", actionsPath, FakeResponse::json(500, Json{{"detail", "oops"}}));
    const RemoteActionRecord twentyFifth = pointerAction();
    // The action and its one repeat (the host retries once) both fail while
    // the upload fails: the input must not be applied without its audit.
    for (int attempt = 0; attempt < 2; ++attempt) {
        StartedTask<void> record(client->recordAction(twentyFifth));
        settle(record);
        ASSERT_TRUE(record.done());
        EXPECT_NE(outcomeText(record), "succeeded") << attempt;
        EXPECT_EQ(sql("SELECT SUM(action_count) FROM remote_support_audit_outbox"), std::vector<std::string>{"25"})
            << attempt;
    }
    answerActions(auditEventAnswer);
    StartedTask<void> record(client->recordAction(twentyFifth));
    settle(record);
    EXPECT_EQ(outcomeText(record), "succeeded");
    std::int64_t uploaded = 0;
    for (const RecordedRequest& request : server.requests())
        if (request.path == actionsPath && request.json().contains("count")) uploaded = request.json().at("count");
    EXPECT_EQ(uploaded, 25);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM remote_support_audit_outbox"), std::vector<std::string>{"0"});
}

// Each spelling of the credential at two levels of nesting, in the thrown
// texts of the twenty-fifth action's upload and of the flush, and in what
// the outbox and its dead letters store.
TEST_F(RemoteSupportAuditTest, AnEchoedTurnCredentialIsStoredNowhereInClear) {
    const std::string username = "turn-user-7Q";
    const std::string credential = "Tu/rn+Cred-55";
    server.route(
        "GET", "/api/sync/remote-support/sessions/" + kTestSessionId + "/ice-config",
        FakeResponse::json(
            200,
            Json{{"ice_servers",
                  {Json{{"urls", {"turn:127.0.0.1:3478"}}, {"username", username}, {"credential", credential}}}}}));
    auto client = deviceClient();
    runTask(client->getSessionResource("/ice-config"));
    std::vector<std::string> forbidden = testing::spellingsAtTwoLevels(credential);
    forbidden.insert(forbidden.end(),
                     {username, std::string("Cred-55"), std::string("437265642d3535"), kTestDeviceKey});
    // A server that echoes the session's TURN secrets: in hexadecimal, and
    // the credential in each spelling, inside a JSON text quoted in a string.
    std::vector<std::string> echoes{R"({"detail":"bad turn-user-7Q \u0054u\/rn+Cred-55 )" +
                                    std::string("54752f726e2b") + R"(437265642d3535 )" + kTestDeviceKey + R"("})"};
    for (const std::string& spelling : testing::spellingsAtTwoLevels(credential))
        echoes.push_back(R"({"detail":"bad {\"credential\":\")" + spelling + R"(\"}"})");
    for (const std::string& echo : echoes) {
        SCOPED_TRACE(echo);
        for (int i = 0; i < 24; ++i) runTask(client->recordAction(pointerAction()));
        // The twenty-fifth action's upload fails, then the server refuses
        // the batch for good: the texts go to last_error and to the dead
        // letters.
        for (const int status : {500, 422}) {
            server.route("POST", actionsPath, FakeResponse::text(status, echo, "application/json"));
            StartedTask<void> record(status == 500 ? client->recordAction(pointerAction()) : client->flushAudit());
            settle(record);
            ASSERT_TRUE(record.done());
            const std::string text = outcomeText(record);
            EXPECT_NE(text, "succeeded");
            for (const std::string& secret : forbidden) EXPECT_EQ(text.find(secret), std::string::npos) << text;
            if (status == 500) {
                const std::vector<std::string> pending =
                    sql("SELECT COALESCE(last_error, '') FROM remote_support_audit_outbox");
                ASSERT_FALSE(pending.empty());
                for (const std::string& line : pending)
                    for (const std::string& secret : forbidden) EXPECT_EQ(line.find(secret), std::string::npos) << line;
            }
        }
        const std::vector<std::string> stored =
            sql("SELECT COALESCE(last_error, '') FROM remote_support_audit_outbox UNION ALL "
                "SELECT COALESCE(original_last_error, '') || ' ' || quarantine_error FROM "
                "remote_support_audit_dead_letter");
        ASSERT_FALSE(stored.empty());
        bool echoed = false;
        for (const std::string& line : stored) {
            echoed = echoed || line.find("bad") != std::string::npos;
            for (const std::string& secret : forbidden) EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
        EXPECT_TRUE(echoed);
    }
}

TEST_F(RemoteSupportAuditTest, BatchRequestIdsKeepLettersAndDigitsOfTheSessionId) {
    EXPECT_EQ(remoteActionRequestId("ab-cd_12", 7), "remote-action-abcd12-7");
    EXPECT_EQ(remoteActionRequestId(std::string(70, 'x'), 1), "remote-action-" + std::string(64, 'x') + "-1");
    EXPECT_THROW(remoteActionRequestId("-_-_", 1), ArgumentError);
    EXPECT_EQ(recordRemoteInputAudit(*store, "ab-cd_12", kTestDeviceId, "pointer"), 1);
    EXPECT_EQ(sql("SELECT request_id FROM remote_support_audit_outbox"),
              std::vector<std::string>{"remote-action-abcd12-1"});
}

TEST_F(RemoteSupportAuditTest, ARefusedBatchIsQuarantinedAndLaterBatchesStillUpload) {
    for (const char* type : {"keyboard", "pointer", "scroll"})
        recordRemoteInputAudit(*store, kTestSessionId, kTestDeviceId, type);
    store->ensureAuditSchema().execute("UPDATE remote_support_audit_outbox SET state = 'ready'");
    recordRemoteInputAudit(*store, kTestSessionId, kTestDeviceId, "keyboard");
    answerActions([](const Json& body) {
        if (body.at("batch_sequence") == 3) return FakeResponse::json(422, Json{{"detail", "stale batch"}});
        return auditEventAnswer(body);
    });
    StartedTask<void> flush(
        flushRemoteSupportAudit(api.get(), kTestDeviceId, kTestDeviceKey, store.get(), kTestSessionId));
    settle(flush);
    const std::string text = outcomeText(flush);
    EXPECT_TRUE(text.starts_with("Remote support audit was preserved in quarantine: API 422: ")) << text;
    EXPECT_NE(text.find("stale batch"), std::string::npos);
    EXPECT_EQ(server.requestCount(actionsPath), 4u);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM remote_support_audit_outbox"), std::vector<std::string>{"0"});
    const std::vector<std::string> dead = sql(
        "SELECT batch_sequence, action_type, action_count, original_attempt_count, quarantine_error LIKE 'API 422:%' "
        "FROM remote_support_audit_dead_letter");
    EXPECT_EQ(dead, std::vector<std::string>{"3|scroll|1|0|1"});
    EXPECT_EQ(countAuditDeadLetters(*store, kTestDeviceId), 1);
}

TEST_F(RemoteSupportAuditTest, ThreeNetworkFailuresCountOneAttemptAndKeepTheBatches) {
    recordRemoteInputAudit(*store, kTestSessionId, kTestDeviceId, "keyboard");
    recordRemoteInputAudit(*store, kTestSessionId, kTestDeviceId, "pointer");
    server.route("POST", actionsPath, FakeResponse::reset());
    StartedTask<void> flush(
        flushRemoteSupportAudit(api.get(), kTestDeviceId, kTestDeviceKey, store.get(), kTestSessionId));
    settle(flush);
    const std::string text = outcomeText(flush);
    EXPECT_TRUE(text.starts_with("Remote support audit upload failed: ")) << text;
    EXPECT_EQ(server.requestCount(actionsPath), 3u);
    for (const RecordedRequest& request : server.requests()) EXPECT_EQ(request.json().at("batch_sequence"), 1);
    EXPECT_EQ(
        sql("SELECT batch_sequence, state, attempt_count, last_error LIKE 'Remote support audit upload failed: %' "
            "FROM remote_support_audit_outbox ORDER BY batch_sequence"),
        (std::vector<std::string>{"1|ready|1|1", "2|ready|0|"}));
}

TEST_F(RemoteSupportAuditTest, OnlyTheRefusalStatusesQuarantine) {
    struct Case {
        FakeResponse answer;
        bool quarantined;
        int posts;
    };
    const std::vector<Case> cases = {
        {FakeResponse::json(400, Json{{"detail", "bad"}}), true, 1},
        {FakeResponse::json(404, Json{{"detail", "gone"}}), true, 1},
        {FakeResponse::json(410, Json{{"detail", "gone"}}), true, 1},
        {FakeResponse::json(422, Json{{"detail", "stale"}}), true, 1},
        {FakeResponse::json(500, Json{{"detail", "oops"}}), false, 3},
        {FakeResponse::json(401, Json{{"detail", "who"}}), false, 3},
        // A time-out opens the request layer's offline window: the two
        // repeats are refused without reaching the server.
        {FakeResponse::hang(), false, 1},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string session = "session-case-" + std::to_string(i);
        const std::string path = "/api/sync/remote-support/sessions/" + session + "/actions";
        recordRemoteInputAudit(*store, session, kTestDeviceId, "pointer");
        server.route("POST", path, cases[i].answer);
        server.clearRequests();
        StartedTask<void> flush(
            flushRemoteSupportAudit(api.get(), kTestDeviceId, kTestDeviceKey, store.get(), session));
        settle(flush, std::chrono::milliseconds(100));
        ASSERT_TRUE(flush.done());
        EXPECT_NE(outcomeText(flush), "succeeded");
        EXPECT_EQ(server.requestCount(path), static_cast<std::size_t>(cases[i].posts));
        const std::string where = " WHERE session_id = '" + session + "'";
        EXPECT_EQ(sql("SELECT COUNT(*) FROM remote_support_audit_dead_letter" + where).front(),
                  cases[i].quarantined ? "1" : "0");
        EXPECT_EQ(sql("SELECT COUNT(*) FROM remote_support_audit_outbox" + where).front(),
                  cases[i].quarantined ? "0" : "1");
        if (!cases[i].quarantined) {
            EXPECT_EQ(sql("SELECT attempt_count FROM remote_support_audit_outbox" + where).front(), "1");
        }
    }
}

TEST_F(RemoteSupportAuditTest, ASessionOfAnotherDeviceRefusesANewBatchAndChangesNothing) {
    recordRemoteInputAudit(*store, kTestSessionId, "device-other", "keyboard");
    store->ensureAuditSchema().execute("DELETE FROM remote_support_audit_outbox");
    EXPECT_THROW(
        {
            try {
                recordRemoteInputAudit(*store, kTestSessionId, kTestDeviceId, "pointer");
            } catch (const StateError& error) {
                EXPECT_STREQ(error.what(), "Remote support audit session belongs to another device");
                throw;
            }
        },
        StateError);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM remote_support_audit_outbox"), std::vector<std::string>{"0"});
    EXPECT_EQ(sql("SELECT device_id, last_batch_sequence FROM remote_support_audit_sequence"),
              std::vector<std::string>{"device-other|1"});
    EXPECT_THROW(recordRemoteInputAudit(*store, " ", kTestDeviceId, "pointer"), ArgumentError);
}

TEST_F(RemoteSupportAuditTest, TheControllerRoleOwnsNoAudit) {
    auto controller = RemoteSignalingClient::forController(*api, clock, kTestSessionId, {"token", {}});
    StartedTask<void> record(controller->recordAction(pointerAction()));
    ASSERT_TRUE(spinUntil([&] { return record.done(); }));
    EXPECT_EQ(outcomeText(record), "Remote support action audit is device-owned");
    auto client = deviceClient();
    runTask(client->closeSignalingClient());
    StartedTask<void> closed(client->recordAction(pointerAction()));
    ASSERT_TRUE(spinUntil([&] { return closed.done(); }));
    EXPECT_EQ(outcomeText(closed), "Remote support API bridge is closed");
    StartedTask<void> other(deviceClient()->recordAction(
        makeRemoteActionRecord("session-other-1", newRemoteRequestId(), RemoteActionType::pointer)));
    ASSERT_TRUE(spinUntil([&] { return other.done(); }));
    EXPECT_EQ(outcomeText(other), "Remote support audit session mismatch");
}

}  // namespace
}  // namespace nurv::testing
