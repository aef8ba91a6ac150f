#pragma once

#include "Tarvel/PageArea/PageLocation.h"

#include <QWidget>

class QHBoxLayout;

namespace Tarvel {

// The location row above a page: its crumbs as links, separated by chevrons, then
// the page's title. The ellipsis of a shortened trail is plain text. Main thread only.
class PageBreadcrumbs final : public QWidget
{
    Q_OBJECT
public:
    explicit PageBreadcrumbs(QWidget *parent = nullptr);

    void setLocation(const PageLocation &location);
    void clear();

Q_SIGNALS:
    // A crumb was clicked with these modifiers held.
    void crumbActivated(const PageLocation::Crumb &crumb, Qt::KeyboardModifiers modifiers);

private:
    QHBoxLayout *m_row;
};

} // namespace Tarvel
