#pragma once

#include "Tarvel/State/AppSettings.h"

#include <QObject>
#include <QPalette>

namespace Tarvel {

// Applies the appearance setting to the application's palette: the palette the
// platform gave for "system", our own light or dark palette otherwise. The views
// follow the palette, so a change reaches every open window at once.
class AppAppearance final : public QObject
{
    Q_OBJECT

public:
    // Takes the current application palette as the system's. Applies nothing yet.
    explicit AppAppearance(AppSettings &settings, QObject *parent = nullptr);

    // Sets the palette from the setting's current value; then follows its changes.
    void apply();

    static QPalette palette(AppSettings::Appearance appearance, const QPalette &system);

private:
    AppSettings &m_settings;
    QPalette m_system;
    bool m_replaced = false; // the application palette is ours, not the system's
    bool m_following = false;
};

} // namespace Tarvel
