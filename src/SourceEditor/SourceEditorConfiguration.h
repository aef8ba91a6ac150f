#pragma once

#include "MarkdownCore/HouseStyle.h"

#include <QByteArray>

namespace Tarvel {

// The source editor's settings, as the page area hands them over.
struct SourceEditorConfiguration
{
    bool showsLineNumbers = true;
    bool wrapsLines = true;
    bool autoPairs = true;
    double zoom = 1.0;
    bool isEditable = true;
    QByteArray lineEnding = QByteArrayLiteral("\n"); // written for every line break typed
    HouseStyle style = HouseStyle::standard();

    friend bool operator==(const SourceEditorConfiguration &, const SourceEditorConfiguration &) = default;
};

} // namespace Tarvel
