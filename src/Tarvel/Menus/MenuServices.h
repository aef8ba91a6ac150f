#pragma once

#include <QString>

#include <optional>

namespace Tarvel {

class DocumentationTree;
class SidebarPageRules;
struct WindowContext;

// The page operation flows the File menu starts; the application installs them.
// Until then the items that need them stay disabled and say so.
class MenuPageFlows
{
public:
    virtual ~MenuPageFlows() = default;
    virtual const SidebarPageRules &rules() const = 0;
    // Starts an untitled page in the section (none: the top level) and selects it.
    virtual void startNewPage(const WindowContext &window, const std::optional<QString> &section) = 0;
};

// Printing and PDF export of the selected page.
class MenuPrinting
{
public:
    virtual ~MenuPrinting() = default;
    virtual void printPage(const WindowContext &window, const DocumentationTree &tree, bool asPDF,
                           bool drawDiagrams) = 0;
    virtual void pageSetup() = 0;
};

} // namespace Tarvel
