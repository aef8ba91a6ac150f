#pragma once

#include "Preview/Editing/PageEditingContext.h"

#include <QWidget>

#include <functional>

class QToolButton;

namespace Tarvel {

// The small bar floating over selected text: the text style (paragraph, headings 1
// to 4), bold, italic, strikethrough, code and link. It shows the selection's context
// and reports choices; it never takes the keyboard focus from the page.
class PageFormatBar : public QWidget
{
    Q_OBJECT
public:
    explicit PageFormatBar(QWidget *parent = nullptr);

    void setContext(const PageEditing::Context &context);
    // Without a link editor the link button is disabled and says why.
    void setLinkEditingAvailable(bool available);

    std::function<void(int level)> onLevel;
    std::function<void(qint64 style)> onStyle;
    std::function<void()> onLink;

    // "Paragraph", "Heading 1" … "Heading 4".
    static QString levelName(int level);
    // The drawn bar within the widget, whose margin holds its shadow.
    QRectF bodyRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolButton *m_level;
    QToolButton *m_bold;
    QToolButton *m_italic;
    QToolButton *m_strikethrough;
    QToolButton *m_code;
    QToolButton *m_link;
};

} // namespace Tarvel
