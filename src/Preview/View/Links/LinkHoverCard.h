#pragma once

#include "Preview/Links/LinkEditorModel.h"

#include <QPointer>
#include <QWidget>

class QPushButton;

namespace Tarvel {

class LinkEditor;

// The card shown while the pointer rests on a link: where the link points (or that
// its target is missing) and the buttons Open, Edit Link, Copy, Unlink and Show as
// Block, each present by the link and by whether the card may change the page. The
// buttons act on the controller's current hover description. Holds no state.
class LinkHoverCard final : public QWidget
{
    Q_OBJECT
public:
    LinkHoverCard(const LinkEditorModel::LinkInfo &info, bool editable, LinkEditor *editor, QWidget *parent = nullptr);

    // The button with this title, or null when the card does not offer it.
    QPushButton *button(const QString &title) const;

private:
    QPointer<LinkEditor> m_editor;
};

} // namespace Tarvel
