#pragma once

#include <QColor>
#include <QFrame>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace Tarvel {

// The strip shared by the page and folder banners: a warning sign in the banner's
// colour, a bold title, a dimmed message of at most four lines and 720 pixels, and a
// row of buttons; the colour tints the background faintly and a divider runs along
// the bottom edge. Return, with the focus inside the strip, presses the first button.
class BannerFrame : public QFrame
{
    Q_OBJECT

public:
    static const QColor red;
    static const QColor orange;

    QLabel *titleLabel() const { return m_title; }
    QLabel *messageLabel() const { return m_message; }
    QColor colour() const { return m_colour; }

protected:
    // The labels are named titleName and messageName.
    BannerFrame(const QString &titleName, const QString &messageName, QWidget *parent);

    void setContent(const QColor &colour, const QString &title, const QString &message);
    // Appended after the buttons already there; the first one is the default.
    QPushButton *addButton(const QString &objectName, const QString &text);
    // Buttons go later: the one being clicked may be among them.
    void clearButtons();

    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyTint();
    void fitHeight();
    void pressFirstButton();

    QColor m_colour;
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_message;
    QHBoxLayout *m_buttons;
    bool m_tinting = false;
};

} // namespace Tarvel
