#pragma once

#include "Preview/PageText/PageStyle.h"
#include "Preview/Session/MemoryPageHost.h"
#include "Preview/View/PageTextView.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

// Writes a picture of one colour into dir as a PNG; returns its path.
inline QString writePicture(const QTemporaryDir &dir, const QString &name, QSize size, QColor colour = Qt::darkCyan)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

} // namespace Tarvel::Testing
