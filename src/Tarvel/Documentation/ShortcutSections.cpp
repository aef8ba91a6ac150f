/*
 * Builds the shortcuts list from the command catalog, filtered by a search that compares both
 * sides in a folded form without accents or case.
 */
#include "Tarvel/Documentation/ShortcutSections.h"

namespace Tarvel {

namespace {

QString folded(const QString &text)
{
    // Decomposition splits an accented letter into base and mark, so the loop can drop the mark:
    // "É" becomes "E" plus an accent, then "E", then "e". Compatibility forms are split as well,
    // so the ligature "ﬁ" matches "fi".
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString plain;
    plain.reserve(decomposed.size());
    for (QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_SpacingCombining
            && c.category() != QChar::Mark_Enclosing)
            plain.append(c);
    }
    return plain.toCaseFolded();
}

} // namespace

bool containsIgnoringCaseAndAccents(const QString &text, const QString &query)
{
    return folded(text).contains(folded(query));
}

QList<ShortcutSection> shortcutSections(const QString &query)
{
    QList<ShortcutSection> sections;
    for (MenuName menu : allMenuNames) {
        ShortcutSection section{menu, {}};
        for (const CommandInfo &info : commandsInMenu(menu)) {
            // Comes before the query test, so a command without any keys stays out even when its
            // title matches.
            if (!info.shortcut && !info.keyHint)
                continue;
            if (!query.isEmpty() && !containsIgnoringCaseAndAccents(info.listTitle(), query))
                continue;
            section.entries.append(info);
        }
        if (!section.entries.isEmpty())
            sections.append(section);
    }
    return sections;
}

QString shortcutColumnText(const CommandInfo &info)
{
    return info.shortcutText().value_or(info.keyHint.value_or(QString()));
}

} // namespace Tarvel
