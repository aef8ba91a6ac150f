/*
 * Turns titles into file stems, finds names that a given list does not hold, reads the number back
 * out of such names, and checks names and paths by their characters alone. The naming functions
 * form a chain: "Setup" becomes "setup", then "setup-2" if that is taken, which yields 2 and then
 * "Setup 2". The disk is not consulted, so a free name is free only as far as the passed list
 * goes.
 */
#include "Workspace/PageNames.h"

#include <QSet>

namespace Tarvel::PageNames {

namespace {
// Composing to NFC after lower-casing gives "É" the same key whether it is one character or E with
// a combining accent.
QString folded(const QString &name)
{
    return name.toLower().normalized(QString::NormalizationForm_C);
}

bool isMark(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
        || category == QChar::Mark_Enclosing;
}
} // namespace

std::optional<QString> fileStem(const QString &title)
{
    const QString lowered = title.toLower().normalized(QString::NormalizationForm_C);
    QString stem;
    // A separator is only noted, then written before the next kept letter, so none lands at the
    // ends or doubles: "a -- b!" gives "a-b".
    bool separatorPending = false;
    bool afterKept = false; // the previous character went into the stem
    // Whole code points are needed because a letter outside the BMP takes two QChars.
    for (const uint scalar : lowered.toUcs4()) {
        const char32_t c = scalar;
        if (QChar::isLetterOrNumber(c)) {
            if (separatorPending && !stem.isEmpty())
                stem += QLatin1Char('-');
            stem += QString::fromUcs4(&c, 1);
            separatorPending = false;
            afterKept = true;
        } else if (c == U'\'' || c == U'\u2019') {
            // dropped; the pending separator stays as it was
        } else if (isMark(c) && afterKept && !separatorPending) {
            stem += QString::fromUcs4(&c, 1); // a combining mark belongs to its letter
        } else {
            // A combining mark with no kept letter before it also lands here and acts as a
            // separator.
            separatorPending = true;
            afterKept = false;
        }
    }
    if (stem.isEmpty())
        return std::nullopt;
    return stem;
}

QString freeFileName(const QString &stem, const std::optional<QString> &extension,
                     const QStringList &names)
{
    QSet<QString> taken;
    for (const QString &name : names)
        taken.insert(folded(name));
    const QString suffix = extension ? QLatin1Char('.') + *extension : QString();
    QString candidate = stem + suffix;
    for (qint64 n = 2; taken.contains(folded(candidate)); ++n)
        candidate = stem + QLatin1Char('-') + QString::number(n) + suffix;
    return candidate;
}

std::optional<qint64> numberSuffix(const QString &name, const QString &stem)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot >= 0 ? name.left(dot) : name;
    const QString prefix = stem.toLower() + QLatin1Char('-');
    // At least one character must follow the hyphen: for "setup" the shortest match is seven long,
    // as in "setup-2".
    if (base.size() < stem.size() + 2 || !base.toLower().startsWith(prefix))
        return std::nullopt;
    const QString rest = base.mid(prefix.size());
    // One sign may follow the hyphen, so "setup--3" gives -3; a sign alone gives nothing.
    qsizetype digitsFrom = (rest.startsWith(QLatin1Char('+')) || rest.startsWith(QLatin1Char('-'))) ? 1 : 0;
    if (digitsFrom >= rest.size())
        return std::nullopt;
    // Checked by hand because toLongLong would also accept surrounding spaces.
    for (qsizetype i = digitsFrom; i < rest.size(); ++i) {
        if (rest.at(i) < QLatin1Char('0') || rest.at(i) > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 number = rest.toLongLong(&ok, 10);
    // Digits beyond the 64-bit range count as no suffix.
    if (!ok)
        return std::nullopt;
    return number;
}

QString numberedTitle(const QString &title, std::optional<qint64> number)
{
    return number ? title + QLatin1Char(' ') + QString::number(*number) : title;
}

bool isSingleName(const QString &name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(QChar(0)) && !name.contains(u"..");
}

bool isDocumentationPath(const QString &path)
{
    if (path.isEmpty())
        return true;
    if (path.contains(QChar(0)))
        return false;
    // split keeps empty parts, so "/a", "a/" and "a//b" are all refused through an empty
    // component.
    for (const QStringView component : QStringView(path).split(u'/')) {
        if (component.isEmpty() || component == u"." || component == u"..")
            return false;
    }
    return true;
}

} // namespace Tarvel::PageNames
