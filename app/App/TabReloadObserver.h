#pragma once
// Any change of the preferences reloads the editor's tabs once, so a new
// recent-tab limit (or anything else the tabs depend on) takes effect at
// once. Changes arriving before the reload has started start no second one:
// the reload reads the latest preferences anyway. After each reload the
// observer is armed again.

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>

namespace tavrelo {
class PreferencesModel;
}

namespace tavrelo::app {

class TabReloadObserver : public QObject {
    Q_OBJECT
public:
    TabReloadObserver(PreferencesModel& preferences, std::function<QCoro::Task<void>()> reload,
                      QObject* parent = nullptr);

    /// A reload has been started and has not finished.
    bool reloadPending() const { return pending_; }

private:
    void changed();
    static QCoro::Task<void> runReload(QPointer<TabReloadObserver> self);

    std::function<QCoro::Task<void>()> reload_;
    bool pending_ = false;
};

} // namespace tavrelo::app
