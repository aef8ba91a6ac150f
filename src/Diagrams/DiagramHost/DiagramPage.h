#pragma once

#include <QObject>
#include <QRectF>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace Tarvel {

// One loaded drawing page as the host uses it. The web engine page implements it;
// tests give a page of their own.
class DiagramPage : public QObject
{
    Q_OBJECT
public:
    // The script's value, or the text of the exception or rejection it ended with.
    struct ScriptError
    {
        QString message;
    };
    using ScriptReply = std::variant<QVariant, ScriptError>;

    using QObject::QObject;

    // Starts loading the host page; loadFinished follows once.
    virtual void load() = 0;
    // Runs draw(notation, source, dark, page) and waits for the promise it returns.
    virtual void draw(const QString &notation, const QString &source, bool dark, int page,
                      std::function<void(ScriptReply)> done) = 0;
    // A PDF of that rectangle of the page, or nothing when it cannot be made.
    virtual void printRectangle(const QRectF &rectangle, std::function<void(std::optional<QByteArray>)> done) = 0;

Q_SIGNALS:
    void loadFinished(std::optional<QString> error);
    // The process that ran the page has ended.
    void ended();
};

// Makes the pages of one host.
using DiagramPageFactory = std::function<std::unique_ptr<DiagramPage>()>;

} // namespace Tarvel
