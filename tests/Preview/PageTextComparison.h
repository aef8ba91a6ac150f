/*
 * Decides whether two attributed page texts are equal in content although they are made of
 * different objects. The strings are compared first, then the runs of each attribute key, and
 * values that are objects go through a pairing kept in two maps. That pairing carries over between
 * keys, into the nested texts of list markers and from one call to the next, so each pair of
 * top-level texts needs a fresh instance.
 */
#pragma once

#include "Preview/PageText/PageAttachment.h"
#include "Preview/PageText/PageText.h"

#include <QHash>
#include <QStringList>

#include <string>
#include <typeinfo>

namespace Tarvel::Testing {

// Compares two page texts by the contents of their boxes; a box shared by several
// runs of one text must be shared by the same runs of the other.
class TextComparison
{
public:
    // Stops at the first difference and describes it in why, which stays untouched when the texts
    // are equal.
    bool equal(const AttributedText &a, const AttributedText &b, std::string &why)
    {
        if (a.string() != b.string()) {
            why = "strings differ";
            return false;
        }
        // Takes the keys of both texts, so that an attribute found only in b is compared too.
        QStringList keys = a.keys();
        for (const QString &key : b.keys()) {
            if (!keys.contains(key))
                keys.append(key);
        }
        for (const QString &key : keys) {
            const auto &x = a.spans(key);
            const auto &y = b.spans(key);
            if (x.size() != y.size()) {
                why = "runs of " + key.toStdString() + " differ in number: " + std::to_string(x.size()) + " and "
                    + std::to_string(y.size());
                return false;
            }
            for (size_t i = 0; i < x.size(); ++i) {
                // Runs are matched by index and must cover the same characters before their values
                // are looked at.
                if (x[i].start != y[i].start || x[i].end != y[i].end || !sameValue(x[i].value, y[i].value)) {
                    why = "run " + std::to_string(i) + " of " + key.toStdString() + " at " + std::to_string(x[i].start)
                        + " differs";
                    return false;
                }
            }
        }
        return true;
    }

private:
    bool sameValue(const AttributeValue &a, const AttributeValue &b)
    {
        const auto *x = std::get_if<std::shared_ptr<AttributeObject>>(&a);
        const auto *y = std::get_if<std::shared_ptr<AttributeObject>>(&b);
        // Plain values are compared directly; an object against a plain value comes out unequal.
        if (!x || !y)
            return a == b;
        // Null equals only null, and past this point both pointers can be dereferenced.
        if (!*x || !*y)
            return !*x && !*y;
        // An object of a met before must meet its recorded partner again. If two runs of a share
        // P, paired with Q, the second run of b must hold Q too; another object with the same
        // contents fails.
        const auto known = forward.constFind(x->get());
        if (known != forward.constEnd())
            return *known == y->get();
        // The reverse rule: an object of b that already has a partner cannot be matched with a
        // second object of a.
        if (backward.contains(y->get()) || !sameObject(**x, **y))
            return false;
        forward.insert(x->get(), y->get());
        backward.insert(y->get(), x->get());
        return true;
    }

    // Compares contents by type, each branch listing the fields that count. A field added to one
    // of these types goes unnoticed until it is added here.
    bool sameObject(const AttributeObject &a, const AttributeObject &b)
    {
        // Demands the same dynamic type, which is what makes the static_casts of b below valid.
        if (typeid(a) != typeid(b))
            return false;
        if (const auto *x = dynamic_cast<const TextContainerBox *>(&a)) {
            const auto &y = static_cast<const TextContainerBox &>(b);
            return x->container() == y.container() && x->held().characterOffsets == y.held().characterOffsets;
        }
        if (const auto *x = dynamic_cast<const SourceOffsetBox *>(&a))
            return x->offset == static_cast<const SourceOffsetBox &>(b).offset;
        if (const auto *x = dynamic_cast<const AtomBox *>(&a))
            return x->source == static_cast<const AtomBox &>(b).source;
        if (const auto *x = dynamic_cast<const LinkSourceBox *>(&a))
            return x->source == static_cast<const LinkSourceBox &>(b).source;
        if (const auto *x = dynamic_cast<const CalloutTitle *>(&a))
            return x->type == static_cast<const CalloutTitle &>(b).type;
        if (const auto *x = dynamic_cast<const BlockDecoration *>(&a)) {
            const auto &y = static_cast<const BlockDecoration &>(b);
            return x->sameLook(y) && x->group == y.group;
        }
        if (const auto *x = dynamic_cast<const SymbolAttachment *>(&a)) {
            const auto &y = static_cast<const SymbolAttachment &>(b);
            return x->symbolName == y.symbolName && x->accessibilityDescription == y.accessibilityDescription
                && x->pointSize == y.pointSize && x->weight == y.weight && x->originY == y.originY
                && x->fallbackSize == y.fallbackSize;
        }
        if (const auto *x = dynamic_cast<const PageAttachment *>(&a)) {
            const auto &y = static_cast<const PageAttachment &>(b);
            const auto &p = x->content, &q = y.content;
            // Whether tableInfo and listMarker are present is compared here, so the code below can
            // test x alone and then dereference y's as well.
            if (p.tag != q.tag || p.language != q.language || p.text != q.text || !(p.table == q.table)
                || !(p.image == q.image) || !(p.chip == q.chip) || p.linkIndex != q.linkIndex
                || !(p.labelled == q.labelled) || !(p.diagram == q.diagram) || !(x->style == y.style)
                || x->leading != y.leading || x->inRow != y.inRow || x->diagramSlot != y.diagramSlot
                || x->tableInfo.has_value() != y.tableInfo.has_value()
                || x->listMarker.has_value() != y.listMarker.has_value())
                return false;
            if (x->tableInfo
                && (x->tableInfo->ordinal != y.tableInfo->ordinal || x->tableInfo->title != y.tableInfo->title
                    || !(x->tableInfo->table == y.tableInfo->table)))
                return false;
            std::string ignored;
            // The marker is a text of its own and runs through the same maps, so sharing between
            // it and the page counts. Its reason is dropped; the caller reports the run that holds
            // the attachment.
            return !x->listMarker || equal(*x->listMarker, *y.listMarker, ignored);
        }
        // A type without a branch counts as different, so a new attribute object needs one before
        // texts holding it can compare equal.
        return false;
    }

    // Maps objects of a to those of b, and backward the other way. Both hold bare addresses and
    // own nothing, so the texts must outlive the comparison.
    QHash<const void *, const void *> forward;
    QHash<const void *, const void *> backward;
};

} // namespace Tarvel::Testing
