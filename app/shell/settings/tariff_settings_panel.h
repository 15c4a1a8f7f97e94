#pragma once
// The outer build of the tariff settings panel: while the shell publishes
// its inventory category registry store, the panel's content is built anew
// on every change notice of the store, so registry changes show without
// leaving the panel; without a store it is built once.

#include <QWidget>

#include <functional>

namespace nurv {

// The change notices of the published registry store.
class CategoryRegistryNotices {
public:
    virtual ~CategoryRegistryNotices() = default;
    virtual int addChangeListener(std::function<void()> listener) = 0;
    virtual void removeChangeListener(int id) = 0;
};

// Listens for as long as it exists; the store must outlive it.
class RegistryFollowingPanel : public QWidget {
    Q_OBJECT
public:
    RegistryFollowingPanel(CategoryRegistryNotices& store, std::function<QWidget*()> content,
                           QWidget* parent = nullptr);
    ~RegistryFollowingPanel() override;

    RegistryFollowingPanel(const RegistryFollowingPanel&) = delete;
    RegistryFollowingPanel& operator=(const RegistryFollowingPanel&) = delete;

private:
    void rebuild();

    CategoryRegistryNotices& store_;
    std::function<QWidget*()> content_;
    QWidget* shown_ = nullptr;
    int listener_ = 0;
};

// `published` is asked at each build: the store the shell publishes, or none.
QWidget* buildTariffSettingsPanel(const std::function<CategoryRegistryNotices*()>& published,
                                  std::function<QWidget*()> content);

}  // namespace nurv
