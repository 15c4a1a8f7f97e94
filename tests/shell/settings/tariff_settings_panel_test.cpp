/*
 * Checks how the tariff panel follows a registry store: it registers a listener, builds its
 * content anew on each change and drops the listener when it is deleted. The fake store keeps real
 * listeners, so the tests can both fire and count them. A separate case covers a missing store.
 */
#include "shell/settings/tariff_settings_panel.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

#include <map>

namespace nurv {
namespace {

class FakeRegistryStore : public CategoryRegistryNotices {
public:
    int addChangeListener(std::function<void()> listener) override {
        listeners_[++next_] = std::move(listener);
        return next_;
    }
    void removeChangeListener(int id) override { listeners_.erase(id); }
    void change() {
        // Listeners are called from a copy, because one that adds or removes a listener while
        // running would change the map being iterated.
        auto copy = listeners_;
        for (auto& [id, listener] : copy) listener();
    }
    std::size_t listeners() const { return listeners_.size(); }

private:
    std::map<int, std::function<void()>> listeners_;
    int next_ = 0;
};

TEST(TariffSettingsPanelTest, PublishedStoreRebuildsTheContentOnEveryChange) {
    FakeRegistryStore store;
    int revision = 1;
    int builds = 0;
    // The builder reads revision by reference, so a rebuild after the change to 2 shows the new
    // text.
    auto content = [&] {
        ++builds;
        return new QLabel(QStringLiteral("Тарифы, версия %1").arg(revision));
    };
    QPointer<QWidget> panel = buildTariffSettingsPanel([&] { return &store; }, content);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(store.listeners(), 1u);
    revision = 2;
    store.change();
    // Widgets released with deleteLater live until their deferred delete event is delivered.
    // Delivering it here keeps a replaced label from being counted beside the new one.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(builds, 2);
    const QList<QLabel*> labels = panel->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), QStringLiteral("Тарифы, версия 2"));
    delete panel;
    // The listener goes with the panel.
    EXPECT_EQ(store.listeners(), 0u);
    // With no listener left this change calls nothing. A leftover listener would run for a deleted
    // panel and could raise the build count above 2.
    store.change();
    EXPECT_EQ(builds, 2);
}

TEST(TariffSettingsPanelTest, WithoutAStoreTheContentIsBuiltOnce) {
    int builds = 0;
    std::unique_ptr<QWidget> panel(buildTariffSettingsPanel([]() -> CategoryRegistryNotices* { return nullptr; },
                                                            [&] {
                                                                ++builds;
                                                                return new QLabel(QStringLiteral("Тарифы"));
                                                            }));
    EXPECT_EQ(builds, 1);
    // The cast works only if the returned widget is itself the label, so without a store the
    // content comes back with no wrapper around it.
    EXPECT_EQ(qobject_cast<QLabel*>(panel.get())->text(), QStringLiteral("Тарифы"));
}

}  // namespace
}  // namespace nurv
