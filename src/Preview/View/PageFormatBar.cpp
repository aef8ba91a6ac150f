#include "Preview/View/PageFormatBar.h"

#include "Preview/Render/InlineRun.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

namespace Tarvel {

namespace {

QToolButton *makeButton(QWidget *parent, const QString &text, const QString &tip)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
    button->setCheckable(true);
    button->setFixedSize(24, 24);
    return button;
}

} // namespace

PageFormatBar::PageFormatBar(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    setAccessibleName(tr("Text formatting"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(1);

    m_level = new QToolButton(this);
    m_level->setFocusPolicy(Qt::NoFocus);
    m_level->setAutoRaise(true);
    m_level->setPopupMode(QToolButton::InstantPopup);
    m_level->setAccessibleName(tr("Text style"));
    auto *levels = new QMenu(m_level);
    for (int level = 0; level <= 4; ++level) {
        QAction *action = levels->addAction(levelName(level));
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, level] {
            if (onLevel)
                onLevel(level);
        });
    }
    m_level->setMenu(levels);
    layout->addWidget(m_level);

    m_bold = makeButton(this, tr("B"), tr("Bold"));
    QFont bold = m_bold->font();
    bold.setBold(true);
    m_bold->setFont(bold);
    m_italic = makeButton(this, tr("I"), tr("Italic"));
    QFont italic = m_italic->font();
    italic.setItalic(true);
    m_italic->setFont(italic);
    m_strikethrough = makeButton(this, tr("S"), tr("Strikethrough"));
    QFont struck = m_strikethrough->font();
    struck.setStrikeOut(true);
    m_strikethrough->setFont(struck);
    m_code = makeButton(this, QStringLiteral("</>"), tr("Code"));
    const std::pair<QToolButton *, qint64> styles[] = {{m_bold, InlineRun::Style::strong},
                                                       {m_italic, InlineRun::Style::emphasis},
                                                       {m_strikethrough, InlineRun::Style::strikethrough},
                                                       {m_code, InlineRun::Style::code}};
    for (const auto &[button, bits] : styles) {
        layout->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, bits = bits] {
            if (onStyle)
                onStyle(bits);
        });
    }
    m_link = makeButton(this, tr("Link"), tr("Insert or Edit Link"));
    m_link->setCheckable(false);
    m_link->setFixedSize(m_link->sizeHint().expandedTo(QSize(28, 24)));
    layout->addWidget(m_link);
    connect(m_link, &QToolButton::clicked, this, [this] {
        if (onLink)
            onLink();
    });
    setContext({});
}

QString PageFormatBar::levelName(int level)
{
    if (level <= 0)
        return tr("Paragraph");
    return tr("Heading %1").arg(std::min(level, 4));
}

void PageFormatBar::setContext(const PageEditing::Context &context)
{
    const qint64 level = context.level.value_or(0);
    m_level->setText(levelName(int(level)));
    const QList<QAction *> actions = m_level->menu()->actions();
    for (int i = 0; i < actions.size(); ++i)
        actions[i]->setChecked(context.level && *context.level == i);
    m_level->setEnabled(context.setsParagraphStyle);
    m_bold->setChecked(context.styles.contains(InlineRun::Style::strong));
    m_italic->setChecked(context.styles.contains(InlineRun::Style::emphasis));
    m_strikethrough->setChecked(context.styles.contains(InlineRun::Style::strikethrough));
    m_code->setChecked(context.styles.contains(InlineRun::Style::code));
    adjustSize();
}

} // namespace Tarvel
