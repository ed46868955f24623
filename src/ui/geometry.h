// Position and size of a control or a form, in its container's unit, held
// exactly as written: rounding happens only when painting.
#pragma once

#include "ui/toolkit.h"

namespace ui {

class Geometry {
public:
    double Left() const { return m_left; }
    double Top() const { return m_top; }
    double Width() const { return m_width; }
    double Height() const { return m_height; }

protected:
    Geometry(double width, double height) : m_width(width), m_height(height) {}

    // Sets the position; true when it changed.
    bool moveTo(double left, double top) {
        if (m_left == left && m_top == top) return false;
        m_left = left;
        m_top = top;
        return true;
    }
    // Sets position and size (a negative size is error 380); true when the size changed.
    bool placeAt(double left, double top, double width, double height) {
        if (width < 0 || height < 0) rt::raise(kInvalidPropertyValue);
        const bool resized = m_width != width || m_height != height;
        m_left = left;
        m_top = top;
        m_width = width;
        m_height = height;
        return resized;
    }

    double m_left = 0, m_top = 0, m_width, m_height;
};

} // namespace ui
