#pragma once

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

namespace Tarvel {

class PageAttachment;

// What every code block header of one page view shares: the active header, whether
// the page takes edits, whether code shows line numbers, and the view's operations
// a header may call. Headers are told apart by their attachment's identity. Setting
// a property to its value notifies nobody. Main thread only.
class CodeHeaderController : public QObject
{
    Q_OBJECT
public:
    using Attachment = const PageAttachment *;

    explicit CodeHeaderController(QObject *parent = nullptr) : QObject(parent) {}

    Attachment active() const { return m_active; }
    bool editable() const { return m_editable; }
    bool showsLineNumbers() const { return m_showsLineNumbers; }
    void setActive(Attachment attachment);
    void setEditable(bool editable);
    void setShowsLineNumbers(bool shows);
    // The header under the pointer wins over the one of the caret's code block.
    void setHovered(Attachment attachment);
    void setCaretHeader(Attachment attachment);

    std::function<void(Attachment, const std::optional<QString> &word)> chooseLanguage = [](Attachment, const auto &) {};
    std::function<std::optional<QString>(Attachment)> currentCode = [](Attachment) { return std::nullopt; };
    // Whether the attachment still stands in the view's text.
    std::function<bool(Attachment)> holds = [](Attachment) { return false; };
    // Whether line numbers can be switched here, and the switch; the new state comes
    // back through setShowsLineNumbers.
    std::function<bool()> canToggleLineNumbers = [] { return false; };
    std::function<void()> toggleLineNumbers = [] {};

Q_SIGNALS:
    void activeChanged();
    void editableChanged();
    void showsLineNumbersChanged();

private:
    void updateActive();

    Attachment m_active = nullptr;
    Attachment m_hovered = nullptr;
    Attachment m_caretHeader = nullptr;
    bool m_editable = false;
    bool m_showsLineNumbers = false;
};

class LanguagePicker;

// The bar above a code block: its language (a button that opens the language picker
// in the active header of an editable page, else the word in capitals) and a copy
// button that confirms for 1.5 s. Every length follows the page zoom.
class CodeHeaderView : public QWidget
{
    Q_OBJECT
public:
    CodeHeaderView(const PageAttachment &attachment, CodeHeaderController *controller, QWidget *parent = nullptr);
    void refresh(const PageAttachment &attachment);

    // The first word of the info string; none without one.
    std::optional<QString> languageWord() const;
    // The language's name, the word itself, or "Plain Text".
    QString displayName() const;
    bool canChooseLanguage() const;
    bool copied() const { return m_copied; }
    QToolButton *languageButton() const { return m_languageButton; }
    QLabel *languageLabel() const { return m_languageLabel; }
    QToolButton *copyButton() const { return m_copyButton; }
    LanguagePicker *picker() const { return m_picker; }

    // Puts the code on the clipboard and shows the confirmation.
    void copyCode();
    // Opens the language picker under the language button.
    void openPicker();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    // The size hint of a header of the attachment made under parent and not the
    // active one (its language shown as a word): one header is measured per zoom,
    // font, style and word, and its size kept.
    static QSize inactiveSizeHint(const PageAttachment &attachment, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void updateParts();
    void choose(const std::optional<QString> &word);

    const PageAttachment *m_attachment;
    QPointer<CodeHeaderController> m_controller;
    std::optional<QString> m_language;
    QString m_code;
    double m_zoom = 1;
    bool m_copied = false;
    bool m_choosing = false;
    QHBoxLayout *m_row = nullptr;
    QToolButton *m_languageButton = nullptr;
    QLabel *m_languageLabel = nullptr;
    QToolButton *m_copyButton = nullptr;
    QPointer<LanguagePicker> m_picker;
};

// The popup of the language button: a filter field with the keyboard focus, the
// rows it lets through (arrows move the highlight, Return or a click chooses) and
// the line-number checkbox. Fixed sizes, whatever the page zoom.
class LanguagePicker : public QFrame
{
    Q_OBJECT
public:
    LanguagePicker(const std::optional<QString> &current, bool showsLineNumbers, bool canToggleLineNumbers,
                   QWidget *parent = nullptr);

    QLineEdit *filterField() const { return m_filter; }
    QListWidget *list() const { return m_list; }
    QCheckBox *lineNumbers() const { return m_lineNumbers; }
    int highlighted() const { return m_highlighted; }
    // The state the checkbox shows; a click asks for the other one and keeps this.
    void setShowsLineNumbers(bool shows);

Q_SIGNALS:
    // none: Plain Text.
    void chosen(const std::optional<QString> &word);
    void lineNumbersToggled();
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void fill();
    void highlight(int row);
    void chooseRow(int row);

    std::optional<QString> m_current;
    QLineEdit *m_filter = nullptr;
    QListWidget *m_list = nullptr;
    QCheckBox *m_lineNumbers = nullptr;
    bool m_showsLineNumbers = false;
    int m_highlighted = 0;
};

} // namespace Tarvel
