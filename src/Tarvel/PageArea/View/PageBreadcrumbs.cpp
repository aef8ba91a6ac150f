/*
 * Turns a page location into a row of widgets that is thrown away and rebuilt on each call to
 * setLocation. Crumbs become flat buttons whose clicks leave the row as crumbActivated, together
 * with the keyboard modifiers held at that moment. The layout is the only record of what is shown,
 * so clear can empty the row by draining it.
 */
#include "Tarvel/PageArea/View/PageBreadcrumbs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace Tarvel {

namespace {

QLabel *separator(QWidget *parent)
{
    auto *label = new QLabel(QStringLiteral("›"), parent);
    label->setEnabled(false);
    return label;
}

} // namespace

PageBreadcrumbs::PageBreadcrumbs(QWidget *parent) : QWidget(parent), m_row(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("pageBreadcrumbs"));
    setAccessibleName(tr("Location"));
    m_row->setContentsMargins(12, 6, 12, 6);
    m_row->setSpacing(6);
}

void PageBreadcrumbs::clear()
{
    // The trailing stretch is an item without a widget; its null pointer is harmless to delete.
    while (QLayoutItem *item = m_row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void PageBreadcrumbs::setLocation(const PageLocation &location)
{
    clear();
    for (qsizetype n = 0; n < location.breadcrumbs.size(); ++n) {
        const PageLocation::Crumb &crumb = location.breadcrumbs[n];
        // Separators go before every crumb but the first, so two crumbs and a title read "A › B ›
        // Title".
        if (n > 0)
            m_row->addWidget(separator(this));
        if (crumb.kind == PageLocation::Crumb::Kind::ellipsis) {
            auto *ellipsis = new QLabel(QStringLiteral("…"), this);
            ellipsis->setEnabled(false);
            m_row->addWidget(ellipsis);
            continue;
        }
        auto *link = new QToolButton(this);
        link->setText(crumb.title);
        link->setAutoRaise(true);
        link->setCursor(Qt::PointingHandCursor);
        link->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // The crumb is captured by value because the click comes long after the caller's location
        // may be gone.
        connect(link, &QToolButton::clicked, this,
                [this, crumb] { Q_EMIT crumbActivated(crumb, QApplication::keyboardModifiers()); });
        m_row->addWidget(link);
    }
    if (!location.title.isEmpty()) {
        if (!location.breadcrumbs.isEmpty())
            m_row->addWidget(separator(this));
        auto *title = new QLabel(location.title, this);
        title->setTextFormat(Qt::PlainText);
        title->setObjectName(QStringLiteral("pageBreadcrumbsTitle"));
        m_row->addWidget(title);
    }
    m_row->addStretch(1);
}

} // namespace Tarvel
