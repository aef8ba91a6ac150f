#pragma once

#include "Editing/EditTestSupport.h"
#include "Preview/Editing/PageEditingContext.h"

#include <gtest/gtest.h>

namespace Tarvel::Testing {

inline qint64 inlineBitsAt(const AttributedText &text, qsizetype index)
{
    const qint64 *bits = text.value<qint64>(PageAttribute::inlineStyle, index);
    return bits ? *bits & ~InlineRun::Style::footnoteReference : 0;
}

// A change applied in place must show what a render of the new bytes shows: the same
// characters with the same inline styles (for changes that restyle the view), and
// the edited container as the render maps it. Returns the new bytes.
inline QByteArray expectAgreesWithRender(const QByteArray &bytes, const AttributedText &text,
                                         const PageEditing::Change &change, bool offersTitleLine = false,
                                         bool comparesShownText = true)
{
    const QByteArray after = applied(bytes, change.byteRange, change.replacement);
    AttributedText shown = text;
    PageEditing::applyToText(change, shown);
    const PageText rendered = pageTextOf(after, offersTitleLine);
    if (comparesShownText) {
        EXPECT_EQ(shown.string(), rendered.string.string()) << "shown in place vs rendered";
    }
    if (comparesShownText && shown.string() == rendered.string.string()) {
        for (qsizetype i = 0; i < shown.length(); ++i) {
            EXPECT_EQ(inlineBitsAt(shown, i), inlineBitsAt(rendered.string, i)) << "styles at " << i;
            if (inlineBitsAt(shown, i) != inlineBitsAt(rendered.string, i))
                break;
        }
    }
    for (const PageEditing::ContainerUpdate &update : change.updates) {
        const BoxPointer box = PageEditing::boxAt(rendered.string, change.characters.location);
        if (!box) {
            ADD_FAILURE() << "no container at the caret after the render";
            continue;
        }
        EXPECT_EQ(update.container.byteRange, box->byteRange());
        EXPECT_EQ(update.container.blockRange, box->blockRange());
        EXPECT_EQ(update.container.kind, box->held().kind);
        EXPECT_EQ(update.container.isATX, box->held().isATX);
    }
    return after;
}

// The selection [needle + offset, + length) of the shown text.
inline PageEditing::CharacterRange selecting(const AttributedText &text, const QString &needle, qsizetype offset,
                                qsizetype length)
{
    return {at(text, needle, offset), length};
}

} // namespace Tarvel::Testing
