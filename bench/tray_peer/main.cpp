// The peer of the idle-memory benchmark: the least a Qt tray program can be,
// a QSystemTrayIcon with the same five menu entries as Tavrelo's tray menu and
// nothing else linked, so the difference to Tavrelo at idle is what Tavrelo
// itself keeps.
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QMenu menu;
    menu.addAction(QStringLiteral("Open Editor"));
    menu.addAction(QStringLiteral("Convert Images…"));
    menu.addAction(QStringLiteral("Settings…"));
    menu.addSeparator();
    QObject::connect(menu.addAction(QStringLiteral("Quit")), &QAction::triggered, &application, &QApplication::quit);
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawRect(3, 3, 16, 16);
    painter.end();
    QSystemTrayIcon icon{QIcon(pixmap)};
    icon.setContextMenu(&menu);
    icon.show();
    return QApplication::exec();
}
