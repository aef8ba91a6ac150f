#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace Tarvel {

// A question or message of the page operation flows.
struct PageOperationAlert
{
    struct Button
    {
        QString title;
        bool destructive = false;
        bool returnKey = false; // Return presses it
        bool escapeKey = false; // Escape presses it
        friend bool operator==(const Button &, const Button &) = default;
    };

    QString message;
    QString informative;
    QList<Button> buttons;               // "OK" alone when empty
    std::optional<QString> suppression; // title of a "don't ask again" check box
    friend bool operator==(const PageOperationAlert &, const PageOperationAlert &) = default;
};

struct PageOperationAnswer
{
    int button = -1; // index into the alert's buttons; -1 when dismissed otherwise
    bool suppressed = false;
};

// Where the flows show their alerts: on the window when there is one. `answered`
// runs once, later, on the main thread; a prompter never blocks in a nested loop.
class PageOperationPrompter
{
public:
    virtual ~PageOperationPrompter() = default;
    virtual void present(const PageOperationAlert &alert, std::function<void(PageOperationAnswer)> answered) = 0;
    // A request that cannot be carried out and has nothing to say.
    virtual void beep() = 0;
};

} // namespace Tarvel
