/*
 * Gathers what the outline shows into one Inputs value and turns actions on its entries into
 * jumps, collapse changes and section edits. Changes in the folder's tree, the collapse store, the
 * navigation and the presentation all arrive at inputsChanged, after which inputs() can be asked
 * for a fresh value. The actions take back the Inputs that was drawn, so an index is read against
 * the entries on screen and not against a newer outline. Section edits go on to the page's
 * document, which is opened first.
 */
#include "Tarvel/Inspector/OutlinePanel.h"

#include "Tarvel/Documents/FutureSupport_p.h"
#include "Tarvel/Documents/PageDocument.h"
#include "Tarvel/Documents/PageDocumentStore.h"
#include "Tarvel/Folder/OpenFolder.h"
#include "Tarvel/Inspector/OutlineCollapse.h"
#include "Tarvel/Inspector/OutlineSectionEdits.h"
#include "Tarvel/Window/WindowPresentation.h"

#include <QCoreApplication>

namespace Tarvel {

OutlinePanel::OutlinePanel(OpenFolder &folder, WindowNavigation *navigation, WindowPresentation *presentation,
                           OutlineCollapse &collapse, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
    , m_navigation(navigation)
    , m_presentation(presentation)
    , m_collapse(collapse)
{
    connect(&folder, &OpenFolder::treeChanged, this, &OutlinePanel::inputsChanged);
    connect(&collapse, &OutlineCollapse::pagesByFolderChanged, this, &OutlinePanel::inputsChanged);
    if (navigation) {
        connect(navigation, &WindowNavigation::selectionChanged, this, &OutlinePanel::inputsChanged);
        connect(navigation, &WindowNavigation::jumpRequestChanged, this, &OutlinePanel::inputsChanged);
    }
    if (presentation) {
        // The braced list compiles only while these signals share one member pointer type; a
        // signal with other parameters needs its own connect.
        for (auto signal : {&WindowPresentation::outlineChanged, &WindowPresentation::outlinePageChanged,
                            &WindowPresentation::currentSourceOffsetChanged,
                            &WindowPresentation::outlineFilterRequestChanged, &WindowPresentation::modeChanged,
                            &WindowPresentation::readOnlyPagesChanged})
            connect(presentation, signal, this, &OutlinePanel::inputsChanged);
    }
}

OutlinePanel::~OutlinePanel() = default;

OutlinePanel::Inputs OutlinePanel::inputs() const
{
    Inputs inputs;
    if (!m_navigation || !m_presentation)
        return inputs;
    inputs.page = m_navigation->selection();
    inputs.outline.entries = m_presentation->outlineForPage(inputs.page);
    // The root path and page must be the same pair that toggleCollapse stores under, or collapsed
    // headings would not be found again.
    if (inputs.page)
        inputs.collapsed = m_collapse.collapsed(m_folder.tree().rootURL().toLocalFile(), *inputs.page);
    if (const std::optional<qint64> offset = m_presentation->currentSourceOffset())
        inputs.current = inputs.outline.entryIndex(*offset);
    inputs.filterRequest = m_presentation->outlineFilterRequest();
    const std::optional<WindowNavigation::JumpRequest> &jump = m_navigation->jumpRequest();
    // The pending jump may be for another page than the selected one. Its heading would not belong
    // to this outline, so it is passed on only when the pages match.
    if (jump && inputs.page && jump->page == *inputs.page)
        inputs.jump = jump;
    inputs.canMoveSections = allowsSectionMoves();
    return inputs;
}

std::optional<QUrl> OutlinePanel::pageURL() const
{
    if (!m_navigation || !m_navigation->selection())
        return std::nullopt;
    const DocumentationTree &tree = m_folder.tree();
    const QString &page = *m_navigation->selection();
    // The home page is matched by its own id first, and other pages are looked up in the tree. A
    // selected page found in neither place has no URL, which also rules out section moves.
    const std::optional<TreeNode> node = tree.home() && tree.home()->id == page ? tree.home() : tree.node(page);
    if (!node)
        return std::nullopt;
    return node->fileURL;
}

bool OutlinePanel::allowsSectionMoves() const
{
    // The order matters: both pointers are tested before they are used, and the tree lookup in
    // pageURL() comes last.
    return m_navigation && m_presentation && m_navigation->selection()
           && m_presentation->isVisualEditable(m_navigation->selection()) && pageURL().has_value();
}

void OutlinePanel::jumpToEntry(const Inputs &drawn, qsizetype index)
{
    if (index < 0 || index >= drawn.outline.entries.size() || !m_navigation || !m_presentation)
        return;
    const PageOutline::Entry &entry = drawn.outline.entries[index];
    m_navigation->jump(entry.slug, entry.byteOffset, m_presentation->topSourceOffset, false);
}

void OutlinePanel::toggleCollapse(const Inputs &drawn, qsizetype index, bool allAtLevel)
{
    if (!drawn.page || index < 0 || index >= drawn.outline.entries.size())
        return;
    // The set is stored for the page that was drawn, even if the selection has moved on since.
    // Nothing is redrawn here, because the store's change signal leads back to inputsChanged.
    m_collapse.setCollapsed(OutlineCollapse::toggled(index, allAtLevel, drawn.outline, drawn.collapsed),
                            m_folder.tree().rootURL().toLocalFile(), *drawn.page);
}

void OutlinePanel::moveSection(const Inputs &drawn, qsizetype moved, std::optional<qsizetype> target)
{
    const QList<PageOutline::Entry> &entries = drawn.outline.entries;
    if (moved < 0 || moved >= entries.size() || (target && (*target < 0 || *target >= entries.size())))
        return;
    // The entries are copied because the edit runs only once the document is open, when the drawn
    // value may be gone. An absent target is valid and is passed on as it is.
    const PageOutline::Entry movedEntry = entries[moved];
    const std::optional<PageOutline::Entry> targetEntry = target ? std::optional(entries[*target]) : std::nullopt;
    applySectionEdit([movedEntry, targetEntry](const QByteArray &bytes) {
        return OutlineSectionEdits::move(movedEntry, targetEntry, bytes);
    });
}

void OutlinePanel::stepSection(const Inputs &drawn, qsizetype index, int direction)
{
    if (index < 0 || index >= drawn.outline.entries.size())
        return;
    const PageOutline::Entry entry = drawn.outline.entries[index];
    applySectionEdit([entry, direction](const QByteArray &bytes) {
        return OutlineSectionEdits::step(entry, direction, bytes);
    });
}

void OutlinePanel::applySectionEdit(SectionEdit edit)
{
    // Asked again here, since the selection, mode or tree may have changed after canMoveSections
    // was drawn.
    if (!allowsSectionMoves())
        return;
    const std::optional<QUrl> file = pageURL();
    if (!file || !m_navigation->selection())
        return;
    // The move goes on when the panel goes: it belongs to the page, not to the view.
    whenFinished(&m_folder, m_folder.documents().open(*m_navigation->selection(), *file),
                 [edit = std::move(edit), beep = beep](const std::optional<std::shared_ptr<PageDocument>> &opened) {
                     // An absent result and a null document are treated alike: the edit ends
                     // without a beep. The callback uses its own copies of the edit and the beep
                     // and never touches the panel, which may be gone by now.
                     const std::shared_ptr<PageDocument> document = opened.value_or(nullptr);
                     if (!document)
                         return;
                     const std::optional<PageDocument::Replacement> replacement = edit(document->bytes());
                     // The edit is worked out from the document's bytes at this moment, not from
                     // those the outline was drawn from. When it yields no replacement, the
                     // document stays untouched and the beep, if one is set, is the only response.
                     if (!replacement) {
                         if (beep)
                             beep();
                         return;
                     }
                     // Only the range from start to end is replaced. The label is looked up in the
                     // "Preview" translation context, so its translations must be filed there and
                     // not under this class.
                     document->replace(replacement->start, replacement->end, replacement->bytes,
                                       QCoreApplication::translate("Preview", "Move Section"), false);
                 });
}

} // namespace Tarvel
