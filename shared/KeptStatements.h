#pragma once

#include <QHash>
#include <QString>
#include <cstddef>
#include <list>
#include <utility>

// Prepared statements of one connection kept by their text, at most `capacity`: adding one
// more lets the least recently used go. `Handle` owns its statement, frees it when destroyed
// and moves; a kept handle stays where it is until it is removed. Used on the connection's
// thread only.
template <typename Handle>
class KeptStatements
{
public:
    explicit KeptStatements(int capacity) : m_capacity(size_t(capacity)) {}
    KeptStatements(const KeptStatements&) = delete;
    KeptStatements& operator=(const KeptStatements&) = delete;

    bool contains(const QString& sql) const { return m_bySql.contains(sql); }
    int size() const { return int(m_used.size()); }
    bool empty() const { return m_used.empty(); }

    // The handle kept for `sql`, made the most recently used; null when none is kept.
    Handle* find(const QString& sql)
    {
        const auto found = m_bySql.constFind(sql);
        if (found == m_bySql.constEnd())
            return nullptr;
        m_used.splice(m_used.begin(), m_used, *found);
        return &m_used.front().handle;
    }
    // Keeps the handle of a text not kept yet, as the most recently used.
    Handle& add(const QString& sql, Handle handle)
    {
        m_used.push_front({sql, std::move(handle)});
        m_bySql.insert(sql, m_used.begin());
        if (m_used.size() > m_capacity)
            remove(m_used.back().sql);
        return m_used.front().handle;
    }
    void remove(const QString& sql)
    {
        const auto found = m_bySql.constFind(sql);
        if (found == m_bySql.constEnd())
            return;
        const auto it = *found;
        m_bySql.erase(found);
        m_used.erase(it);
    }
    void clear()
    {
        m_bySql.clear();
        m_used.clear();
    }

private:
    struct Kept {
        QString sql;
        Handle handle;
    };
    size_t m_capacity;
    std::list<Kept> m_used; // most recently used first
    QHash<QString, typename std::list<Kept>::iterator> m_bySql;
};
