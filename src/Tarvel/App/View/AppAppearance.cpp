/*
 * Switches the application between a light palette, a dark one and the system's own. The
 * constructor keeps the palette in force at that moment; apply reads the setting, picks the
 * palette and installs it for the whole application. The first apply also connects to the
 * settings, so that later changes of the appearance take effect by themselves. m_replaced
 * remembers whether one of the two built-in palettes is installed.
 */
#include "Tarvel/App/View/AppAppearance.h"

#include <QApplication>

namespace Tarvel {

namespace {

// Filled by position, so both tables below must keep exactly this order; swapping two fields here
// would still compile and exchange their colors.
struct Colors
{
    const char *window, *windowText, *base, *alternateBase, *toolTipBase, *toolTipText, *placeholder;
    const char *button, *brightText, *light, *midlight, *mid, *dark, *shadow;
    const char *highlight, *highlightedText, *link, *linkVisited, *disabledText;
};

constexpr Colors lightColors{"#efeff1", "#1d1d1f", "#ffffff", "#f5f5f7", "#ffffe1", "#1d1d1f", "#8e8e93",
                             "#f4f4f6", "#d70015", "#ffffff", "#e4e4e7", "#b9b9be", "#9d9da2", "#76767a",
                             "#2f6fde", "#ffffff", "#0a5fd1", "#6f3bc8", "#a2a2a7"};
constexpr Colors darkColors{"#2a2a2c", "#e8e8ea", "#1e1e20", "#262628", "#3a3a3c", "#e8e8ea", "#86868b",
                            "#3a3a3c", "#ff6961", "#545456", "#444446", "#303032", "#1b1b1c", "#000000",
                            "#2f6fde", "#ffffff", "#5aa7ff", "#b68cff", "#6c6c70"};

QPalette makePalette(const Colors &c)
{
    QPalette palette;
    auto set = [&palette](QPalette::ColorRole role, const char *color) { palette.setColor(role, QColor(color)); };
    set(QPalette::Window, c.window);
    set(QPalette::WindowText, c.windowText);
    set(QPalette::Base, c.base);
    set(QPalette::AlternateBase, c.alternateBase);
    set(QPalette::ToolTipBase, c.toolTipBase);
    set(QPalette::ToolTipText, c.toolTipText);
    set(QPalette::PlaceholderText, c.placeholder);
    set(QPalette::Text, c.windowText);
    set(QPalette::Button, c.button);
    set(QPalette::ButtonText, c.windowText);
    set(QPalette::BrightText, c.brightText);
    set(QPalette::Light, c.light);
    set(QPalette::Midlight, c.midlight);
    set(QPalette::Mid, c.mid);
    set(QPalette::Dark, c.dark);
    set(QPalette::Shadow, c.shadow);
    set(QPalette::Highlight, c.highlight);
    set(QPalette::HighlightedText, c.highlightedText);
    set(QPalette::Link, c.link);
    set(QPalette::LinkVisited, c.linkVisited);
    // The calls above set their role for all color groups, the disabled one included, so these
    // overrides must come after them.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(c.disabledText));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(c.mid));
    return palette;
}

} // namespace

AppAppearance::AppAppearance(AppSettings &settings, QObject *parent)
    : QObject(parent), m_settings(settings), m_system(QGuiApplication::palette())
{
}

QPalette AppAppearance::palette(AppSettings::Appearance appearance, const QPalette &system)
{
    switch (appearance) {
    case AppSettings::Appearance::light: return makePalette(lightColors);
    case AppSettings::Appearance::dark: return makePalette(darkColors);
    case AppSettings::Appearance::system: break;
    }
    return system;
}

void AppAppearance::apply()
{
    // Connects once only. The slot calls apply itself, so without this flag each change of the
    // appearance would add further connections.
    if (!m_following) {
        m_following = true;
        connect(&m_settings, &AppSettings::settingChanged, this, [this](const QString &key) {
            if (key == AppSettings::appearanceKey)
                apply();
        });
    }
    const AppSettings::Appearance appearance = m_settings.appearance();
    // Left alone until ours replaced it, so the platform's palette keeps following
    // the desktop's theme.
    if (appearance == AppSettings::Appearance::system && !m_replaced)
        return;
    // Going from dark back to system passes the check above because m_replaced is still true; it
    // turns false here and the saved palette is installed. Another apply under system then returns
    // early.
    m_replaced = appearance != AppSettings::Appearance::system;
    QApplication::setPalette(palette(appearance, m_system));
}

} // namespace Tarvel
