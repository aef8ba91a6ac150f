#include "Workspace/WorkspaceText.h"

namespace Tarvel::WorkspaceText {

QString canonical(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

bool same(const QString &a, const QString &b)
{
    return a == b || canonical(a) == canonical(b);
}

bool scalarLess(const QString &a, const QString &b)
{
    // UTF-8 byte order is Unicode scalar order.
    return canonical(a).toUtf8() < canonical(b).toUtf8();
}

QString trimmedHorizontal(const QString &text)
{
    const auto horizontal = [](QChar c) {
        return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
    };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && horizontal(text.at(start)))
        ++start;
    while (end > start && horizontal(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace Tarvel::WorkspaceText
