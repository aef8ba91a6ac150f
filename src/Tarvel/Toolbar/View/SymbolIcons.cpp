/*
 * Looks up a theme icon for a symbol name and wraps it so that it stays visible on a dark palette.
 * symbolIcon does the lookup and hands the icon to InkedSymbolEngine, which asks it for a pixmap
 * at each drawing and recolours that when the window colour is dark and the symbol has one ink.
 * The palette is read anew each time, so a switch between light and dark needs no new icon.
 */
#include "Tarvel/Toolbar/View/SymbolIcons.h"

#include "Tarvel/App/View/ThemeIcon.h"

#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <optional>

namespace Tarvel {

namespace {

// Whether every visible pixel is grey: a symbol drawn in one ink, not a coloured icon.
bool isMonochrome(const QImage &image)
{
    // Pixels with an alpha below 32 are skipped, as faint edges say little about colour. The rest
    // may differ by up to 24 between their channels: 60, 60, 70 counts as grey, 50, 60, 80 with a
    // spread of 30 does not. Lines are read as QRgb, so the image has to have 32 bits per pixel.
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            if (qAlpha(pixel) < 32)
                continue;
            if (std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) - std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)})
                > 24)
                return false;
        }
    }
    return true;
}

// A theme's symbol inked in the application palette's text colour when that palette
// is dark, where the theme's dark ink would not show; coloured icons stay as they are.
class InkedSymbolEngine final : public QIconEngine
{
public:
    explicit InkedSymbolEngine(QIcon base) : m_base(std::move(base)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // Asks for device pixels: a 16 by 16 rectangle at a ratio of 2 fetches 32 by 32, drawn
        // back into the same rectangle.
        painter->drawPixmap(rect, pixmap(rect.size() * painter->device()->devicePixelRatioF(), mode, state));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap drawn = m_base.pixmap(size, mode, state);
        const QPalette palette = QGuiApplication::palette();
        const QColor ink = palette.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active,
                                         QPalette::WindowText);
        // A window lightness of 128 or more counts as light, and the theme's own ink is kept.
        if (drawn.isNull() || palette.color(QPalette::Window).lightness() >= 128)
            return drawn;
        // Whether the symbol is one ink is a property of the icon: read once.
        if (!m_monochrome)
            m_monochrome = isMonochrome(drawn.toImage());
        if (!*m_monochrome)
            return drawn;
        QPainter painter(&drawn);
        // SourceIn takes the colour from the fill and the alpha from the pixmap, so the shape and
        // its soft edges remain.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(drawn.rect(), ink);
        return drawn;
    }

    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_base.actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return m_base.availableSizes(mode, state);
    }
    // The copy starts without m_monochrome and works it out at its own first dark drawing.
    QIconEngine *clone() const override { return new InkedSymbolEngine(m_base); }
    bool isNull() override { return m_base.isNull(); }

private:
    QIcon m_base;
    std::optional<bool> m_monochrome;
};

} // namespace

// An unknown symbol, or one the theme lacks, gives a null icon. Callers test for that to show text
// instead.
QIcon symbolIcon(const QString &symbol)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("chevron.left"), QStringLiteral("go-previous")},
        {QStringLiteral("chevron.right"), QStringLiteral("go-next")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("edit-find")},
        {QStringLiteral("ellipsis"), QStringLiteral("view-more")},
        {QStringLiteral("rectangle.split.2x1"), QStringLiteral("view-dual")},
        {QStringLiteral("doc.richtext"), QStringLiteral("document-edit")},
        {QStringLiteral("chevron.left.forwardslash.chevron.right"), QStringLiteral("text-editor")},
        {QStringLiteral("eye"), QStringLiteral("view-reveal")},
        {QStringLiteral("link"), QStringLiteral("insert-link")},
        {QStringLiteral("tablecells"), QStringLiteral("x-office-spreadsheet")},
        {QStringLiteral("plus"), QStringLiteral("list-add")},
        {QStringLiteral("list.bullet"), QStringLiteral("view-list-bullet")},
        {QStringLiteral("list.number"), QStringLiteral("view-list-ordered")},
        {QStringLiteral("checklist"), QStringLiteral("checkbox-checked")},
        {QStringLiteral("list.bullet.indent"), QStringLiteral("format-indent-more")},
        {QStringLiteral("sidebar.right"), QStringLiteral("sidebar-show-right")},
    };
    const QString name = names.value(symbol);
    const QIcon icon = name.isEmpty() ? QIcon() : themeIcon(name);
    // The null icon is returned unwrapped; otherwise the new QIcon takes ownership of the engine.
    return icon.isNull() ? icon : QIcon(new InkedSymbolEngine(icon));
}

} // namespace Tarvel
