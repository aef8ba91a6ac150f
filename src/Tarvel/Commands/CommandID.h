#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>

namespace Tarvel {

// The five callout kinds; raw values "Note", "Tip", "Important", "Warning", "Caution".
enum class CalloutKind { note, tip, important, warning, caution };
inline constexpr std::array allCalloutKinds{CalloutKind::note, CalloutKind::tip, CalloutKind::important,
                                            CalloutKind::warning, CalloutKind::caution};
QString rawValue(CalloutKind kind);
// Exact, case-sensitive.
std::optional<CalloutKind> calloutKindFromRawValue(QStringView text);
// The localised title ("Callout type").
QString title(CalloutKind kind);

// Table column alignments; raw values "left", "center", "right".
enum class TableAlignment { left, center, right };
inline constexpr std::array allTableAlignments{TableAlignment::left, TableAlignment::center, TableAlignment::right};
QString rawValue(TableAlignment alignment);
std::optional<TableAlignment> tableAlignmentFromRawValue(QStringView text);

// Every user command, in declaration order (the order gives each case its ordinal).
#define TARVEL_COMMAND_CASES(X) \
    X(settings) X(hide) X(quit) X(newPage) X(newChildPage) X(newSection) \
    X(newDocumentation) X(newWindow) X(newTab) X(openFolder) X(openRecent) X(close) \
    X(save) X(rename) X(moveTo) X(duplicate) X(turnIntoPage) X(homePage) \
    X(moveToTrash) X(showInFinder) X(unusedAttachments) X(exportPDF) X(pageSetup) X(print) \
    X(undo) X(redo) X(cut) X(copy) X(paste) X(pasteAndMatchStyle) \
    X(selectAll) X(copyLink) X(copyFilePath) X(find) X(findAndReplace) X(findNext) \
    X(findPrevious) X(useSelectionForFind) X(visual) X(markdown) X(preview) X(sideBySide) \
    X(sidebar) X(showOutline) X(pageInfo) X(formattingControls) X(toolbar) X(customizeToolbar) \
    X(expandTable) X(openTableInNewWindow) X(readOnly) X(focusMode) X(fullScreen) X(actualSize) \
    X(zoomIn) X(zoomOut) X(link) X(table) X(callout) X(codeBlock) \
    X(quote) X(divider) X(image) X(file) X(footnote) X(mermaidDiagram) \
    X(plantumlDiagram) X(formula) X(graphvizDiagram) X(d2Diagram) X(nomnomlDiagram) X(pikchrDiagram) \
    X(svgbobDiagram) X(wavedromDiagram) X(vegaLiteChart) X(vegaChart) X(paragraph) X(heading) \
    X(bold) X(italic) X(strikethrough) X(code) X(bulletedList) X(numberedList) \
    X(taskList) X(toggleTask) X(moveBlockUp) X(moveBlockDown) X(moveSectionUp) X(moveSectionDown) \
    X(insertRowAbove) X(insertRowBelow) X(insertColumnRight) X(deleteRow) X(deleteColumn) X(insertColumnLeft) \
    X(duplicateRow) X(clearContents) X(alignColumn) X(deleteTable) X(selectRow) X(selectColumn) \
    X(sortAscending) X(copyAsSpreadsheetData) X(moveColumnLeft) X(moveColumnRight) X(back) X(forward) \
    X(searchDocumentation) X(quickOpen) X(filterPages) X(revealInSidebar) X(goToSection) X(filterOutline) \
    X(starred) X(minimize) X(nextTab) X(previousTab) X(tarvelHelp) X(keyboardShortcuts) \
    X(whatsNew) X(openInNewTab) X(openInNewWindow) X(addToStarred)

// The identity of a command: one of 124 cases; `callout`, `heading` and
// `alignColumn` carry a value (a callout kind, a heading level, an alignment).
class CommandID
{
public:
    enum Case : quint8 {
#define TARVEL_COMMAND_ENUMERATOR(name) name,
        TARVEL_COMMAND_CASES(TARVEL_COMMAND_ENUMERATOR)
#undef TARVEL_COMMAND_ENUMERATOR
    };
    static constexpr int caseCount = 124;

    // A case without a value (for the three with one, see the factories below).
    constexpr CommandID(Case c)
        : m_case(c)
    {}
    static CommandID withCallout(CalloutKind kind) { return CommandID(callout, int(kind)); }
    static CommandID withHeading(qint64 level) { return CommandID(heading, level); }
    static CommandID withAlignment(TableAlignment alignment) { return CommandID(alignColumn, int(alignment)); }

    Case kind() const { return m_case; }
    // The case's position in declaration order, from 0.
    int ordinal() const { return m_case; }
    std::optional<CalloutKind> calloutKind() const;
    std::optional<qint64> headingLevel() const;
    std::optional<TableAlignment> alignment() const;

    // "bold", "callout(Note)", "heading(2)", "alignColumn(left)".
    QString name() const;

    friend bool operator==(const CommandID &, const CommandID &) = default;

private:
    CommandID(Case c, qint64 value)
        : m_case(c)
        , m_value(value)
    {}

    Case m_case;
    qint64 m_value = 0;
};

// Feeds the ordinal, then the value: a kind's or alignment's raw text, a level.
size_t qHash(const CommandID &id, size_t seed = 0) noexcept;

} // namespace Tarvel
