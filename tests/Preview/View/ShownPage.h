#pragma once

#include "Preview/PageText/PageStyle.h"
#include "Preview/Session/MemoryPageHost.h"
#include "Preview/View/PageTextView.h"

#include <QApplication>
#include <QSize>

namespace Tarvel::Testing {

// Shows the host's page in the view as the page area does: the host set, the edit
// style of its render, the view on screen at `size`.
inline void showHostedPage(PageTextView &view, MemoryPageHost &host, QSize size = QSize(800, 600))
{
    view.setHost(&host);
    const auto snapshot = host.renderCurrent();
    view.cycle().setEditStyle(snapshot->editStyle);
    view.resize(size);
    view.QWidget::show();
    view.show(snapshot, PageStyle{}, false);
    QApplication::processEvents();
}

} // namespace Tarvel::Testing
