#pragma once

#include "Workspace/DocumentationTree.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace Tarvel {

class WindowNavigation;
class WindowPresentation;
struct WindowContext;

// The values a documentation window publishes to the menus while it is the active
// window: its navigation, its presentation and a copy of the tree it shows.
struct WindowFocusValues
{
    QPointer<WindowNavigation> navigation;
    QPointer<WindowPresentation> presentation;
    DocumentationTree tree;
};

// A documentation window's publisher of its focus values and context. The window
// owns it; the values are read when asked, so the tree is always the current one.
class WindowFocusSource : public QObject
{
    Q_OBJECT

public:
    WindowFocusSource(std::function<WindowFocusValues()> values, std::function<WindowContext()> context,
                      QObject *parent = nullptr);
    ~WindowFocusSource() override;

    WindowFocusValues values() const;
    WindowContext context() const;

Q_SIGNALS:
    // The window's tree (or another published value) changed; menus re-check.
    void valuesChanged();

private:
    std::function<WindowFocusValues()> m_values;
    std::function<WindowContext()> m_context;
};

// What the menus see: the values of the active documentation window, or nothing
// while no documentation window is active. Main thread only.
class FocusedValues final : public QObject
{
    Q_OBJECT

public:
    explicit FocusedValues(QObject *parent = nullptr);

    // The active window's source, or null for any other window (or none).
    void setActiveSource(WindowFocusSource *source);
    WindowFocusSource *activeSource() const { return m_source; }

    WindowPresentation *windowPresentation() const;
    WindowNavigation *windowNavigation() const;
    std::optional<DocumentationTree> documentationTree() const;
    std::optional<WindowContext> windowContext() const;
    // Back and forward need both the navigation and the tree.
    bool canGoBack() const;
    bool canGoForward() const;

Q_SIGNALS:
    void changed();

private:
    QPointer<WindowFocusSource> m_source;
    QMetaObject::Connection m_sourceConnection;
};

} // namespace Tarvel
