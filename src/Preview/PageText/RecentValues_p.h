#pragma once

#include <QVarLengthArray>

namespace Tarvel {

// The latest count values kept, the oldest given up for a new one once full: for
// asking again cheaply for what a build asks for over and over.
template<class T, qsizetype count>
class RecentValues
{
public:
    // The kept value that matches says yes to, or null.
    template<class Matches>
    const T *find(Matches matches) const
    {
        for (const T &value : m_values) {
            if (matches(value))
                return &value;
        }
        return nullptr;
    }

    void add(T value)
    {
        if (m_values.size() < count) {
            m_values.append(std::move(value));
            return;
        }
        m_values[m_next] = std::move(value);
        m_next = (m_next + 1) % count;
    }

private:
    QVarLengthArray<T, count> m_values;
    qsizetype m_next = 0; // the value to give up next once full
};

} // namespace Tarvel
