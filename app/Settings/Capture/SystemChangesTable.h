#pragma once
// What a change of the screenshot settings would do, before it is made: one
// row per managed setting with its current value and the value it would get.
// It only presents the planned changes it is given. Each row is one painted
// widget and one accessible element; an unchanged row is dimmed and says
// "No change" instead of its planned value.

#include "CaptureMonitor/ScreenshotSystemSettings.h"

#include <QDir>
#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace tavrelo::app {

class SystemChangesTable : public QWidget {
    Q_OBJECT
public:
    explicit SystemChangesTable(std::vector<SystemSettingChange> changes = {}, QWidget* parent = nullptr);

    void setChanges(std::vector<SystemSettingChange> changes);
    const std::vector<SystemSettingChange>& changes() const { return changes_; }
    /// The header followed by one widget per change.
    QList<QWidget*> rows() const;

    /// The text a user reads for one stored value of `setting`.
    static QString display(const ScreenshotPreferenceValue& value, SystemSettingChange::Setting setting,
                           const QString& home = QDir::homePath());
    static QString title(SystemSettingChange::Setting setting);

    /// Where each column starts and how wide it is, for the table's width.
    struct Columns {
        int first = 0, firstWidth = 0, second = 0, secondWidth = 0, third = 0, thirdWidth = 0;
    };
    Columns columns() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();

    std::vector<SystemSettingChange> changes_;
    QVBoxLayout* layout_;
    QList<QWidget*> rows_;
};

} // namespace tavrelo::app
