// The main of every test executable: a Qt application on the offscreen
// platform, so that event loops, timers, sockets and widgets all work, and a
// fixed local time zone.

#include <gtest/gtest.h>
#include <QApplication>

#include <clocale>
#include <ctime>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Local time in tests is Moscow (UTC+3 all year), whatever the machine's zone.
    qputenv("TZ", "Europe/Moscow");
    tzset();
    QApplication application(argc, argv);
    // The tests run under the desktop's locale (scripts/test sets LANG and
    // LC_ALL to ru_RU.UTF-8) as the application does: Qt has applied it, and
    // the application entry keeps the C library's numbers in the C form.
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
