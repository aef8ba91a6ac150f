#pragma once

#include <QString>
#include <QUuid>

namespace Tarvel::PageOperations {

// The footer message a page operation leaves in its window.
struct Footer
{
    QUuid id;
    QString text;

    friend bool operator==(const Footer &, const Footer &) = default;
};

} // namespace Tarvel::PageOperations
