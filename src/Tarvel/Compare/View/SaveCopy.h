#pragma once

#include <memory>

class QWidget;

namespace Tarvel {

class PageDocument;

// Asks where to put a copy of the page's current text (saved or not) and writes it
// there in one atomic write, replacing a file of that name. The page itself is left
// alone. The panel ("saveCopyPanel") opens window-modal and returns at once.
void saveCopyOfPage(QWidget *parent, const std::shared_ptr<PageDocument> &document);

} // namespace Tarvel
