#pragma once
// Shows a file in the file manager, selected: org.freedesktop.FileManager1's
// ShowItems on the session bus, which every common file manager offers; where
// none answers, the file's folder is opened instead.

#include <QDBusConnection>
#include <QObject>

namespace tavrelo::app {

class UrlOpener;

class FileManager : public QObject {
    Q_OBJECT
public:
    FileManager(UrlOpener& opener, const QDBusConnection& bus, QObject* parent = nullptr);
    explicit FileManager(UrlOpener& opener, QObject* parent = nullptr);

    /// Asks the file manager to show `path`; the fallback runs when the call fails.
    void reveal(const QString& path);
    /// Shows every path selected, in one request and in order; the fallback
    /// opens the first one's folder. Nothing for an empty list.
    void reveal(const QStringList& paths);

Q_SIGNALS:
    /// The request was answered: by the file manager, or through the fallback
    /// (`path` is the first of a list).
    void revealed(const QString& path, bool byFileManager);

private:
    UrlOpener& opener_;
    QDBusConnection bus_;
};

} // namespace tavrelo::app
