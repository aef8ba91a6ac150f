/*
 * Keeps undo and redo steps as groups of callbacks. Registered actions collect in m_open until the
 * outermost group ends, and m_mode then decides which stack the group goes to. Undo and redo both
 * run a step inside a fresh group, so that whatever its actions register becomes the opposite
 * step.
 */
#include "Platform/UndoHistory.h"

namespace Tarvel {

void UndoHistory::beginGroup()
{
    ++m_level;
}

void UndoHistory::endGroup()
{
    if (m_level == 0)
        return;
    if (--m_level > 0)
        return;
    Group group = std::move(m_open);
    m_open = {};
    // A group without actions leaves no step and does not clear the redo stack either.
    if (group.actions.empty())
        return;
    switch (m_mode) {
    case Mode::undoing:
        m_redoStack.push_back(std::move(group));
        break;
    case Mode::redoing:
        m_undoStack.push_back(std::move(group));
        break;
    case Mode::normal:
        m_undoStack.push_back(std::move(group));
        m_redoStack.clear();
        break;
    }
}

void UndoHistory::registerUndo(Action action)
{
    if (!action)
        return;
    if (m_level > 0) {
        m_open.actions.push_back(std::move(action));
        return;
    }
    beginGroup();
    m_open.actions.push_back(std::move(action));
    endGroup();
}

void UndoHistory::setActionName(const QString &name)
{
    if (m_level > 0) {
        m_open.name = name;
        return;
    }
    std::vector<Group> &stack = m_mode == Mode::undoing ? m_redoStack : m_undoStack;
    if (!stack.empty())
        stack.back().name = name;
}

QString UndoHistory::undoActionName() const
{
    return m_undoStack.empty() ? QString() : m_undoStack.back().name;
}

QString UndoHistory::redoActionName() const
{
    return m_redoStack.empty() ? QString() : m_redoStack.back().name;
}

void UndoHistory::closeAllGroups()
{
    while (m_level > 0)
        endGroup();
}

void UndoHistory::replay(std::vector<Group> &from, Mode mode)
{
    // Comes before the check for an empty stack: an open group with actions becomes the step to
    // undo, while before a redo it clears the redo stack and leaves nothing to run.
    closeAllGroups();
    if (from.empty() || m_mode != Mode::normal)
        return;
    Group group = std::move(from.back());
    from.pop_back();
    m_mode = mode;
    beginGroup();
    m_open.name = group.name;
    for (auto action = group.actions.rbegin(); action != group.actions.rend(); ++action)
        (*action)();
    // Must close while the mode is still set; in normal mode the group would land on the undo
    // stack and clear the redo stack.
    closeAllGroups();
    m_mode = Mode::normal;
}

void UndoHistory::undo()
{
    replay(m_undoStack, Mode::undoing);
}

void UndoHistory::redo()
{
    replay(m_redoStack, Mode::redoing);
}

void UndoHistory::removeAllActions()
{
    m_undoStack.clear();
    m_redoStack.clear();
    m_open = {};
    m_level = 0;
}

} // namespace Tarvel
