#pragma once
// A map that forgets its least recently used entries once their total cost passes a budget.

#include <cstddef>
#include <list>
#include <map>
#include <utility>

namespace agent {

template <typename Key, typename Value> class LruCache
{
public:
    explicit LruCache(size_t budget) : m_budget(budget) {}

    // The entry, marked as just used; nullptr when absent.
    const Value* find(const Key& key)
    {
        auto it = m_index.find(key);
        if (it == m_index.end())
            return nullptr;
        m_order.splice(m_order.begin(), m_order, it->second);
        return &it->second->value;
    }

    // Inserts (or replaces) an entry; evicts old ones beyond the budget, never the new one.
    const Value& insert(const Key& key, Value value, size_t cost)
    {
        if (auto it = m_index.find(key); it != m_index.end())
            erase(it);
        m_order.push_front(Entry{key, std::move(value), cost});
        m_index.emplace(key, m_order.begin());
        m_total += cost;
        while (m_total > m_budget && m_order.size() > 1)
            erase(m_index.find(m_order.back().key));
        return m_order.front().value;
    }

    size_t size() const { return m_order.size(); }
    size_t cost() const { return m_total; }
    void clear()
    {
        m_order.clear();
        m_index.clear();
        m_total = 0;
    }

private:
    struct Entry
    {
        Key key;
        Value value;
        size_t cost;
    };
    using Iterator = typename std::list<Entry>::iterator;

    void erase(typename std::map<Key, Iterator>::iterator it)
    {
        m_total -= it->second->cost;
        m_order.erase(it->second);
        m_index.erase(it);
    }

    size_t m_budget;
    size_t m_total = 0;
    std::list<Entry> m_order; // most recently used first
    std::map<Key, Iterator> m_index;
};

} // namespace agent
