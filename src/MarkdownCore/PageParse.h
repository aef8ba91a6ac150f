#pragma once

#include "MarkdownCore/ByteRange.h"
#include "Platform/MarkdownTree.h"

#include <QList>

#include <memory>
#include <mutex>

namespace Tarvel {

// The tree a page's blocks were read from, kept for the page's render. Parsed as the
// render parses (no smart punctuation, footnotes or autolink extension; exact inline
// positions), from the end of any front matter. Each top-level node's lines are
// renumbered to count from its own first line, as a parse of its bytes alone reports
// them. Read-only once built: safe to read from several threads.
struct PageParse
{
    // A top-level node and the page bytes of the lines it was reported on: from the
    // start of its first line to the end of its last line's content.
    struct TopLevel
    {
        MarkdownNode node;
        ByteRange lines;
    };

    explicit PageParse(MarkdownTree tree) : tree(std::move(tree)) {}

    MarkdownTree tree;
    QList<TopLevel> topLevel; // in page order
    // The link reference definitions the parse read, wherever they stand (MarkdownTree::definitionsRead).
    qsizetype definitionsRead = 0;
};

// A document's kept parse: shared by the copies of the document, let go by any of
// them. Not part of the document's value.
class KeptPageParse
{
public:
    KeptPageParse() = default;
    explicit KeptPageParse(std::shared_ptr<const PageParse> parse) : m_holder(std::make_shared<Holder>())
    {
        m_holder->parse = std::move(parse);
    }

    std::shared_ptr<const PageParse> get() const
    {
        if (!m_holder)
            return nullptr;
        const std::lock_guard lock(m_holder->mutex);
        return m_holder->parse;
    }
    // Readers that hold the parse keep it until they let go of it.
    void release() const
    {
        if (!m_holder)
            return;
        const std::lock_guard lock(m_holder->mutex);
        m_holder->parse.reset();
    }

    friend bool operator==(const KeptPageParse &, const KeptPageParse &) { return true; }

private:
    struct Holder
    {
        std::mutex mutex;
        std::shared_ptr<const PageParse> parse;
    };
    std::shared_ptr<Holder> m_holder;
};

} // namespace Tarvel
