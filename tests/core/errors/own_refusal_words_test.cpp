// The program's own English refusals a person can act on read in their
// Russian words wherever a failure is shown (a screen's own line through
// personRefusalShown, the shell's status line and dialogs through
// describeServerRejection); one that a rejection rule tells reads the rule's
// words on both roads; the program's own fault stays the general sentence.

#include "core/errors/own_refusal_words.h"

#include "core/base/errors.h"
#include "core/errors/server_rejection.h"
#include "core/errors/state_refusal_text.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace nurv {
namespace {

constexpr const char* kBike = "0f000000-0000-4000-8000-00000000000f";

TEST(OwnRefusalWordsTest, ARefusalAPersonCanActOnReadsInItsWordsOnEveryRoad) {
    const std::string programFault = stateRefusalForPerson(StateError("x"), "x");
    struct Case {
        std::string raised;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {std::string("Bike ") + kBike + " is not available for rental.",
         "Выбранный велосипед уже недоступен для выдачи: его выдали или сняли с проката. Нажмите «Синх» и выберите "
         "другой велосипед."},
        {std::string("Bike ") + kBike + " is not available for booking activation.",
         "Бронь не выдана: велосипед из неё уже недоступен. Нажмите «Синх» и проверьте бронь."},
        {"Booking does not have an active bike item.",
         "Бронь не выдана: в ней не осталось велосипедов для выдачи. Нажмите «Синх» и проверьте бронь."},
        {"Insufficient client balance: available 100.00, required 450.00",
         "На балансе клиента недостаточно средств для оплаты ремонта."},
        {"A different client already uses phone +79991234567",
         "Клиент с таким телефоном уже существует. Найдите и откройте его карточку."},
        {"Sign in to the new API first", "Вход на сервер не выполнен. Войдите в программу заново и повторите."},
        // A rejection rule tells it: the rule's words on both roads.
        {"Only an active rental can be changed.",
         "Закрытый прокат нельзя редактировать напрямую. Администратор с правом редактирования проката должен "
         "сначала выбрать «Вернуть в действующие»."},
        {std::string("Bike ") + kBike + " revision changed before rental creation: expected 2, actual 3.",
         "Карточка выбранного велосипеда уже изменилась на другом устройстве. Данные не сохранены: нажмите «Синх», "
         "снова выберите инвентарь и повторите действие."},
        // Near misses and the program's own faults stay the general sentence.
        {"Bike is not available for rental.", programFault},
        {"Client phone cannot be normalized twice", programFault},
        {"Duplicate repair line id.", programFault},
        // A Russian refusal stays as it is.
        {"Этот велосипед уже выдан в другом активном прокате.", "Этот велосипед уже выдан в другом активном прокате."},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        const std::string shown =
            personRefusalShown(StateError(c.raised), "save:", [&log](const std::string& line) { log.push_back(line); });
        EXPECT_EQ(shown, c.shown) << c.raised;
        EXPECT_EQ(describeServerRejection(std::make_exception_ptr(StateError(c.raised))), c.shown) << c.raised;
        ASSERT_EQ(log.size(), 1u) << c.raised;
        EXPECT_EQ(log[0], "save: " + c.raised);
    }
    // Only a refusal the program raised: another failure's text is not looked up.
    EXPECT_EQ(ownRefusalWords("Sign in to the new API first"),
              std::optional<std::string>("Вход на сервер не выполнен. Войдите в программу заново и повторите."));
    EXPECT_EQ(personRefusalShown(std::runtime_error("Sign in to the new API first"), "x", nullptr),
              "Sign in to the new API first");
}

}  // namespace
}  // namespace nurv
