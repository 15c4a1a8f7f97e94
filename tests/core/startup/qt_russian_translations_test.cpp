#include "core/startup/qt_russian_translations.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

namespace nurv {
namespace {

// The toolkit's standard texts read Russian while the translations are
// installed, and English again once their owner is gone.
TEST(QtRussianTranslations, TheStandardButtonsSpeakRussian) {
    const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
    ASSERT_EQ(cancel(), QStringLiteral("Cancel"));
    {
        auto owner = std::make_unique<QObject>();
        ASSERT_TRUE(installQtRussianTranslations(owner.get()));
        EXPECT_EQ(cancel(), QStringLiteral("Отмена"));
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Close"), QStringLiteral("Закрыть"));
    }
    EXPECT_EQ(cancel(), QStringLiteral("Cancel"));
}

}  // namespace
}  // namespace nurv
