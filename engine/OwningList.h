// A list in order of insertion that owns its elements: emptying it or destroying it
// deletes every element.
#pragma once

#include <deque>
#include <memory>

template <typename T> class COwningList {
public:
    using Items = std::deque<std::unique_ptr<T>>;

    COwningList() = default;
    COwningList(const COwningList&) = delete;
    COwningList& operator=(const COwningList&) = delete;
    virtual ~COwningList() = default;

    void AddTail(std::unique_ptr<T> item) {
        if (item)
            m_items.push_back(std::move(item));
    }
    // Takes the first element out and hands it over; empty when the list is.
    std::unique_ptr<T> RemoveHead() {
        if (m_items.empty())
            return nullptr;
        std::unique_ptr<T> head = std::move(m_items.front());
        m_items.pop_front();
        return head;
    }
    // Takes the last element out and hands it over; empty when the list is.
    std::unique_ptr<T> RemoveTail() {
        if (m_items.empty())
            return nullptr;
        std::unique_ptr<T> tail = std::move(m_items.back());
        m_items.pop_back();
        return tail;
    }
    T* GetHead() const { return m_items.empty() ? nullptr : m_items.front().get(); }
    T* GetAt(int index) const {
        if (index < 0 || size_t(index) >= m_items.size())
            return nullptr;
        return m_items[size_t(index)].get();
    }
    bool IsEmpty() const { return m_items.empty(); }
    int GetCount() const { return int(m_items.size()); }
    void DeleteAll() { m_items.clear(); }

    typename Items::const_iterator begin() const { return m_items.begin(); }
    typename Items::const_iterator end() const { return m_items.end(); }

private:
    Items m_items;
};
