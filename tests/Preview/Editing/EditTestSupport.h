#pragma once

#include "MarkdownCore/MarkdownDocument.h"
#include "Preview/Editing/PageEditing.h"
#include "Preview/PageText/PageText.h"
#include "Preview/PageText/PageTextBuilder.h"
#include "PreviewTestSupport.h"

#include <QByteArray>
#include <QString>

namespace Tarvel::Testing {

// The page text the view would show for these bytes.
inline PageText pageTextOf(const QByteArray &bytes, bool offersTitleLine = false)
{
    return PageTextBuilder::build(render(bytes, offersTitleLine), PageStyle{});
}

inline PageEditing::Style styleOf(const QByteArray &bytes)
{
    return PageEditing::Style(HouseStyle::infer(MarkdownDocument(bytes)));
}

// The character index of the n-th occurrence of needle in the shown text, plus offset.
inline qsizetype at(const AttributedText &text, const QString &needle, qsizetype offset = 0, qsizetype occurrence = 0)
{
    qsizetype index = -1;
    for (qsizetype i = 0; i <= occurrence; ++i)
        index = text.string().indexOf(needle, index + 1);
    return index < 0 ? -1 : index + offset;
}

// The source after a local change.
inline QByteArray applied(const QByteArray &bytes, const ByteRange &range, const QByteArray &replacement)
{
    QByteArray result = bytes;
    result.replace(range.start, range.size(), replacement);
    return result;
}

} // namespace Tarvel::Testing
