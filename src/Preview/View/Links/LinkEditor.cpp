/*
 * Drives two popups over a page view: the link editor, with its own model, and the hover card,
 * which works from a copied description of one link. Entry points such as a shortcut, typed
 * brackets or a hover work out a character range, build the model or description and present it
 * under that range; the page itself is changed through PageLinkEdits. An editor session is alive
 * while m_model is set, which also keeps hover cards from opening. Closing clears the members
 * first and the popup after, so a late dismissal finds nothing left to undo. Actions therefore
 * copy what they need from the model or card before they close it.
 */
#include "Preview/View/Links/LinkEditor.h"

#include "Preview/Editing/PageEditingContext.h"
#include "Preview/View/Links/LinkEditorView.h"
#include "Preview/View/Links/LinkHoverCard.h"
#include "Preview/View/Links/LinkPopover.h"
#include "Preview/View/Links/PageLinkEdits.h"
#include "Preview/View/PageSound.h"
#include "Preview/View/PageTextView.h"

#include <QClipboard>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

namespace Tarvel {

namespace A = PageAttribute;
using Kind = LinkEditorModel::Target::Kind;

namespace {

// No box counts as not code, so callers that need a box test for null themselves.
bool isCode(const BoxPointer &box)
{
    return box && box->container().kind.tag == TextContainer::Kind::Tag::code;
}

// Start and length in document order, whichever way the user dragged; a plain caret gives length
// 0.
PageEditing::CharacterRange selectionOf(const QTextEdit &view)
{
    const QTextCursor cursor = view.textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

bool shownInVisibleWindow(const QWidget *view)
{
    return view->window() && view->window()->isVisible();
}

} // namespace

// The tracking object decides when a card opens or closes and calls back into this editor through
// the three functions. Events are watched on both the view and its viewport, because a scroll area
// receives mouse and wheel events on the viewport but key presses on the view.
LinkEditor::LinkEditor(PageTextView *view, Scheduler &scheduler)
    : QObject(view), m_view(view), m_clipboard(QGuiApplication::clipboard()),
      m_tracking(scheduler, {.showPageCard = [this](CharacterRange range) { showHoverCard(range); },
                             .showCellCard = [this](const RenderLink &link, const QString &text,
                                                    const QRect &rect) { showCellHoverCard(link, text, rect); },
                             .closeUnlessPointerInCard = [this] { closeUnlessPointerInCard(); }})
{
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
}

// The popups are created with the page view, not this object, so they are closed here explicitly.
LinkEditor::~LinkEditor()
{
    if (m_popover)
        m_popover->closeQuietly();
    if (m_hoverPopover)
        m_hoverPopover->closeQuietly();
}

LinkPopover *LinkEditor::popover() const
{
    return m_popover;
}

// With the page view gone the link is described against an empty set of targets.
LinkEditorModel::LinkInfo LinkEditor::describeLink(CharacterRange range, const QString &text,
                                                   const std::optional<QString> &suffix,
                                                   const std::optional<RenderLink> &link) const
{
    return LinkEditorModel::describe(range, text, suffix, link, m_view ? m_view->linkTargets() : LinkTargets());
}

// The text comes from the page's current cycle, so it is what the page shows now for the link's
// range, not the link's source.
std::optional<LinkEditorModel::LinkInfo> LinkEditor::existingLinkAt(qsizetype index) const
{
    if (!m_view)
        return std::nullopt;
    const std::optional<PageLinkEdits::Link> link = PageLinkEdits::linkAt(*m_view, index);
    if (!link)
        return std::nullopt;
    const QString shown = m_view->cycle().text().string().mid(link->range.location, link->range.length);
    return describeLink(link->range, shown, link->source.suffix, link->resolved);
}

// Tries three cases in order: an existing link under the selection, a bare caret, then selected
// text. A page that can't be edited, a selection with no container box and a code box end in a
// beep; the box test comes after the link test, so it doesn't apply to existing links.
void LinkEditor::beginEditing()
{
    if (!m_view || !PageLinkEdits::isEditable(*m_view)) {
        PageSound::beep();
        return;
    }
    const CharacterRange selection = selectionOf(*m_view);
    if (const std::optional<LinkEditorModel::LinkInfo> link = existingLinkAt(selection.location)) {
        const CharacterRange range = link->range;
        const bool inside = selection.location >= range.location && selection.end() <= range.end();
        // For a link over 10 to 15, a caret at 12 or a selection from 12 to 14 edits that link. A
        // caret at 15 is already behind it, and a selection from 12 to 18 reaches outside, so both
        // go on to the new link cases.
        if ((selection.isEmpty() || inside) && selection.location < range.end()) {
            present(std::make_unique<LinkEditorModel>(*link, m_view->linkTargets()), range);
            return;
        }
    }
    const AttributedText &text = m_view->cycle().text();
    const BoxPointer box = PageEditing::containerBoxFor(text, selection.location, selection.length);
    if (!box || isCode(box)) {
        PageSound::beep();
        return;
    }
    if (selection.isEmpty()) {
        present(std::make_unique<LinkEditorModel>(LinkEditorModel::Target::caret(selection.location),
                                                  m_view->linkTargets(), QString()),
                selection);
        return;
    }
    present(std::make_unique<LinkEditorModel>(LinkEditorModel::Target::selection(selection), m_view->linkTargets(),
                                              text.string().mid(selection.location, selection.length)),
            selection);
}

// Unlike beginEditing() this stays silent when it doesn't apply, since it follows ordinary typing.
// It also holds back while an input method is composing, when the text is not final.
void LinkEditor::bracketsTyped()
{
    if (!m_view || !PageLinkEdits::isEditable(*m_view) || m_view->cycle().composing())
        return;
    const CharacterRange selection = selectionOf(*m_view);
    const AttributedText &text = m_view->cycle().text();
    const qsizetype caret = selection.location;
    // With "a[[" and the caret at 3, the two characters from 1 are compared and the target becomes
    // location 1, length 2. The lower bound of 2 keeps the start from going negative, and a
    // bracket that carries the atom attribute is not taken as typed text.
    if (!selection.isEmpty() || caret < 2 || caret > text.length()
        || QStringView(text.string()).mid(caret - 2, 2) != u"[[" || text.attribute(A::atom, caret - 1))
        return;
    if (isCode(PageEditing::containerBoxFor(text, caret, 0)))
        return;
    const CharacterRange brackets{caret - 2, 2};
    present(std::make_unique<LinkEditorModel>(LinkEditorModel::Target::brackets(brackets), m_view->linkTargets(),
                                              QString()),
            brackets);
}

// Gives the popup its anchor in the view's own coordinates: cursorRect() answers in viewport
// coordinates, hence the shift at the end. An empty range yields the caret's rectangle.
QRect LinkEditor::firstLineRect(CharacterRange range) const
{
    if (!m_view)
        return {};
    QTextCursor start(m_view->document());
    // characterCount() includes the final paragraph separator, so one less is the last position a
    // cursor can take. Clamping keeps a range that is out of date from producing an invalid
    // cursor.
    const int last = m_view->document()->characterCount() - 1;
    start.setPosition(std::clamp(int(range.location), 0, last));
    QRect rect = m_view->cursorRect(start);
    if (range.length > 0) {
        QTextCursor end(m_view->document());
        end.setPosition(std::clamp(int(range.end()), 0, last));
        const QRect endRect = m_view->cursorRect(end);
        // On the same line the range ends where its last character does; else at the line's end.
        const int right = endRect.top() == rect.top() ? endRect.left() : m_view->viewport()->width();
        rect.setRight(std::max(rect.left(), right));
    }
    return rect.translated(m_view->viewport()->pos());
}

// Takes ownership of the model and replaces any open session. close() has to run first: it clears
// the saved selection and the model, which are then set for the new session. The popup's content
// gets a raw pointer to the model, so the model has to outlive it.
void LinkEditor::present(std::unique_ptr<LinkEditorModel> model, CharacterRange range)
{
    if (!m_view)
        return;
    close(false);
    m_model = std::move(model);
    m_committed = false;
    m_savedSelection = selectionOf(*m_view);
    auto *popover = new LinkPopover(LinkPopover::Behaviour::transient, new LinkEditorView(m_model.get(), this),
                                    m_view);
    popover->setObjectName(QStringLiteral("linkPopover"));
    // The popup is captured so that popoverDismissed() can tell the current one from an earlier
    // one that reports late.
    connect(popover, &LinkPopover::dismissed, this, [this, popover] { popoverDismissed(popover); });
    m_popover = popover;
    // In a hidden window the session still exists with its model and popup; it just isn't shown.
    if (shownInVisibleWindow(m_view))
        popover->showUnder(m_view, firstLineRect(range).adjusted(0, -2, 0, 2));
}

// Ends the session and gives focus back to the page. It can be called with nothing open. Callers
// pass true when the page was left as it was, and false after an edit, whose own selection should
// stand.
void LinkEditor::close(bool restoreSelection)
{
    const std::optional<CharacterRange> saved = m_savedSelection;
    if (m_model)
        m_model.release()->deleteLater(); // its view may still be handling the key that closed it
    m_savedSelection.reset();
    // The member is cleared before the popup closes, so a dismissal sent during the close matches
    // neither popup and can't run close() a second time.
    if (LinkPopover *popover = m_popover) {
        m_popover = nullptr;
        popover->closeQuietly();
    }
    if (!m_view)
        return;
    // The text may have become shorter since the selection was saved; a range that no longer fits
    // is dropped rather than clamped.
    if (restoreSelection && saved && saved->end() <= m_view->cycle().text().length()) {
        QTextCursor cursor(m_view->document());
        cursor.setPosition(int(saved->location));
        cursor.setPosition(int(saved->end()), QTextCursor::KeepAnchor);
        m_view->setTextCursor(cursor);
    }
    if (!m_view->hasFocus())
        m_view->setFocus(Qt::PopupFocusReason);
}

// Serves both popups. For the editor, a dismissal without a commit counts as cancelling, so the
// selection from before it opened comes back.
void LinkEditor::popoverDismissed(LinkPopover *popover)
{
    if (popover == m_hoverPopover) {
        m_hoverPopover = nullptr;
        m_hoverInfo.reset();
        m_tracking.cardClosed();
        return;
    }
    if (popover != m_popover)
        return;
    m_popover = nullptr;
    if (m_model && !m_committed)
        close(true);
}

// Turns the model's chosen destination and text into one page edit, picked by the kind of target.
// If the edit is refused the popup and its model stay, so the user can try again; with nothing
// chosen it beeps.
bool LinkEditor::commit()
{
    const std::optional<std::pair<QString, QString>> chosen = m_model ? m_model->chosenLink() : std::nullopt;
    if (!m_view || !chosen) {
        PageSound::beep();
        return false;
    }
    const auto &[destination, text] = *chosen;
    // A copy, like the chosen pair, so the edit does not depend on the model staying unchanged
    // while the page is being edited.
    const LinkEditorModel::Target target = m_model->target();
    bool done = false;
    switch (target.kind) {
    case Kind::selection:
        // With its text unchanged, the selection is linked in place; if the user edited the text,
        // the selected range is replaced by the new text and its link.
        done = m_model->text() == m_model->originalText()
                   ? PageLinkEdits::applyLink(*m_view, destination, text, target.range)
                   : PageLinkEdits::addLinkReplacing(*m_view, target.range, text, destination);
        break;
    case Kind::caret: done = PageLinkEdits::applyLink(*m_view, destination, text, {target.range.location, 0}); break;
    // The range covers the two typed brackets, so they are replaced by the link and don't remain
    // in the page.
    case Kind::brackets: done = PageLinkEdits::addLinkReplacing(*m_view, target.range, text, destination); break;
    case Kind::destination: done = PageLinkEdits::changeLinkDestination(*m_view, target.range, destination); break;
    }
    if (!done)
        return false;
    // Set before close() so that a dismissal is not mistaken for a cancel, which would put the old
    // selection back over the edit's result.
    m_committed = true;
    close(false);
    return true;
}

// The target is copied first because close() gives the model up. Opening comes last, when the
// popup is gone and focus is back in the page.
void LinkEditor::openLink()
{
    if (!m_model || !m_model->link() || !m_model->link()->target)
        return;
    const RenderLink link = *m_model->link()->target;
    m_committed = true;
    close(false);
    if (m_view)
        PageLinkEdits::openLink(*m_view, link, Qt::NoModifier);
}

// Turns the open session from showing a link into searching for a new destination. The destination
// target makes commit() change where the link points and leave its text alone. Reference links are
// refused with a beep. The sections are rebuilt last, from the new mode and the emptied query.
void LinkEditor::changeLink()
{
    if (!m_model || !m_model->link() || m_model->link()->isReference) {
        PageSound::beep();
        return;
    }
    m_model->setTarget(LinkEditorModel::Target::destination(m_model->link()->range));
    m_model->setMode(LinkEditorModel::Mode::search);
    m_model->setQuery(QString());
    m_model->rebuildSections();
}

void LinkEditor::editText()
{
    if (m_model && m_model->link())
        m_model->setMode(LinkEditorModel::Mode::editText);
}

// Compares the trimmed text, so adding spaces around it counts as no change: the page is not
// edited, the old selection returns and the result is still true. A refused edit returns false and
// keeps the popup open.
bool LinkEditor::commitText()
{
    if (!m_view || !m_model || !m_model->link())
        return false;
    const QString text = m_model->text().trimmed();
    const LinkEditorModel::LinkInfo link = *m_model->link();
    if (text == link.text) {
        close(true);
        return true;
    }
    const bool done = PageLinkEdits::changeLinkText(*m_view, link.range, text);
    if (done) {
        m_committed = true;
        close(false);
    }
    return done;
}

// Removes the link the session was opened on; the popup closes only if the page accepted the edit.
bool LinkEditor::unlink()
{
    if (!m_view || !m_model || !m_model->link())
        return false;
    const bool done = PageLinkEdits::unlink(*m_view, m_model->link()->range);
    if (done) {
        m_committed = true;
        close(false);
    }
    return done;
}

void LinkEditor::setHovered(std::optional<CharacterRange> range)
{
    m_tracking.setHovered(range);
}

void LinkEditor::hoverLink(const std::optional<RenderLink> &link, const QString &text, const QRect &rect)
{
    m_tracking.hoverLink(link, text, rect);
}

// Called back by the tracking, by which time the page may have changed. The link is looked up
// again and must still have exactly the hovered range, otherwise no card opens. An open editor
// session also rules the card out.
void LinkEditor::showHoverCard(CharacterRange range)
{
    if (!m_view || m_model)
        return;
    const std::optional<PageLinkEdits::Link> link = PageLinkEdits::linkAt(*m_view, range.location);
    if (!link || link->range != range)
        return;
    closeHoverCard();
    const QString shown = m_view->cycle().text().string().mid(range.location, range.length);
    presentHoverCard(describeLink(range, shown, link->source.suffix, link->resolved),
                     PageLinkEdits::isEditable(*m_view), firstLineRect(range));
}

void LinkEditor::showCellHoverCard(const RenderLink &link, const QString &text, const QRect &rect)
{
    if (!m_view || m_model || !shownInVisibleWindow(m_view))
        return;
    closeHoverCard();
    const LinkEditorModel::Description description =
        LinkEditorModel::describeTarget(link, text, m_view->linkTargets());
    // A cell's link comes without a character range, so notFound with length 0 stands in for it
    // and the card is not editable. The rectangle comes from the caller, as there is no range to
    // compute it from.
    presentHoverCard({{LinkEditorModel::notFound, 0}, text, description.title, description.subtitle,
                      description.isBroken, false, link},
                     false, rect);
}

// The info is kept in m_hoverInfo for the card's buttons, which act on it later. The popup is
// stored before the tracking hears that a card is open.
void LinkEditor::presentHoverCard(LinkEditorModel::LinkInfo info, bool editable, const QRect &rect)
{
    m_hoverInfo = info;
    auto *card = new LinkHoverCard(info, editable, this);
    card->setCursor(Qt::ArrowCursor);
    auto *popover = new LinkPopover(LinkPopover::Behaviour::semiTransient, card, m_view);
    popover->setObjectName(QStringLiteral("linkHoverCard"));
    connect(popover, &LinkPopover::dismissed, this, [this, popover] { popoverDismissed(popover); });
    m_hoverPopover = popover;
    m_tracking.cardOpened(info.range);
    if (shownInVisibleWindow(m_view))
        popover->showUnder(m_view, rect);
}

// Lets the pointer travel from the link into the card without losing it.
void LinkEditor::closeUnlessPointerInCard()
{
    if (m_hoverPopover && m_hoverPopover->isVisible() && m_hoverPopover->frameGeometry().contains(QCursor::pos()))
        return;
    closeHoverCard();
}

// Works with or without an open card. It resets m_hoverInfo, so the actions below copy what they
// need before calling it.
void LinkEditor::closeHoverCard()
{
    m_tracking.cardClosed();
    m_hoverInfo.reset();
    if (LinkPopover *popover = m_hoverPopover) {
        m_hoverPopover = nullptr;
        popover->closeQuietly();
    }
}

void LinkEditor::editHoveredLink()
{
    if (!m_view || !m_hoverInfo)
        return;
    const LinkEditorModel::LinkInfo info = *m_hoverInfo;
    const bool external = info.target && info.target->target.tag == RenderLink::Target::Tag::external;
    closeHoverCard();
    m_view->setFocus(Qt::OtherFocusReason);
    QTextCursor cursor(m_view->document());
    // Puts the caret one character into the link so that beginEditing() finds it: for a link over
    // 10 to 15 it lands on 11, which is before the end. The clamp covers a document that has
    // become shorter.
    cursor.setPosition(int(std::clamp<qsizetype>(info.range.location + std::min<qsizetype>(info.range.length, 1), 0,
                                                 m_view->document()->characterCount() - 1)));
    m_view->setTextCursor(cursor);
    beginEditing();
    // beginEditing() may have beeped and opened nothing, or found a reference link; then there is
    // no destination to change and the session stays as it is.
    if (!m_model || !m_model->link() || m_model->link()->isReference)
        return;
    changeLink();
    // Comes after changeLink(), which empties the query. An external link starts with its current
    // address in the search field, ready to be corrected.
    if (external && info.target)
        m_model->setQuery(info.target->destination);
}

// Copies the destination and not the shown text; a link without a resolved target leaves the
// clipboard untouched.
void LinkEditor::copyHoveredLink()
{
    if (!m_hoverInfo || !m_hoverInfo->target)
        return;
    m_clipboard->clear();
    m_clipboard->setText(m_hoverInfo->target->destination);
    closeHoverCard();
}

// The range, text and destination all come from the copy, since the stored info is gone once the
// card closes.
void LinkEditor::showHoveredLinkAsBlock()
{
    if (!m_view || !m_hoverInfo || !m_hoverInfo->target)
        return;
    const LinkEditorModel::LinkInfo info = *m_hoverInfo;
    closeHoverCard();
    PageLinkEdits::showLinkAsBlock(*m_view, info.range, info.text, info.target->destination);
}

void LinkEditor::openHoveredLink()
{
    if (!m_hoverInfo || !m_hoverInfo->target)
        return;
    const RenderLink link = *m_hoverInfo->target;
    closeHoverCard();
    if (m_view)
        PageLinkEdits::openLink(*m_view, link, Qt::NoModifier);
}

// Needs just the range, so unlike the actions above it also works for a link with no resolved
// target.
void LinkEditor::unlinkHoveredLink()
{
    if (!m_view || !m_hoverInfo)
        return;
    const CharacterRange range = m_hoverInfo->range;
    closeHoverCard();
    PageLinkEdits::unlink(*m_view, range);
}

// Only observes: it returns false throughout, so the click, key or wheel step that closes the card
// still reaches the page. Hide is checked against the view itself, because the viewport is watched
// by the same filter.
bool LinkEditor::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Hide:
        // The page left its window (another page is shown in its place).
        if (watched == m_view)
            closeHoverCard();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Wheel:
        // Working in the page closes the card, as a click outside a popover would.
        if (m_hoverPopover)
            closeHoverCard();
        break;
    default: break;
    }
    return false;
}

} // namespace Tarvel
