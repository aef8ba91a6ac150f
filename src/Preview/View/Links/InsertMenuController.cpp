/*
 * Opens the insert menu in a popover at a caret position, after which either the highlighted
 * item's command runs or the typed text goes into the page. Both ways call finish first, which
 * closes the popover and restores focus and caret, so the result lands where the menu was opened.
 * Item and text must be read before that, because close clears m_model. A popover that closes by
 * itself takes the typed-text way too.
 */
#include "Preview/View/Links/InsertMenuController.h"

#include "Preview/Links/InsertMenuModel.h"
#include "Preview/View/Links/InsertMenuView.h"
#include "Preview/View/Links/LinkPopover.h"
#include "Preview/View/PageSound.h"
#include "Preview/View/PageTextView.h"

#include <QTextCursor>

#include <algorithm>
#include <functional>

namespace Tarvel {

InsertMenuController::InsertMenuController(PageTextView *view) : QObject(view), m_view(view) {}

InsertMenuController::~InsertMenuController()
{
    close();
}

InsertMenuModel *InsertMenuController::model() const
{
    return m_model;
}

LinkPopover *InsertMenuController::popover() const
{
    return m_popover;
}

void InsertMenuController::show(int caret)
{
    if (!m_view)
        return;
    // Drops a menu that is still open without typing its text into the page.
    close();
    auto *content = new InsertMenuView(this);
    auto *model = new InsertMenuModel(content);
    model->setDiagrams(m_view->cycle().style().drawsDiagrams);
    content->setModel(model);
    m_model = model;
    m_caret = caret;
    m_finishing = false;
    auto *popover = new LinkPopover(LinkPopover::Behaviour::transient, content, m_view);
    connect(popover, &LinkPopover::dismissed, this, [this, popover] { popoverDidClose(popover); });
    m_popover = popover;
    // Without a visible window the model is ready for use but nothing is put on screen.
    if (!m_view->window() || !m_view->window()->isVisible())
        return;
    QTextCursor at(m_view->document());
    // The character count includes the final paragraph separator: an empty document counts 1, so
    // its only position is 0.
    at.setPosition(std::clamp(caret, 0, m_view->document()->characterCount() - 1));
    const QRect line = m_view->cursorRect(at);
    popover->showUnder(m_view->viewport(), QRect(line.left(), line.top(), 1, std::max(1, line.height())));
    content->focusField();
}

bool InsertMenuController::choose()
{
    if (!m_model)
        return false;
    const std::optional<InsertMenu::Item> item = m_model->highlightedItem();
    if (!item) {
        keepTyped();
        return false;
    }
    finish();
    if (!m_view)
        return false;
    InsertMenu::noteUsed(item->id);
    if (!m_view->performCommand(item->action))
        PageSound::beep();
    return true;
}

void InsertMenuController::keepTyped()
{
    const QString text = m_model ? m_model->field() : QString();
    finish();
    typeIntoPage(text);
}

void InsertMenuController::fieldChanged()
{
    // Text that no longer starts with "/", even an empty field, ends the menu.
    if (!m_model || m_model->field().startsWith(u'/'))
        return;
    const QString text = m_model->field();
    finish();
    typeIntoPage(text);
}

void InsertMenuController::finish()
{
    m_finishing = true;
    close();
    if (!m_view)
        return;
    if (!m_view->hasFocus())
        m_view->setFocus(Qt::PopupFocusReason);
    // A caret beyond the present text is not restored; the cursor stays where it is.
    if (m_caret <= m_view->cycle().text().length()) {
        QTextCursor cursor(m_view->document());
        cursor.setPosition(std::clamp(m_caret, 0, m_view->document()->characterCount() - 1));
        m_view->setTextCursor(cursor);
    }
}

void InsertMenuController::close()
{
    m_model = nullptr;
    if (LinkPopover *popover = m_popover) {
        // Cleared and disconnected before closing, so this close cannot come back as a dismissal
        // and type the text.
        m_popover = nullptr;
        popover->disconnect(this);
        popover->closeQuietly();
    }
}

void InsertMenuController::typeIntoPage(const QString &text)
{
    // Typed through the page's input path, not its keys, so a lone "/" does not open
    // the menu again.
    if (!text.isEmpty() && m_view)
        m_view->typeText(text);
}

void InsertMenuController::popoverDidClose(LinkPopover *popover)
{
    // A popover that has already been replaced must not end the newer menu.
    if (popover != m_popover)
        return;
    m_popover = nullptr; // it is closing itself
    // Escape or a click outside: the popup closed by itself.
    if (m_model && !m_finishing)
        keepTyped();
}

} // namespace Tarvel
