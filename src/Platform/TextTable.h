#pragma once

#include <QHash>
#include <QString>
#include <QVarLengthArray>

#include <utility>

namespace Tarvel {

// Values by text where most uses name a few texts: searched one by one while they
// are a few, in a hash table beyond that.
template<typename Value>
class TextTable
{
public:
    // None when text has no value.
    Value *find(const QString &text)
    {
        if (!m_many.isEmpty()) {
            const auto found = m_many.find(text);
            return found == m_many.end() ? nullptr : &found.value();
        }
        for (auto &[key, value] : m_few) {
            if (key == text)
                return &value;
        }
        return nullptr;
    }
    // For a text that has no value yet.
    Value &insert(const QString &text, Value value)
    {
        if (m_many.isEmpty() && m_few.size() < few) {
            m_few.append({text, std::move(value)});
            return m_few.back().second;
        }
        if (m_many.isEmpty()) {
            m_many.reserve(2 * few);
            for (auto &[key, held] : m_few)
                m_many.insert(std::move(key), std::move(held));
            m_few.clear();
        }
        return m_many.insert(text, std::move(value)).value();
    }

private:
    static constexpr qsizetype few = 16;
    QVarLengthArray<std::pair<QString, Value>, few> m_few;
    QHash<QString, Value> m_many; // once it is not empty, it holds them all
};

} // namespace Tarvel
