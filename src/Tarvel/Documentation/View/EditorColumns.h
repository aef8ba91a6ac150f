#pragma once

#include "Tarvel/Documentation/View/FolderViewColumns.h"

namespace Tarvel {

// The editor's columns: the folder's tree, and the page area that shows the selected
// page rendered, as Markdown source or both, and takes the user's edits.
class EditorColumns final : public FolderViewColumns
{
public:
    QWidget *makeSidebar(OpenFolder &folder, WindowNavigation &navigation, WindowPresentation &presentation,
                         QWidget *parent) override;
    std::unique_ptr<PageAreaColumn> makePageArea(OpenFolder &folder, WindowNavigation &navigation,
                                                 WindowPresentation &presentation, QWidget *parent) override;

private:
    PlainFolderViewColumns m_plain;
};

} // namespace Tarvel
