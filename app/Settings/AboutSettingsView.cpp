/*
 * Builds the About page from compiled-in resources and the versions that the linked libraries
 * report. The constructor registers the resources, lays out the header, then makes one row for
 * libwebp and one for each entry of components(). Licence texts are not kept: a click reads them
 * through readUtf8() and joined() and hands the result to a new LicenseSheet. Texts that cannot be
 * read are skipped, so a missing resource shortens a sheet or drops a button but does not stop the
 * page.
 */
#include "Settings/AboutSettingsView.h"

#include "Platform/Updates/UpdateController.h"
#include "ImageProcessing/VipsRuntime.h"
#include "ImageProcessing/WebPEncoder.h"
#include "Logging/Log.h"
#include "Recognition/TextRecognizer.h"
#include "UI/Kit/Card.h"
#include "UI/Kit/PillButton.h"
#include "UI/Theme.h"
#include "UI/Wording.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QVBoxLayout>

// Q_INIT_RESOURCE has to be used outside any namespace, hence a global function ahead of the
// namespace. Calling it again does no harm, so both the constructor and appIcon() do.
static void initAboutResources() {
    Q_INIT_RESOURCE(licenses);
    Q_INIT_RESOURCE(notices);
    Q_INIT_RESOURCE(appicon);
}

namespace tavrelo::app {
namespace {

const QString separator = QStringLiteral("\n\n———\n\n");

/// The file as strict UTF-8; nothing when it is missing, unreadable or not UTF-8.
std::optional<QString> readUtf8(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    // The decoder puts replacement characters in place of invalid bytes and goes on, so the error
    // flag has to be checked after decoding to reject the text.
    if (decoder.hasError()) return std::nullopt;
    return text;
}

// The separator stands only between texts that were read: of three paths with the second missing,
// the result is first, separator, third. With none readable it is an empty string.
QString joined(const QStringList& paths) {
    QStringList parts;
    for (const QString& path : paths)
        if (auto text = readUtf8(path)) parts << *text;
    return parts.join(separator);
}

// Empty when no version was recorded. Trimming removes a line end at the end of the file, which
// would otherwise break the row text.
QString recordedVersion(const char* package) {
    return readUtf8(QStringLiteral(":/notices/%1.version").arg(QLatin1String(package))).value_or(QString()).trimmed();
}

// qVersion() reports the Qt library loaded at run time, not the one the program was compiled
// against.
QString qtVersion() { return QString::fromLatin1(qVersion()); }
QString vipsVersion() { return QString::fromStdString(VipsRuntime::libraryVersion()); }
QString tesseractVersion() { return QString::fromStdString(TextRecognizer::libraryVersion()); }

// Plain text is set explicitly because QLabel otherwise guesses the format and could read angle
// brackets as markup.
QLabel* wrapping(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

/// A row of the third-party card: the text, and "View License" at the trailing edge.
QWidget* licenseRow(const QString& text, PillButton* button, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // The stretch of 1 gives the text all spare width, which pushes the button to the trailing
    // edge. Without a button the text takes the whole row.
    layout->addWidget(wrapping(text, row), 1, Qt::AlignVCenter);
    // Adding the button to the layout makes the row its parent, so buttons created without a
    // parent are owned from here on.
    if (button) layout->addWidget(button, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

LicenseSheet::LicenseSheet(const QString& text, QWidget* parent)
    : QDialog(parent), text_(new QPlainTextEdit(this)), close_(new QPushButton(Wording::text("Close"), this)) {
    setWindowModality(Qt::WindowModal);
    // The sheet deletes itself once closed, so callers should hold it only through a guarded
    // pointer, as sheet_ does.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(560, 480);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    text_->setReadOnly(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setPlainText(text);
    QFont mono = Theme::font(TextStyle::caption);
    mono.setFamily(QStringLiteral("DejaVu Sans Mono"));
    // If the named family is not installed, the hint makes Qt choose another fixed-width font,
    // which keeps the line layout of the licence texts.
    mono.setStyleHint(QFont::Monospace);
    text_->setFont(mono);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setAccessibleName(Wording::text("License"));
    layout->addWidget(text_, 1);
    close_->setDefault(true);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close_, 0, Qt::AlignRight);
    // Return closes the sheet also while the text has the focus.
    text_->installEventFilter(this);
}

// Watches only the text view, and only key presses. Both the main Return key and the keypad's
// Enter count. The click runs the same path as the mouse, ending in accept(), and returning true
// keeps the key from the text view.
bool LicenseSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == text_ && event->type() == QEvent::KeyPress) {
        const auto key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            close_->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Every entry needs at least one package, since rowText() and the constructor take
// packages.front() unchecked. That first package also supplies the recorded version when the
// function pointer is null or returns nothing. The list is static, so references to its entries
// stay valid for the life of the program.
const std::vector<AboutSettingsView::Component>& AboutSettingsView::components() {
    static const std::vector<Component> list{
        {"Qt", qtVersion, "windows, widgets and images", "LGPL-3 or GPL-2", {"libqt6core6"}},
        {"QCoro", nullptr, "coroutines for Qt", "MIT license", {"qcoro-qt6-dev"}},
        {"JSON for Modern C++ (nlohmann-json)", nullptr, "the settings and history files", "Expat license",
         {"nlohmann-json3-dev"}},
        {"libvips", vipsVersion, "image loading, resizing and encoding, with GLib",
         "LGPL-2.1; GLib: LGPL-2.1+ and others", {"libvips42", "libglib2.0-0"}},
        {"libheif", nullptr, "HEIF and AVIF images", "LGPL-3+", {"libheif1"}},
        {"libexif", nullptr, "photo metadata", "LGPL-2.1+", {"libexif12"}},
        {"libjpeg-turbo", nullptr, "JPEG images", "BSD-BY-LC-NE, BSD-3-clause and Zlib licenses", {"libjpeg62-turbo"}},
        {"Little CMS", nullptr, "colour management", "MIT license", {"liblcms2-2"}},
        {"Tesseract", tesseractVersion, "text recognition, with Leptonica and its English data",
         "Apache-2.0; Leptonica: BSD 2-clause license", {"libtesseract5", "liblept5", "tesseract-ocr-eng"}},
        {"libphonenumber", nullptr, "finding phone numbers to redact", "Apache-2.0", {"libphonenumber8"}},
        {"ICU", nullptr, "number, date and text formatting", "MIT license", {"libicu72"}},
        {"DejaVu fonts", nullptr, "the text of annotations", "Bitstream Vera license", {"fonts-dejavu-core"}},
    };
    return list;
}

QString AboutSettingsView::licenseText(const QString& root) {
    return joined({root + QStringLiteral("/libwebp-LICENSE.txt"), root + QStringLiteral("/libwebp-PATENTS.txt")});
}

// "1.4" with an empty build gives "1.4 (?)". Both values go into one arg() call, so a percent sign
// in the first is not taken for a placeholder of the second.
QString AboutSettingsView::version(const QString& shortVersion, const QString& build) {
    const QString unknown = QStringLiteral("?");
    return QStringLiteral("%1 (%2)").arg(shortVersion.isEmpty() ? unknown : shortVersion,
                                         build.isEmpty() ? unknown : build);
}

// Tesseract, for example, reads libtesseract5.txt, liblept5.txt and tesseract-ocr-eng.txt under
// the root, in that order.
QString AboutSettingsView::noticeText(const Component& component, const QString& root) {
    QStringList paths;
    for (const char* package : component.packages)
        paths << QStringLiteral("%1/%2.txt").arg(root, QLatin1String(package));
    return joined(paths);
}

// Tries three sources for the version: the library itself, the recorded version of the first
// package, then "?". QCoro has no function, so its version comes from
// :/notices/qcoro-qt6-dev.version. The purpose goes through Wording, while the name and licence
// are shown as they stand in the list.
QString AboutSettingsView::rowText(const Component& component) {
    QString version = component.runtimeVersion ? component.runtimeVersion() : QString();
    if (version.isEmpty()) version = recordedVersion(component.packages.front());
    if (version.isEmpty()) version = QStringLiteral("?");
    return Wording::text("%@ %@ — %@. %@.", {QString::fromUtf8(component.name), version,
                                             Wording::text(component.purpose), QString::fromUtf8(component.license)});
}

QIcon AboutSettingsView::appIcon() {
    // Needed here as well, because this static method can be called before any About page exists.
    initAboutResources();
    if (QFile::exists(QStringLiteral(":/AppIcon"))) return QIcon(QStringLiteral(":/AppIcon"));
    return QApplication::windowIcon();
}

AboutSettingsView::AboutSettingsView(QWidget* parent)
    : SettingsPage(parent),
      webpButton_(new PillButton(Wording::text("View License"))) {
    // Has to come before the icon, the versions and the notices are looked up, as all of them read
    // from these resources.
    initAboutResources();
    auto* header = new QWidget;
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(14);
    auto* icon = new QLabel(header);
    // The pixmap is asked for at the screen's pixel ratio: at a ratio of 2 it holds 128 by 128
    // pixels and still fills the 64 by 64 label sharply.
    icon->setPixmap(appIcon().pixmap(QSize(64, 64), devicePixelRatioF()));
    icon->setFixedSize(64, 64);
    headerLayout->addWidget(icon, 0, Qt::AlignVCenter);
    auto* titles = new QWidget(header);
    auto* titlesLayout = column(titles, 4);
    auto* title = new QLabel(
        Wording::text("Tavrelo %@",
                      {version(UpdateController::currentVersionText(), QStringLiteral(TAVRELO_BUILD_NUMBER))}),
        titles);
    QFont titleFont = Theme::font(TextStyle::title3);
    titleFont.setBold(true);
    title->setFont(titleFont);
    titlesLayout->addWidget(title);
    auto* privacy = wrapping(Wording::text("Works entirely on this Mac: no account and no analytics. It only connects "
                                           "to check for updates, if you allow it."),
                             titles);
    Theme::useSecondaryText(privacy);
    titlesLayout->addWidget(privacy);
    headerLayout->addWidget(titles, 1, Qt::AlignVCenter);
    add(header);

    auto* software = new QWidget;
    auto* rows = column(software, 10);
    rows->addWidget(licenseRow(Wording::text("libwebp %@ — WebP encoding. Copyright Google Inc. BSD license.",
                                             {QString::fromStdString(WebPEncoder::libraryVersion())}),
                               webpButton_, software));
    // licenseRoot_ is read at the click, so a root set after construction still takes effect.
    connect(webpButton_, &PillButton::clicked, this, [this] { showSheet(licenseText(licenseRoot_)); });
    for (const Component& component : components()) {
        PillButton* button = nullptr;
        // The first package alone decides whether the row gets a button. Notices of further
        // packages that are missing are simply left out of the sheet.
        const QString notice = QStringLiteral(":/notices/%1.txt").arg(QLatin1String(component.packages.front()));
        if (QFile::exists(notice)) {
            button = new PillButton(Wording::text("View License"));
            // The visible label is the same on each row, so the accessible name adds the component
            // to tell the buttons apart for screen readers.
            button->setAccessibleName(Wording::text("View License") + QStringLiteral(": ") +
                                      QString::fromUtf8(component.name));
            // Capturing by reference is valid because the loop variable refers to an entry of the
            // static list, not to a copy that ends with the loop.
            connect(button, &PillButton::clicked, this, [this, &component] { showSheet(noticeText(component)); });
        } else {
            qCWarning(Log::app(), "No notice of %s was built in", component.packages.front());
        }
        // Null is stored too, so that index i here always belongs to components()[i].
        noticeButtons_.push_back(button);
        rows->addWidget(licenseRow(rowText(component), button, software));
    }
    add(card(Wording::text("Third-party software"), software));
}

// open() returns at once and the sheet stays up on its own. As sheet_ is a QPointer, it turns null
// when the closed sheet is deleted.
void AboutSettingsView::showSheet(const QString& text) {
    sheet_ = new LicenseSheet(text, this);
    sheet_->open();
}

} // namespace tavrelo::app
