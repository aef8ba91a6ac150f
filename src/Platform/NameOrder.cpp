#include "Platform/NameOrder.h"

#include <QCollator>
#include <QLocale>

namespace Tarvel {

namespace {

QCollator &threadCollator()
{
    // A collator is not safe to share between threads: one per thread.
    thread_local QCollator collator = [] {
        // The C locale's collator compares code points and knows no numeric mode.
        QLocale locale;
        if (locale.language() == QLocale::C)
            locale = QLocale(QLocale::English, QLocale::UnitedStates);
        QCollator c(locale);
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setIgnorePunctuation(false);
        return c;
    }();
    return collator;
}

} // namespace

int localizedStandardCompare(const QString &a, const QString &b)
{
    return threadCollator().compare(a, b);
}

QCollatorSortKey localizedStandardSortKey(const QString &name)
{
    return threadCollator().sortKey(name);
}

} // namespace Tarvel
