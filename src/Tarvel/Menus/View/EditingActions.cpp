/*
 * Carries an editing command from a menu to the widget that performs it, by method name instead of
 * by type. A command id is first turned into a selector, and send then looks that name up at run
 * time through Qt's meta-object system. Find selectors go to a find bar, attached to a page or
 * source view when the focus is not already in one; the others climb from the focused widget to
 * the window until one answers. No state is kept between calls, so the focus at the moment of
 * sending decides the receiver.
 */
#include "Tarvel/Menus/View/EditingActions.h"

#include "Tarvel/Commands/CommandID.h"

#include "Preview/View/PageFindBar.h"
#include "Preview/View/PageTextView.h"
#include "SourceEditor/FindBar.h"
#include "SourceEditor/SourceFindBar.h"
#include "SourceEditor/SourceTextView.h"

#include <QByteArray>
#include <QMetaMethod>
#include <QMetaObject>
#include <QWidget>

#include <algorithm>

namespace Tarvel::EditingActions {

// These strings must match the receivers' method names letter for letter. Nothing checks them at
// compile time, so renaming a slot on one side only makes send return false and the command do
// nothing.
QByteArray selector(CommandID id)
{
    switch (id.kind()) {
    case CommandID::cut: return QByteArrayLiteral("cut");
    case CommandID::copy: return QByteArrayLiteral("copy");
    case CommandID::paste: return QByteArrayLiteral("paste");
    case CommandID::selectAll: return QByteArrayLiteral("selectAll");
    case CommandID::find: return QByteArrayLiteral("showFind");
    case CommandID::findAndReplace: return QByteArrayLiteral("showFindAndReplace");
    case CommandID::findNext: return QByteArrayLiteral("findNext");
    case CommandID::findPrevious: return QByteArrayLiteral("findPrevious");
    case CommandID::useSelectionForFind: return QByteArrayLiteral("useSelectionForFind");
    case CommandID::link: return QByteArrayLiteral("insertLink");
    case CommandID::table: return QByteArrayLiteral("insertTable");
    case CommandID::callout:
        // A callout id without a kind counts as a note, so it gives "insertNoteCallout".
        switch (id.calloutKind().value_or(CalloutKind::note)) {
        case CalloutKind::note: return QByteArrayLiteral("insertNoteCallout");
        case CalloutKind::tip: return QByteArrayLiteral("insertTipCallout");
        case CalloutKind::important: return QByteArrayLiteral("insertImportantCallout");
        case CalloutKind::warning: return QByteArrayLiteral("insertWarningCallout");
        case CalloutKind::caution: return QByteArrayLiteral("insertCautionCallout");
        }
        break;
    case CommandID::codeBlock: return QByteArrayLiteral("insertCodeBlock");
    case CommandID::mermaidDiagram: return QByteArrayLiteral("insertMermaidDiagram");
    case CommandID::plantumlDiagram: return QByteArrayLiteral("insertPlantUMLDiagram");
    case CommandID::graphvizDiagram: return QByteArrayLiteral("insertGraphvizDiagram");
    case CommandID::d2Diagram: return QByteArrayLiteral("insertD2Diagram");
    case CommandID::nomnomlDiagram: return QByteArrayLiteral("insertNomnomlDiagram");
    case CommandID::pikchrDiagram: return QByteArrayLiteral("insertPikchrDiagram");
    case CommandID::svgbobDiagram: return QByteArrayLiteral("insertSvgbobDiagram");
    case CommandID::wavedromDiagram: return QByteArrayLiteral("insertWaveDromDiagram");
    case CommandID::vegaLiteChart: return QByteArrayLiteral("insertVegaLiteChart");
    case CommandID::vegaChart: return QByteArrayLiteral("insertVegaChart");
    case CommandID::formula: return QByteArrayLiteral("insertFormula");
    case CommandID::quote: return QByteArrayLiteral("insertQuote");
    case CommandID::divider: return QByteArrayLiteral("insertDivider");
    case CommandID::footnote: return QByteArrayLiteral("insertFootnote");
    case CommandID::image: return QByteArrayLiteral("insertImage");
    case CommandID::file: return QByteArrayLiteral("insertFile");
    case CommandID::paragraph: return QByteArrayLiteral("formatParagraph");
    case CommandID::heading:
        // The level becomes part of the name: level 2 gives "formatHeading2", and an id without a
        // level gives "formatHeading1". The number is not range-checked here, so a level without a
        // matching method finds no receiver.
        return QByteArrayLiteral("formatHeading") + QByteArray::number(id.headingLevel().value_or(1));
    case CommandID::bold: return QByteArrayLiteral("toggleBold");
    case CommandID::italic: return QByteArrayLiteral("toggleItalic");
    case CommandID::strikethrough: return QByteArrayLiteral("toggleStrikethrough");
    case CommandID::code: return QByteArrayLiteral("toggleCode");
    case CommandID::bulletedList: return QByteArrayLiteral("formatBulletedList");
    case CommandID::numberedList: return QByteArrayLiteral("formatNumberedList");
    case CommandID::taskList: return QByteArrayLiteral("formatTaskList");
    case CommandID::toggleTask: return QByteArrayLiteral("toggleTask");
    case CommandID::moveBlockUp: return QByteArrayLiteral("moveBlockUp");
    case CommandID::moveBlockDown: return QByteArrayLiteral("moveBlockDown");
    case CommandID::moveSectionUp: return QByteArrayLiteral("moveSectionUp");
    case CommandID::moveSectionDown: return QByteArrayLiteral("moveSectionDown");
    case CommandID::insertRowAbove: return QByteArrayLiteral("insertRowAbove");
    case CommandID::insertRowBelow: return QByteArrayLiteral("insertRowBelow");
    case CommandID::insertColumnLeft: return QByteArrayLiteral("insertColumnLeft");
    case CommandID::insertColumnRight: return QByteArrayLiteral("insertColumnRight");
    case CommandID::duplicateRow: return QByteArrayLiteral("duplicateTableRow");
    case CommandID::alignColumn:
        // A missing alignment is taken as left.
        switch (id.alignment().value_or(TableAlignment::left)) {
        case TableAlignment::left: return QByteArrayLiteral("alignColumnLeft");
        case TableAlignment::center: return QByteArrayLiteral("alignColumnCenter");
        case TableAlignment::right: return QByteArrayLiteral("alignColumnRight");
        }
        break;
    case CommandID::sortAscending: return QByteArrayLiteral("sortTableAscending");
    case CommandID::selectRow: return QByteArrayLiteral("selectTableRow");
    case CommandID::selectColumn: return QByteArrayLiteral("selectTableColumn");
    case CommandID::moveColumnLeft: return QByteArrayLiteral("moveColumnLeft");
    case CommandID::moveColumnRight: return QByteArrayLiteral("moveColumnRight");
    case CommandID::copyAsSpreadsheetData: return QByteArrayLiteral("copyAsSpreadsheetData");
    case CommandID::clearContents: return QByteArrayLiteral("clearTableRow");
    case CommandID::deleteRow: return QByteArrayLiteral("deleteTableRow");
    case CommandID::deleteColumn: return QByteArrayLiteral("deleteTableColumn");
    case CommandID::deleteTable: return QByteArrayLiteral("deleteTable");
    default: break;
    }
    // Reached by commands that are not editing messages; send refuses the empty name.
    return {};
}

namespace {

// Decides the route in send, so a new find command must be added here as well as in selector, or
// it would climb the focus chain like an ordinary editing message.
bool isFindMessage(const QByteArray &selector)
{
    static const QByteArray names[] = {"showFind", "showFindAndReplace", "findNext", "findPrevious",
                                       "useSelectionForFind"};
    return std::find(std::begin(names), std::end(names), selector) != std::end(names);
}

// The find bar the focused editor has, or makes for it: the bar itself when the
// focus is in it, else the bar of the page view or source view holding the focus.
FindBar *findBarFor(QWidget *window)
{
    // The nearest match wins, so a bar placed inside a view is found before the view around it.
    // With no focus widget the loop is skipped and the visible editors below are tried.
    for (QWidget *widget = window->focusWidget(); widget; widget = widget->parentWidget()) {
        if (auto *bar = qobject_cast<FindBar *>(widget))
            return bar;
        if (auto *page = qobject_cast<PageTextView *>(widget))
            return PageFindBar::attach(page);
        if (auto *source = qobject_cast<SourceTextView *>(widget))
            return SourceFindBar::attach(source);
        if (widget == window)
            break;
    }
    // Focus elsewhere in the window (the sidebar, the toolbar): the editor it shows.
    for (SourceTextView *source : window->findChildren<SourceTextView *>())
        if (source->isVisible())
            return SourceFindBar::attach(source);
    // Source views were tried first, so a page view is chosen here only when no source view is
    // visible.
    for (PageTextView *page : window->findChildren<PageTextView *>())
        if (page->isVisible())
            return PageFindBar::attach(page);
    return nullptr;
}

} // namespace

bool send(QWidget *window, const QByteArray &selector)
{
    if (!window || selector.isEmpty())
        return false;
    // Find messages never fall back to the focus chain: without a bar the result is false, even if
    // a focused widget has a method of that name.
    if (isFindMessage(selector)) {
        FindBar *bar = findBarFor(window);
        return bar && QMetaObject::invokeMethod(bar, selector.constData(), Qt::DirectConnection);
    }
    // indexOfMethod compares whole signatures, so "copy" is looked up as "copy()", which a focused
    // QLineEdit answers with its own slot. Overloads that take arguments do not match.
    const QByteArray signature = selector + QByteArrayLiteral("()");
    for (QWidget *widget = window->focusWidget(); widget; widget = widget->parentWidget()) {
        const QMetaObject *meta = widget->metaObject();
        // An editor that takes every message by name (the page view) answers first.
        if (meta->indexOfMethod("performCommand(QByteArray)") >= 0) {
            // Starts as false so that a failed invocation counts as not taken. The direct
            // connection runs the call before the next line reads the answer.
            bool taken = false;
            QMetaObject::invokeMethod(widget, "performCommand", Qt::DirectConnection, Q_RETURN_ARG(bool, taken),
                                      Q_ARG(QByteArray, selector));
            if (taken)
                return true;
        }
        // Also reached when performCommand declined, so a widget can still answer through a slot
        // of its own before its parent is asked.
        const int index = meta->indexOfMethod(signature.constData());
        if (index >= 0) {
            const QMetaMethod method = meta->method(index);
            // Signals are in the meta-object too, and invoking one would merely emit it. A signal
            // of this name is passed over and the climb goes on to the parent.
            if (method.methodType() == QMetaMethod::Slot || method.methodType() == QMetaMethod::Method)
                return method.invoke(widget, Qt::DirectConnection);
        }
        // The window itself has been asked by now. Stopping here keeps a message sent to a dialog
        // from reaching the window that owns it.
        if (widget == window)
            break;
    }
    return false;
}

} // namespace Tarvel::EditingActions
