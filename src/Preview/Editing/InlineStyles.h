#pragma once

#include "Platform/AttributedText.h"
#include "Preview/Render/InlineRun.h"
#include "Preview/Editing/PageEditing.h"

#include <QString>

// Bold, italic, strikethrough and code over a selection or the word at the caret.
namespace Tarvel::PageEditing {

// Toggles bits over [location, location + length), or over the word at a caret
// (the word that ends at it when the caret follows it): set when some part that is
// not white space lacks them, else cleared. The container is written back whole in
// the page's markers and the view is restyled in place. readOnly where nothing can
// be toggled: no single source container, code, no word, a range outside the text.
ChangeResult toggleStyle(InlineRun::Style bits, const QString &actionName, const AttributedText &text,
                         qsizetype location, qsizetype length, const Style &style);

// The font shown for text that gains bits: bold and italic traits added; with code,
// the regular monospaced font at 0.9 times the size.
FontDescriptor addFontTraits(const FontDescriptor &font, InlineRun::Style bits);
// The reverse: traits removed; with code, the regular system font at the size / 0.9.
FontDescriptor removeFontTraits(const FontDescriptor &font, InlineRun::Style bits);

} // namespace Tarvel::PageEditing
