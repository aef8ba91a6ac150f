#pragma once

#include <QFrame>
#include <QString>
#include <QToolButton>

#include <functional>
#include <optional>

class QMenu;

namespace Tarvel {

// A button of the image toolbar: Escape calls onEscape (and is consumed even when it
// is unset); a disabled button never takes focus, so Tab skips it.
class ToolbarButton : public QToolButton
{
    Q_OBJECT
public:
    explicit ToolbarButton(QWidget *parent = nullptr);
    std::function<void()> onEscape;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
};

// The floating bar next to the selected image: size choices, alt text, caption,
// replace, open, and a menu with Remove from Page, Show in Folder and Copy Image. It
// knows nothing of pages: it shows a State and reports each choice as one Action.
class ImageToolbarView : public QFrame
{
    Q_OBJECT
public:
    enum class Size { fit, seventyFive, half, original };

    struct Action
    {
        enum class Tag { size, altText, caption, replace, openOriginal, removeFromPage, showInFinder, copyImage };
        Tag tag = Tag::altText;
        Size size = Size::fit; // size only
        static Action sized(Size size) { return {Tag::size, size}; }
        friend bool operator==(const Action &a, const Action &b)
        {
            return a.tag == b.tag && (a.tag != Tag::size || a.size == b.size);
        }
    };

    struct State
    {
        QString sizeTitle = QStringLiteral("Size: Fit Width"); // localised by the controller
        std::optional<Size> size = Size::fit;
        bool hasCaption = false;
        bool isEditable = true;
        bool canOpen = true;
        QString fileName;
        std::optional<QString> appName;
        bool opensWithMenu = false;
        friend bool operator==(const State &, const State &) = default;
    };

    explicit ImageToolbarView(std::function<void(Action)> perform, QWidget *parent = nullptr);

    const State &state() const { return m_state; }
    // A state equal to the current one changes nothing.
    void setState(const State &state);
    std::function<void()> onEscape;

    ToolbarButton *sizeButton() const { return m_size; }
    ToolbarButton *altButton() const { return m_alt; }
    ToolbarButton *captionButton() const { return m_caption; }
    ToolbarButton *replaceButton() const { return m_replace; }
    ToolbarButton *openButton() const { return m_open; }
    ToolbarButton *moreButton() const { return m_more; }
    QMenu *sizeMenu() const { return m_sizeMenu; }
    QMenu *moreMenu() const { return m_moreMenu; }

    // The choice titles of the size menu, in menu order.
    static QString sizeChoiceTitle(Size size);

protected:
    // Tab and Shift+Tab go round the enabled controls of the bar.
    bool focusNextPrevChild(bool next) override;
    // A press on the bar's own background stays on the bar.
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void apply();
    QList<ToolbarButton *> ring() const;

    State m_state;
    std::function<void(Action)> m_perform;
    ToolbarButton *m_size;
    ToolbarButton *m_alt;
    ToolbarButton *m_caption;
    ToolbarButton *m_replace;
    ToolbarButton *m_open;
    ToolbarButton *m_more;
    QMenu *m_sizeMenu = nullptr;
    QMenu *m_moreMenu;
};

} // namespace Tarvel
