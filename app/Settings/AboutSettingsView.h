#pragma once
// The About tab: the icon, name and version, what Tavrelo does and does not
// send, and the software it is built on, each with its licence. libwebp's
// licence and patent grant are the program's own resources (:/licenses);
// every other notice is the Debian copyright file of the package, taken in
// at build time (:/notices). Each "View License" reads its texts anew and
// shows them in a sheet that Return closes.

#include "Settings/SettingsPage.h"

#include <QDialog>
#include <QPointer>

#include <vector>

class QPlainTextEdit;
class QPushButton;

namespace tavrelo::app {

class PillButton;

/// The licence sheet: the text, read-only and selectable, and "Close".
class LicenseSheet : public QDialog {
    Q_OBJECT
public:
    LicenseSheet(const QString& text, QWidget* parent);
    QPlainTextEdit* textView() const { return text_; }
    QPushButton* closeButton() const { return close_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* text_;
    QPushButton* close_;
};

class AboutSettingsView : public SettingsPage {
    Q_OBJECT
public:
    /// One of the further components: its row and the packages of its notice.
    struct Component {
        const char* name;
        /// The version at run time; empty: the first package's recorded version.
        QString (*runtimeVersion)();
        const char* purpose;
        /// As the component's copyright file names it.
        const char* license;
        std::vector<const char*> packages;
    };
    static const std::vector<Component>& components();

    explicit AboutSettingsView(QWidget* parent = nullptr);

    /// libwebp's licence and patent texts under `root`, each decoded as strict
    /// UTF-8 (a text that is not is left out), joined by a line of three em dashes.
    static QString licenseText(const QString& root = QStringLiteral(":/licenses"));
    /// "short (build)", "?" for an empty part.
    static QString version(const QString& shortVersion, const QString& build);
    /// The notices of a component's packages under `root`, joined as licenseText() joins.
    static QString noticeText(const Component& component, const QString& root = QStringLiteral(":/notices"));
    /// The row text of a component.
    static QString rowText(const Component& component);
    /// The application's icon: ":/AppIcon", else the application's window icon.
    static QIcon appIcon();

    /// Where the libwebp texts are read (tests point it elsewhere).
    void setLicenseRoot(const QString& root) { licenseRoot_ = root; }

    PillButton* webpButton() const { return webpButton_; }
    /// One per component, in order; null where its notice is missing.
    const std::vector<PillButton*>& noticeButtons() const { return noticeButtons_; }
    /// The sheet opened last (null before).
    LicenseSheet* sheet() const { return sheet_; }

private:
    void showSheet(const QString& text);

    QString licenseRoot_ = QStringLiteral(":/licenses");
    PillButton* webpButton_;
    std::vector<PillButton*> noticeButtons_;
    QPointer<LicenseSheet> sheet_;
};

} // namespace tavrelo::app
