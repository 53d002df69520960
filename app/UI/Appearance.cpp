/*
 * Resolves the stored choice and the desktop's preference into one light or dark scheme for the
 * whole application. The constructor only reads the choice; no scheme is set until apply() runs,
 * or until the desktop's preference changes while the choice is system. Both paths end in
 * applyScheme().
 */
#include "UI/Appearance.h"

#include "Logging/Log.h"
#include "Preferences/DefaultsDomain.h"
#include "UI/DesktopSettings.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace tavrelo::app {

Appearance::Appearance(DefaultsDomain& defaults, DesktopSettings* desktop, QObject* parent)
    : QObject(parent), defaults_(defaults), desktop_(desktop) {
    choice_ = current(defaults_);
    if (desktop_) {
        connect(desktop_, &DesktopSettings::prefersDarkChanged, this, [this] {
            // An explicit light or dark choice ignores the desktop; returning to system later asks
            // prefersDark() afresh.
            if (choice_ == AppAppearance::system) applyScheme();
        });
    }
}

AppAppearance Appearance::current(const DefaultsDomain& defaults) {
    const auto stored = defaults.value(defaultsKey);
    if (!stored) return AppAppearance::system;
    const std::string* text = stored->asString();
    if (!text) return AppAppearance::system;
    return fromRawValue<AppAppearance>(*text).value_or(AppAppearance::system);
}

void Appearance::apply(AppAppearance choice) {
    choice_ = choice;
    const auto written = defaults_.setValue(defaultsKey, DefaultsValue::fromString(std::string(tavrelo::rawValue(choice))));
    // A failed write is only logged, so the choice still takes effect for this run.
    if (!written)
        qCCritical(Log::preferences()).noquote()
            << "Could not store the appearance:" << QString::fromStdString(written.error().message());
    applyScheme();
}

void Appearance::applyScheme() {
    const bool dark = choice_ == AppAppearance::dark ||
                      (choice_ == AppAppearance::system && desktop_ && desktop_->prefersDark());
    const ColorScheme scheme = dark ? ColorScheme::dark : ColorScheme::light;
    // Compared before the setter overwrites the old scheme: going from dark to system on a dark
    // desktop emits nothing.
    const bool changed = scheme != Theme::currentScheme();
    Theme::setCurrentScheme(scheme);
    // Without a widget application there is no style or palette to set, but Theme and the signal
    // still follow.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
            QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        // Every widget repaints on the PaletteChange this sends.
        QApplication::setPalette(Theme::palette(scheme));
    }
    if (changed) Q_EMIT schemeChanged();
}

} // namespace tavrelo::app
