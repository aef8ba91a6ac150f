#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace Tarvel {

// An undo history with explicit groups: every registered action belongs to the
// outermost open group, and one undo (redo) runs a whole group, newest action first.
// Actions registered while undoing become the redo step of that group; actions
// registered while redoing become a new undo step without clearing the redo stack.
// Registering outside any group makes a group of its own.
class UndoHistory
{
public:
    using Action = std::function<void()>;

    void beginGroup();
    // Ends the innermost open group; ignored when none is open.
    void endGroup();
    int groupingLevel() const { return m_level; }

    void registerUndo(Action action);
    // Names the open group, or, with none open, the newest undo step.
    void setActionName(const QString &name);

    bool canUndo() const { return !m_undoStack.empty(); }
    bool canRedo() const { return !m_redoStack.empty(); }
    QString undoActionName() const;
    QString redoActionName() const;

    // Closes any open group first; does nothing when there is nothing to undo (redo).
    void undo();
    void redo();
    bool isUndoing() const { return m_mode == Mode::undoing; }
    bool isRedoing() const { return m_mode == Mode::redoing; }

    void removeAllActions();

private:
    struct Group
    {
        QString name;
        std::vector<Action> actions;
    };
    enum class Mode { normal, undoing, redoing };

    void closeAllGroups();
    void replay(std::vector<Group> &from, Mode mode);

    std::vector<Group> m_undoStack;
    std::vector<Group> m_redoStack;
    Group m_open;
    int m_level = 0;
    Mode m_mode = Mode::normal;
};

} // namespace Tarvel
