/*
 * Builds, frees, compares and prints the blocks of a page tree. The Kind factories start from
 * plain and set only their tag's fields, which equality relies on. Destruction and comparison keep
 * their own work lists in place of recursion, so nesting depth does not use up the call stack.
 * Printing is layered: a block prints its kind, and a kind prints its tag before its payload.
 */
#include "MarkdownCore/MarkdownBlock.h"

#include <utility>
#include <vector>

namespace Tarvel {

// The build stops here if a new field pushes a block past the limit; padding counts, so the order
// of fields matters too.
static_assert(sizeof(MarkdownBlock) <= 80, "a page holds a block for every paragraph and item");

// alertTypeFromRaw searches only this list, so a new alert type must be added here as well as in
// rawValue.
const std::array<MarkdownBlock::AlertType, 5> &MarkdownBlock::allAlertTypes()
{
    static const std::array<AlertType, 5> all = {AlertType::note, AlertType::tip, AlertType::important,
                                                 AlertType::warning, AlertType::caution};
    return all;
}

QString MarkdownBlock::rawValue(AlertType type)
{
    switch (type) {
    case AlertType::note: return QStringLiteral("NOTE");
    case AlertType::tip: return QStringLiteral("TIP");
    case AlertType::important: return QStringLiteral("IMPORTANT");
    case AlertType::warning: return QStringLiteral("WARNING");
    case AlertType::caution: return QStringLiteral("CAUTION");
    }
    return {};
}

// Comparing against rawValue keeps the two directions in step, with the names written once. "note"
// finds nothing.
std::optional<MarkdownBlock::AlertType> MarkdownBlock::alertTypeFromRaw(const QString &text)
{
    for (AlertType type : allAlertTypes()) {
        if (rawValue(type) == text)
            return type;
    }
    return std::nullopt;
}

// level and style are set on top of plain's defaults. A stray value in a field of another tag
// would make two equal headings compare unequal, as Kind's equality looks at all fields.
MarkdownBlock::Kind MarkdownBlock::Kind::heading(int level, HeadingStyle style)
{
    Kind kind = plain(Tag::heading);
    kind.level = level;
    kind.style = style;
    return kind;
}

MarkdownBlock::Kind MarkdownBlock::Kind::makeList(ListKind list)
{
    Kind kind = plain(Tag::list);
    kind.list = list;
    return kind;
}

// No value means an item without a checkbox; false and true are an unticked and a ticked one.
MarkdownBlock::Kind MarkdownBlock::Kind::listItem(std::optional<bool> checked)
{
    Kind kind = plain(Tag::listItem);
    kind.checked = checked;
    return kind;
}

MarkdownBlock::Kind MarkdownBlock::Kind::makeAlert(AlertType type)
{
    Kind kind = plain(Tag::alert);
    kind.alert = type;
    return kind;
}

// An empty info allocates nothing, since Text's assignment keeps a null box for it.
MarkdownBlock::Kind MarkdownBlock::Kind::fencedCode(char fence, int length, QString info)
{
    Kind kind = plain(Tag::fencedCode);
    kind.fence = fence;
    kind.length = length;
    kind.text = std::move(info);
    return kind;
}

// The label lives in the same field as a fence's info, so the tag must be checked before either is
// read.
MarkdownBlock::Kind MarkdownBlock::Kind::footnoteDefinition(QString label)
{
    Kind kind = plain(Tag::footnoteDefinition);
    kind.text = std::move(label);
    return kind;
}

// kind and children are taken by value and moved on, so a caller that passes temporaries pays for
// no copy of the tree.
MarkdownBlock::MarkdownBlock(int id, Kind kind, ByteRange range, QList<MarkdownBlock> children)
    : id(id), kind(std::move(kind)), range(range), children(std::move(children))
{
}

MarkdownBlock::~MarkdownBlock()
{
    if (children.isEmpty())
        return;
    // Tear nested children down level by level instead of recursively. A list that
    // is still shared with another copy only loses a reference here.
    std::vector<QList<MarkdownBlock>> pending;
    // Moving the list out leaves this block without children, so its member's own destruction has
    // nothing to descend into.
    pending.push_back(std::move(children));
    while (!pending.empty()) {
        // Taken out before the pop, because the pushes below may reallocate pending.
        QList<MarkdownBlock> list = std::move(pending.back());
        pending.pop_back();
        // Iterating a shared list would detach it, copying blocks just to destroy them; its last
        // owner tears it down instead.
        if (!list.isDetached())
            continue;
        for (MarkdownBlock &block : list) {
            // Once their children are moved away, the blocks in list hit the early return when
            // list dies at the end of this pass. A nest of 1000 levels thus takes 1000 passes, not
            // 1000 nested calls.
            if (!block.children.isEmpty())
                pending.push_back(std::move(block.children));
        }
    }
}

// A tag not named here counts as not verbatim, so a new tag whose bytes must be kept needs its own
// case.
bool MarkdownBlock::isVerbatim() const
{
    switch (kind.tag) {
    case Kind::Tag::footnoteDefinition:
    case Kind::Tag::frontMatter:
    case Kind::Tag::htmlBlock:
    case Kind::Tag::htmlComment:
    case Kind::Tag::linkReferenceDefinitions:
    case Kind::Tag::unknown:
    case Kind::Tag::raw:
        return true;
    default:
        return false;
    }
}

// Works through pairs of blocks at the same position in both trees. Ids take part, so equal
// content numbered differently is unequal.
bool operator==(const MarkdownBlock &a, const MarkdownBlock &b)
{
    std::vector<std::pair<const MarkdownBlock *, const MarkdownBlock *>> pending{{&a, &b}};
    while (!pending.empty()) {
        auto [x, y] = pending.back();
        pending.pop_back();
        // The child counts must match before the loop below indexes both lists by the same i.
        if (x->id != y->id || x->range != y->range || !(x->kind == y->kind)
            || x->children.size() != y->children.size())
            return false;
        for (qsizetype i = 0; i < x->children.size(); ++i)
            pending.emplace_back(&x->children[i], &y->children[i]);
    }
    return true;
}

std::ostream &operator<<(std::ostream &out, MarkdownBlock::Kind::Tag tag)
{
    using Tag = MarkdownBlock::Kind::Tag;
    switch (tag) {
    case Tag::heading: return out << "heading";
    case Tag::list: return out << "list";
    case Tag::listItem: return out << "listItem";
    case Tag::alert: return out << "alert";
    case Tag::fencedCode: return out << "fencedCode";
    case Tag::footnoteDefinition: return out << "footnoteDefinition";
    case Tag::frontMatter: return out << "frontMatter";
    case Tag::paragraph: return out << "paragraph";
    case Tag::quote: return out << "quote";
    case Tag::indentedCode: return out << "indentedCode";
    case Tag::table: return out << "table";
    case Tag::divider: return out << "divider";
    case Tag::htmlBlock: return out << "htmlBlock";
    case Tag::htmlComment: return out << "htmlComment";
    case Tag::linkReferenceDefinitions: return out << "linkReferenceDefinitions";
    case Tag::unknown: return out << "unknown";
    case Tag::raw: return out << "raw";
    }
    // Reached only by a value outside the enum.
    return out << "?";
}

std::ostream &operator<<(std::ostream &out, const MarkdownBlock::Kind &kind)
{
    using Tag = MarkdownBlock::Kind::Tag;
    // The name comes first and the cases add just the payload, as in "heading(2, atx)" or
    // "list(ordered 3.)"; tags without payload end after the name.
    out << kind.tag;
    switch (kind.tag) {
    case Tag::heading:
        return out << '(' << kind.level << (kind.style == MarkdownBlock::HeadingStyle::atx ? ", atx)" : ", setext)");
    case Tag::list:
        switch (kind.list.tag) {
        case MarkdownBlock::ListKind::Tag::bullet: return out << "(bullet " << kind.list.marker << ')';
        case MarkdownBlock::ListKind::Tag::task: return out << "(task " << kind.list.marker << ')';
        case MarkdownBlock::ListKind::Tag::ordered:
            return out << "(ordered " << kind.list.start << kind.list.delimiter << ')';
        }
        return out;
    case Tag::listItem:
        // The outer test asks whether a checkbox exists, the inner one whether it is ticked.
        return out << (kind.checked ? (*kind.checked ? "(checked)" : "(unchecked)") : "");
    case Tag::alert:
        return out << '(' << MarkdownBlock::rawValue(kind.alert).toStdString() << ')';
    case Tag::fencedCode:
        return out << '(' << kind.fence << ' ' << kind.length << " \"" << kind.info().toStdString() << "\")";
    case Tag::footnoteDefinition:
        return out << "(\"" << kind.label().toStdString() << "\")";
    default:
        return out;
    }
}

// Prints one line per block: children are counted, not printed, and the count covers direct
// children only.
std::ostream &operator<<(std::ostream &out, const MarkdownBlock &block)
{
    out << '#' << block.id << ' ' << block.kind << ' ' << block.range;
    if (!block.children.isEmpty())
        out << " +" << block.children.size() << " children";
    return out;
}

} // namespace Tarvel
