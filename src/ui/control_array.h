// A control array indexed by the system's indices (MJ_Image(0..111)). The
// design elements exist from the start; Load(i) creates element i as a copy of
// the lowest element (same picture, size, position, stretch, font, colours,
// mouse pointer, container), hidden and in front of its container. The array's
// event handlers receive the element's index first.
#pragma once

#include "ui/control.h"
#include "ui/form.h"

#include <cstddef>
#include <initializer_list>
#include <map>
#include <set>
#include <vector>

namespace ui {

template <typename T> class ControlArray : public ArrayEvents {
public:
    ControlArray(Form& form, QString name, std::initializer_list<int> designIndices = {0})
        : m_form(form), m_name(std::move(name)) {
        for (int i : designIndices) {
            create(i);
            m_design.insert(i);
        }
    }
    ControlArray(const ControlArray&) = delete;
    ControlArray& operator=(const ControlArray&) = delete;

    const QString& Name() const { return m_name; }

    // Element i; error 340 when it is not loaded.
    T& operator[](int index) const {
        // One unsigned comparison covers both ends of the direct range.
        if (static_cast<std::size_t>(index) < m_byIndex.size())
            if (T* element = m_byIndex[static_cast<std::size_t>(index)]) return *element;
        auto it = m_items.find(index);
        if (it == m_items.end()) rt::raise(kControlArrayElementMissing);
        return it->second;
    }
    T& operator()(int index) const { return (*this)[index]; }
    bool exists(int index) const { return m_items.count(index) != 0; }

    // Creates element i; error 360 when it exists, 340 when the array has no element to copy.
    T& Load(int index) {
        if (exists(index)) rt::raise(kObjectAlreadyLoaded);
        if (m_items.empty()) rt::raise(kControlArrayElementMissing);
        const T& source = m_items.begin()->second;
        T& element = create(index);
        element.copyPropertiesFrom(source);
        element.setVisible(false);
        element.ZOrder(0);
        m_form.announceControl(element);
        return element;
    }
    // Removes a loaded element; error 340 when missing, 362 for a design element.
    void Unload(int index) {
        if (!exists(index)) rt::raise(kControlArrayElementMissing);
        if (m_design.count(index)) rt::raise(kCannotUnloadDesignControl);
        if (index >= 0 && index < static_cast<int>(m_byIndex.size())) m_byIndex[index] = nullptr;
        m_items.erase(index);
    }

    int Count() const { return static_cast<int>(m_items.size()); }
    int LBound() const { return m_items.empty() ? 0 : m_items.begin()->first; }
    int UBound() const { return m_items.empty() ? -1 : m_items.rbegin()->first; }

    // Loaded elements in index order.
    template <typename Fn> void forEach(Fn fn) const {
        for (auto& [i, element] : m_items) fn(element);
    }

private:
    T& create(int index) {
        T& element = m_items.try_emplace(index, m_form, m_name).first->second;
        element.m_index = index;
        element.m_arrayEvents = this;
        if (index >= 0 && index < kDirectIndices) {
            if (index >= static_cast<int>(m_byIndex.size())) m_byIndex.resize(index + 1, nullptr);
            m_byIndex[index] = &element;
        }
        return element;
    }

    Form& m_form;
    QString m_name;
    // Each element is built in its node and stays there until it is unloaded. (A
    // const array still hands its elements out for change, as a form does its controls.)
    mutable std::map<int, T> m_items;
    // The elements of the usual indices 0..kDirectIndices-1 once more, for lookups
    // without a search: tables of tiles index their pictures at every step.
    static constexpr int kDirectIndices = 1024;
    std::vector<T*> m_byIndex;
    std::set<int> m_design;
};

} // namespace ui
