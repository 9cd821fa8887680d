#pragma once

#include <QList>

// An ordered list of 32-bit integers; the masks keep their fixed-character positions in it.
class TIntegerList {
public:
    void Add(int value) { m_items.append(value); }
    int Items(int index) const { return m_items.at(index); }
    int operator[](int index) const { return m_items.at(index); }
    // -1 when the value is not in the list.
    int IndexOf(int value) const { return static_cast<int>(m_items.indexOf(value)); }
    int Count() const { return static_cast<int>(m_items.size()); }
    void Clear() { m_items.clear(); }
    void Assign(const TIntegerList& source) { m_items = source.m_items; }

    bool operator==(const TIntegerList& other) const = default;

private:
    QList<int> m_items;
};
