#pragma once

#include "TimeLimits.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace Tarvel {

// One page of the corpus tests.
struct CorpusPage
{
    QString path;
    QByteArray bytes;
};

// Bounds for the default corpus only (0: none), so that a slow check stays fast
// by default and runs in full on a corpus chosen with TARVEL_CORPUS.
struct CorpusLimits
{
    qsizetype maxPageBytes = 0;
    qsizetype maxPages = 0;
    // The Markdown pages under /usr/share/doc as well, where there are any.
    bool systemPages = false;
};

// True when TARVEL_CORPUS chose the corpus: checks then run in full.
inline bool corpusChosen()
{
    return !qgetenv("TARVEL_CORPUS").isEmpty();
}

// Every *.md below $TARVEL_CORPUS when it is set (TARVEL_CORPUS=/usr/share/doc
// takes the system's documentation pages); otherwise the pages of the bundled
// sample folder, and the system's with systemPages. In path order.
inline QList<CorpusPage> corpusPages(CorpusLimits limits = {})
{
    const QByteArray chosen = qgetenv("TARVEL_CORPUS");
    QStringList roots;
    if (!chosen.isEmpty()) {
        roots.append(QString::fromLocal8Bit(chosen));
        limits = {};
    } else {
#ifdef TARVEL_SAMPLE
        roots.append(QStringLiteral(TARVEL_SAMPLE));
#endif
        // Sanitizer builds, many times slower, keep to the sample by default; the
        // optimised build reads the system's pages.
        if (limits.systemPages && Testing::timeLimitScale == 1)
            roots.append(QStringLiteral("/usr/share/doc"));
    }
    QStringList paths;
    for (const QString &root : roots) {
        QDirIterator it(root, {QStringLiteral("*.md"), QStringLiteral("*.MD")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            paths.append(it.next());
    }
    std::sort(paths.begin(), paths.end());
    QList<CorpusPage> pages;
    for (const QString &path : paths) {
        if (limits.maxPages > 0 && pages.size() >= limits.maxPages)
            break;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        if (limits.maxPageBytes > 0 && file.size() > limits.maxPageBytes)
            continue;
        pages.append({path, file.readAll()});
    }
    return pages;
}

} // namespace Tarvel
