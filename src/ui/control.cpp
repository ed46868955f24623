#include "ui/control.h"

#include "ui/controls.h"
#include "ui/form.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Rounds a coordinate to a whole pixel, keeping absurd values inside int range.
int toPixel(double units, double perPixel) {
    const double v = std::clamp(units / perPixel, -1.0e7, 1.0e7);
    return static_cast<int>(std::lround(v));
}

} // namespace

Control::Control(Form& form, Kind kind, QString name)
    : Geometry(0, 0), m_form(form), m_kind(kind), m_name(std::move(name)) {
    m_form.registerControl(this);
}

Control::~Control() { m_form.unregisterControl(this); }

void Control::changed(Aspect what) { m_form.notifyControl(*this, what); }

void Control::setLeft(double v) { setAndNotify(m_left, v, Aspect::Geometry); }
void Control::setTop(double v) { setAndNotify(m_top, v, Aspect::Geometry); }

void Control::setWidth(double v) {
    if (v < 0) rt::raise(kInvalidPropertyValue);
    if (m_width == v) return;
    m_width = v;
    sizeChanged();
    changed(Aspect::Geometry);
}

void Control::setHeight(double v) {
    if (v < 0) rt::raise(kInvalidPropertyValue);
    if (m_height == v) return;
    m_height = v;
    sizeChanged();
    changed(Aspect::Geometry);
}

void Control::Move(double left, double top) {
    if (moveTo(left, top)) changed(Aspect::Geometry);
}

void Control::Move(double left, double top, double width, double height) {
    if (placeAt(left, top, width, height)) sizeChanged();
    changed(Aspect::Geometry);
}

bool Control::canTakeFocus() const {
    if (!isWindowed() || m_kind == Kind::Frame || m_kind == Kind::WebBrowser) return false;
    if (!m_form.Visible() || !m_form.Enabled()) return false;
    for (const Control* c = this; c; c = c->Container())
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

void Control::SetFocus() {
    if (!canTakeFocus()) rt::raise(rt::kInvalidCall);
    m_form.moveFocusTo(this);
}

bool Control::hasFocus() const { return m_form.ActiveControl() == this; }

void Control::setVisible(bool v) { setAndNotify(m_visible, v, Aspect::Visible); }
void Control::setEnabled(bool v) { setAndNotify(m_enabled, v, Aspect::Enabled); }
void Control::setForeColor(rt::Long c) { setAndNotify(m_foreColor, c, Aspect::Colours); }
void Control::setBackColor(rt::Long c) { setAndNotify(m_backColor, c, Aspect::Colours); }

void Control::setBackStyle(int s) {
    if (s != 0 && s != 1) rt::raise(kInvalidPropertyValue);
    setAndNotify(m_backStyle, s, Aspect::Colours);
}

void Control::setFont(const Font& f) {
    if (m_font == f) return;
    m_font = f;
    fontChanged();
    changed(Aspect::Font);
}

void Control::setFontName(const QString& v) {
    Font f = m_font;
    f.name = v;
    setFont(f);
}

void Control::setFontSize(double v) {
    if (!(v > 0)) rt::raise(kInvalidPropertyValue);
    Font f = m_font;
    f.size = v;
    setFont(f);
}

void Control::setFontBold(bool v) {
    Font f = m_font;
    f.bold = v;
    setFont(f);
}

void Control::setToolTipText(const QString& v) { setAndNotify(m_toolTip, v, Aspect::ToolTip); }
void Control::setMousePointer(int v) { setAndNotify(m_mousePointer, v, Aspect::Pointer); }
void Control::setMouseTransparent(bool v) { setAndNotify(m_mouseTransparent, v, Aspect::MouseTransparent); }

void Control::setMouseIcon(const Picture& icon, QPoint hotSpot) {
    m_mouseIcon = icon;
    m_mouseIconHotSpot = hotSpot;
    changed(Aspect::Pointer);
}

void Control::setContainer(Control* container) {
    if (container == m_container) return;
    if (container) {
        if (&container->form() != &m_form || !container->isContainer()) rt::raise(rt::kInvalidCall);
        // A control cannot hold itself, directly or through its children.
        for (const Control* c = container; c; c = c->Container())
            if (c == this) rt::raise(rt::kInvalidCall);
    }
    m_container = container;
    m_form.moveInZOrder(this, true);
    changed(Aspect::Container);
}

void Control::ZOrder(int position) {
    if (position != 0 && position != 1) rt::raise(rt::kInvalidCall);
    m_form.moveInZOrder(this, position == 0);
}

double Control::containerUnitsPerPixel() const {
    if (!m_container) return unitsPerPixel(m_form.scaleMode());
    return m_container->innerUnitsPerPixel();
}

QRect Control::pixelRect() const {
    const double upp = containerUnitsPerPixel();
    const int x = toPixel(m_left, upp);
    const int y = toPixel(m_top, upp);
    return QRect(x, y, std::max(0, toPixel(m_width, upp)), std::max(0, toPixel(m_height, upp)));
}

void Control::fireClick() {
    const PlayerInput input;
    if (m_arrayEvents && m_arrayEvents->Click)
        m_arrayEvents->Click(m_index);
    else if (Click)
        Click();
}

void Control::fireDblClick() {
    const PlayerInput input;
    if (m_arrayEvents && m_arrayEvents->DblClick)
        m_arrayEvents->DblClick(m_index);
    else if (DblClick)
        DblClick();
}

void Control::fireMouseDown(int button, int shift, double x, double y) {
    const PlayerInput input;
    if (m_arrayEvents && m_arrayEvents->MouseDown)
        m_arrayEvents->MouseDown(m_index, button, shift, x, y);
    else if (MouseDown)
        MouseDown(button, shift, x, y);
}

void Control::fireMouseMove(int button, int shift, double x, double y) {
    if (m_arrayEvents && m_arrayEvents->MouseMove)
        m_arrayEvents->MouseMove(m_index, button, shift, x, y);
    else if (MouseMove)
        MouseMove(button, shift, x, y);
}

void Control::fireMouseUp(int button, int shift, double x, double y) {
    const PlayerInput input;
    if (m_arrayEvents && m_arrayEvents->MouseUp)
        m_arrayEvents->MouseUp(m_index, button, shift, x, y);
    else if (MouseUp)
        MouseUp(button, shift, x, y);
}

int Control::fireKeyDown(int keyCode, int shift) {
    const PlayerInput input;
    if (m_arrayEvents && m_arrayEvents->KeyDown)
        m_arrayEvents->KeyDown(m_index, keyCode, shift);
    else if (KeyDown)
        KeyDown(keyCode, shift);
    return keyCode;
}

int Control::fireKeyPress(int keyAscii) {
    const PlayerInput input;
    if (m_arrayEvents && m_arrayEvents->KeyPress)
        m_arrayEvents->KeyPress(m_index, keyAscii);
    else if (KeyPress)
        KeyPress(keyAscii);
    return keyAscii;
}

int Control::fireKeyUp(int keyCode, int shift) {
    const PlayerInput input;
    if (m_arrayEvents && m_arrayEvents->KeyUp)
        m_arrayEvents->KeyUp(m_index, keyCode, shift);
    else if (KeyUp)
        KeyUp(keyCode, shift);
    return keyCode;
}

void Control::fireChange() {
    if (m_arrayEvents && m_arrayEvents->Change)
        m_arrayEvents->Change(m_index);
    else if (Change)
        Change();
}

void Control::fireGotFocus() {
    if (m_arrayEvents && m_arrayEvents->GotFocus)
        m_arrayEvents->GotFocus(m_index);
    else if (GotFocus)
        GotFocus();
}

void Control::fireLostFocus() {
    if (m_arrayEvents && m_arrayEvents->LostFocus)
        m_arrayEvents->LostFocus(m_index);
    else if (LostFocus)
        LostFocus();
}

void Control::copyPropertiesFrom(const Control& s) {
    if (s.m_kind != m_kind) rt::raise(rt::kTypeMismatch);
    m_left = s.m_left;
    m_top = s.m_top;
    m_width = s.m_width;
    m_height = s.m_height;
    m_enabled = s.m_enabled;
    m_foreColor = s.m_foreColor;
    m_backColor = s.m_backColor;
    m_backStyle = s.m_backStyle;
    m_font = s.m_font;
    m_toolTip = s.m_toolTip;
    m_tag = s.m_tag;
    m_mousePointer = s.m_mousePointer;
    m_mouseIcon = s.m_mouseIcon;
    m_mouseIconHotSpot = s.m_mouseIconHotSpot;
    m_mouseTransparent = s.m_mouseTransparent;
    m_container = s.m_container;
    sizeChanged();
    for (auto what : {Aspect::Geometry, Aspect::Enabled, Aspect::Colours, Aspect::Font, Aspect::ToolTip,
                      Aspect::Pointer, Aspect::MouseTransparent, Aspect::Container})
        changed(what);
}

} // namespace ui
