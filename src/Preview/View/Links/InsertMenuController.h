#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

namespace Tarvel {

class InsertMenuModel;
class LinkPopover;
class PageTextView;

// Runs the "/" insert menu of one page view, which owns it: a popup under the caret
// with the menu's field and rows. While it is open the "/" and what follows live only
// in the field; choosing a block sends its command to the page at the caret where the
// menu opened, dismissing it types the field's text there. Main thread only.
class InsertMenuController final : public QObject
{
    Q_OBJECT
public:
    explicit InsertMenuController(PageTextView *view);
    ~InsertMenuController() override;

    // Opens a new menu at a character offset of the page text; an open one is dropped.
    void show(int caret);
    // Inserts the highlighted block; with nothing to highlight keeps the typed text.
    // True when a command was sent.
    bool choose();
    // Closes the menu and types its field's text into the page.
    void keepTyped();
    // After each edit of the field: with its leading "/" gone the menu closes and the
    // rest is typed.
    void fieldChanged();

    // The open menu's model and popup; null while no menu is open.
    InsertMenuModel *model() const;
    LinkPopover *popover() const;
    int caret() const { return m_caret; }

private:
    void finish();
    void close();
    void typeIntoPage(const QString &text);
    void popoverDidClose(LinkPopover *popover);

    QPointer<PageTextView> m_view;
    QPointer<InsertMenuModel> m_model; // lives with the popover's content
    QPointer<LinkPopover> m_popover;
    int m_caret = 0;
    bool m_finishing = false;
};

} // namespace Tarvel
