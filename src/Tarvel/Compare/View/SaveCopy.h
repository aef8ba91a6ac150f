#pragma once

#include <QList>

#include <functional>
#include <memory>

class QWidget;

namespace Tarvel {

class PageDocument;

// Asks where to put a copy of the page's current text (saved or not), proposing the
// page file's name, and writes the bytes there unchanged in one atomic write. A file
// already there is replaced once the user has confirmed it. The page itself is left
// alone. The panel ("saveCopyPanel") opens window-modal on parent, application-modal
// without one; done runs once the user has answered it and closed any error alert.
void saveCopyOfPage(QWidget *parent, const std::shared_ptr<PageDocument> &document, std::function<void()> done = {});

// saveCopyOfPage for each document, one panel after the other, then done.
void saveCopiesOfPages(QWidget *parent, QList<std::shared_ptr<PageDocument>> documents, std::function<void()> done);

} // namespace Tarvel
