/*
 * Builds the hover card once, in its constructor, from a description of the link: a title, an
 * optional subtitle and a row of buttons chosen by the link's state and by editable. Each button
 * calls a method of the LinkEditor without arguments, so the editor itself must know which link is
 * meant. The card and its buttons refuse the focus, so it stays where the user was typing.
 */
#include "Preview/View/Links/LinkHoverCard.h"

#include "Preview/View/Links/LinkEditor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Tarvel {

namespace {

// A label of one line that shortens its text at the end.
class OneLineLabel final : public QLabel
{
public:
    OneLineLabel(const QString &text, QWidget *parent) : QLabel(parent), m_full(text)
    {
        // Lets the layout make the label narrower than its text, which resizeEvent() then
        // shortens.
        setMinimumWidth(1);
        setText(text);
    }
    QSize sizeHint() const override
    {
        QSize size = QLabel::sizeHint();
        // A title 500 wide asks for 420 and is elided; shorter ones ask for their own width.
        size.setWidth(std::min(size.width(), 420));
        return size;
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        setText(fontMetrics().elidedText(m_full, Qt::ElideRight, width()));
    }

private:
    QString m_full;
};

// At most lines lines of wrapped text.
void limitLines(QLabel *label, int lines)
{
    // With a line spacing of 15, two lines give 15 * 2 + 2 = 32 pixels; further text is cut off.
    label->setMaximumHeight(label->fontMetrics().lineSpacing() * lines + 2);
}

} // namespace

LinkHoverCard::LinkHoverCard(const LinkEditorModel::LinkInfo &info, bool editable, LinkEditor *editor, QWidget *parent)
    : QWidget(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("linkHoverCard"));
    setFocusPolicy(Qt::NoFocus);
    QFont base = font();
    base.setPointSizeF(base.pointSizeF() * 0.96);
    setFont(base);
    QFont bold = base;
    bold.setWeight(QFont::DemiBold);
    QFont small = base;
    // Scaled from the already reduced base: 10 pt becomes 9.6, and the subtitle about 8.8.
    small.setPointSizeF(base.pointSizeF() * 0.92);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    setMinimumWidth(220);

    // A broken link is named by its text on the page instead of its title.
    auto *title = new OneLineLabel(info.isBroken ? tr("“%1” can’t be found").arg(info.text) : info.title, this);
    title->setFont(bold);
    column->addWidget(title);
    if (!info.subtitle.isEmpty()) {
        auto *subtitle = new QLabel(info.subtitle, this);
        subtitle->setFont(small);
        subtitle->setForegroundRole(QPalette::PlaceholderText);
        subtitle->setWordWrap(true);
        if (info.isBroken)
            limitLines(subtitle, 2);
        column->addWidget(subtitle);
    }

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    const auto add = [this, buttons](const QString &text, void (LinkEditor::*action)()) {
        auto *button = new QPushButton(text, this);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
        // The editor is tested at the click, as it may be gone by then.
        connect(button, &QPushButton::clicked, this, [this, action] {
            if (m_editor)
                (m_editor->*action)();
        });
        buttons->addWidget(button);
        return button;
    };
    // Open stays in its place but disabled for a broken link, while the editing buttons are left
    // out entirely when the card may not change the page.
    add(tr("Open"), &LinkEditor::openHoveredLink)->setEnabled(!info.isBroken);
    if (editable)
        add(tr("Edit Link"), &LinkEditor::editHoveredLink);
    add(tr("Copy"), &LinkEditor::copyHoveredLink);
    if (editable)
        add(tr("Unlink"), &LinkEditor::unlinkHoveredLink);
    // Offered for links to files. The target is optional and is tested before its tag is read.
    if (editable && !info.isBroken && info.target && info.target->target.tag == RenderLink::Target::Tag::file)
        add(tr("Show as Block"), &LinkEditor::showHoveredLinkAsBlock);
    buttons->addStretch();
    column->addLayout(buttons);
}

// Compares the displayed text, so the title must be given in the current language.
QPushButton *LinkHoverCard::button(const QString &title) const
{
    for (QPushButton *button : findChildren<QPushButton *>()) {
        if (button->text() == title)
            return button;
    }
    return nullptr;
}

} // namespace Tarvel
