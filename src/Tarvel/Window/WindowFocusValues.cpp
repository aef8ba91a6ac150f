/*
 * Gives the menus one object to ask and one signal to follow, whichever window is active.
 * WindowFocusSource calls its stored functions on each read, and FocusedValues forwards to the
 * source it currently points at. Its changed signal carries no data, so listeners read the values
 * again.
 */
#include "Tarvel/Window/WindowFocusValues.h"

#include "Tarvel/Window/WindowContext.h"
#include "Tarvel/Window/WindowNavigation.h"

namespace Tarvel {

WindowFocusSource::WindowFocusSource(std::function<WindowFocusValues()> values, std::function<WindowContext()> context,
                                     QObject *parent)
    : QObject(parent)
    , m_values(std::move(values))
    , m_context(std::move(context))
{
}

WindowFocusSource::~WindowFocusSource() = default;

// Calling an empty std::function throws, so a missing one yields default values instead.
WindowFocusValues WindowFocusSource::values() const { return m_values ? m_values() : WindowFocusValues{}; }
WindowContext WindowFocusSource::context() const { return m_context ? m_context() : WindowContext{}; }

FocusedValues::FocusedValues(QObject *parent) : QObject(parent) {}

void FocusedValues::setActiveSource(WindowFocusSource *source)
{
    if (m_source == source)
        return;
    // Without this, changes in the previous window would still be announced as changes of the
    // active one.
    disconnect(m_sourceConnection);
    m_source = source;
    if (source) {
        m_sourceConnection = connect(source, &WindowFocusSource::valuesChanged, this, &FocusedValues::changed);
        // A closing window takes its values with it.
        connect(source, &QObject::destroyed, this, [this, source] {
            // The QPointer is normally already null when destroyed is emitted, hence the second
            // test. An earlier source that dies while another is active matches neither and stays
            // silent.
            if (m_source == source || !m_source)
                Q_EMIT changed();
        }, Qt::SingleShotConnection);
    }
    Q_EMIT changed();
}

WindowPresentation *FocusedValues::windowPresentation() const
{
    return m_source ? m_source->values().presentation.data() : nullptr;
}

WindowNavigation *FocusedValues::windowNavigation() const
{
    return m_source ? m_source->values().navigation.data() : nullptr;
}

std::optional<DocumentationTree> FocusedValues::documentationTree() const
{
    if (!m_source)
        return std::nullopt;
    return m_source->values().tree;
}

std::optional<WindowContext> FocusedValues::windowContext() const
{
    if (!m_source)
        return std::nullopt;
    return m_source->context();
}

bool FocusedValues::canGoBack() const
{
    if (!m_source)
        return false;
    // Read once, so the navigation and the tree it is checked against come from the same call.
    const WindowFocusValues values = m_source->values();
    return values.navigation && values.navigation->canGoBack(values.tree);
}

bool FocusedValues::canGoForward() const
{
    if (!m_source)
        return false;
    const WindowFocusValues values = m_source->values();
    return values.navigation && values.navigation->canGoForward(values.tree);
}

} // namespace Tarvel
