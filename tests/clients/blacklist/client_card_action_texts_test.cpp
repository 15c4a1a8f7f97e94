/*
 * Runs the blacklist check over a table of gate combinations and the deletion texts over one
 * client record, first nameless, then with a last name.
 */
#include "clients/blacklist/client_card_action_texts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace nurv {
namespace {

TEST(ClientCardActionTexts, BlacklistGatesAndDeletionNames) {
    const std::string adminOnly = "Изменять чёрный список может только администратор в новой API-версии.";
    const struct {
        bool currentBackend;
        bool administrator;
        const char* point;
        // No value means the change is allowed. The third row fails each gate at once and so fixes
        // their order: the backend and role refusal wins over the missing point.
        std::optional<std::string> refusal;
    } cases[] = {
        {false, true, "p", adminOnly},
        {true, false, "p", adminOnly},
        {false, false, "", adminOnly},
        {true, true, "  ", std::string("Не найдена рабочая точка для записи операции в историю.")},
        {true, true, "p", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(clientBlacklistChangeRefusal(c.currentBackend, c.administrator, c.point), c.refusal)
            << c.currentBackend << c.administrator << c.point;
    }
    ClientRecord client;
    // Without a name the text falls back to the id, sign included, as in #-12.
    client.id = -12;
    EXPECT_EQ(clientDeletionName(client), "клиента #-12");
    client.last_name = "Петров";
    EXPECT_EQ(clientDeletionQueuedToast(client), "Клиент «Петров» скрыт локально; удаление ожидает синхронизации");
}

}  // namespace
}  // namespace nurv
