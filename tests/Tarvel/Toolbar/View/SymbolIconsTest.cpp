#include "Tarvel/Toolbar/View/SymbolIcons.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPalette>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

// The lightest and darkest lightness of the pixels that show.
std::pair<int, int> inkRange(const QIcon &icon)
{
    const QImage image = icon.pixmap(QSize(24, 24)).toImage().convertToFormat(QImage::Format_ARGB32);
    int lightest = -1;
    int darkest = 256;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() < 128)
                continue;
            lightest = std::max(lightest, pixel.lightness());
            darkest = std::min(darkest, pixel.lightness());
        }
    }
    return {lightest, darkest};
}

// A one-ink symbol of the theme shows on a dark palette in its text colour, and keeps
// the theme's own ink on a light one.
TEST(SymbolIcons, AOneInkSymbolTakesTheDarkPalettesTextColour)
{
    // The offscreen platform names no theme and no theme folder: the desktop's own,
    // where it is installed.
    struct ThemeBack
    {
        QString name = QIcon::themeName();
        QStringList paths = QIcon::themeSearchPaths();
        ~ThemeBack()
        {
            QIcon::setThemeSearchPaths(paths);
            QIcon::setThemeName(name);
        }
    } back;
    if (back.name.isEmpty()) {
        QIcon::setThemeSearchPaths(back.paths + QStringList{QStringLiteral("/usr/share/icons")});
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    }
    const QIcon icon = symbolIcon(QStringLiteral("ellipsis"));
    if (icon.isNull())
        GTEST_SKIP() << "no icon theme with view-more here";
    const QPalette before = QApplication::palette();
    QPalette light = before;
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::WindowText, Qt::black);
    QApplication::setPalette(light);
    const auto [lightLightest, lightDarkest] = inkRange(icon);
    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    QApplication::setPalette(dark);
    const auto [darkLightest, darkDarkest] = inkRange(icon);
    QApplication::setPalette(before);
    ASSERT_GE(lightLightest, 0) << "the symbol shows pixels";
    if (lightLightest > 160)
        GTEST_SKIP() << "the theme's symbol is light already";
    EXPECT_GE(darkDarkest, 200) << "every shown pixel in the dark palette's text colour";
}

} // namespace
} // namespace Tarvel
