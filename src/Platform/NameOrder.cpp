#include "Platform/NameOrder.h"

#include <QCollator>
#include <QLocale>

namespace Tarvel {

int localizedStandardCompare(const QString &a, const QString &b)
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
    return collator.compare(a, b);
}

} // namespace Tarvel
