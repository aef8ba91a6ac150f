/*
 * Answers two insert commands by handing the work to TableEditing; for a code block it builds the
 * fences itself and then places the caret between them.
 */
#include "Preview/Commands/BlockInserts.h"

#include "Preview/Tables/TableEditing.h"

#include <QCoreApplication>

namespace Tarvel::BlockInserts {

bool answers(QByteArrayView name)
{
    return name == QByteArrayView("insertTable") || name == QByteArrayView("insertCodeBlock");
}

std::optional<ListEditing::Edit> edit(QByteArrayView name, const PageCommandInput &input)
{
    // Testing the name here lets the code below treat whatever is not insertTable as a code block.
    if (!input.editable || input.cellEditor || !answers(name))
        return std::nullopt;
    const qsizetype caret = input.selection.location;
    if (name == QByteArrayView("insertTable"))
        return TableEditing::insertTable(input.text, caret, input.bytes, input.style);
    // The page's own line ending is used, so its length may differ and is measured again for the
    // caret.
    const QByteArray lineEnding = input.style.lineEnding.toUtf8();
    const QByteArray fence(3, input.style.fence.toLatin1()); // the house fence
    const auto inserted =
        TableEditing::insertBlockText(fence + lineEnding + fence, input.text, caret, input.bytes, input.style);
    if (!inserted)
        return std::nullopt;
    ListEditing::Edit edit;
    edit.bytes = inserted->bytes;
    // With a 1-byte line ending the caret is 3 + 1 = 4 bytes into the inserted text, just past the
    // opening fence's line break.
    edit.caret = inserted->textStart + fence.size() + lineEnding.size();
    edit.actionName = QCoreApplication::translate("Tarvel::BlockInserts", "Code Block");
    return edit;
}

} // namespace Tarvel::BlockInserts
