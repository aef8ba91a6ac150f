#pragma once

#include <QUrl>
#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace Tarvel {

// A small preview of a file of the page: a picture through QImageReader, a text file
// as plain text, anything else by name and size. It only reads the file (with a size
// bound); it never opens it with another program and never runs it.
class QuickLookWindow : public QWidget
{
    Q_OBJECT
public:
    explicit QuickLookWindow(QWidget *parent = nullptr);

    // Shows url; false when it is not a local regular file.
    bool preview(const QUrl &url);
    QUrl url() const { return m_url; }

    enum class Shown { nothing, picture, text, summary };
    Shown shown() const { return m_shown; }

    static constexpr qint64 textLimit = 256 * 1024;
    static constexpr qint64 pictureLimit = 64 * 1024 * 1024;

private:
    QUrl m_url;
    Shown m_shown = Shown::nothing;
    QLabel *m_picture;
    QPlainTextEdit *m_text;
    QLabel *m_summary;
};

} // namespace Tarvel
