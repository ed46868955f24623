#include "ui/form.h"

#include "ui/timer.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
int toPixel(double twips) { return static_cast<int>(std::lround(std::clamp(twips / kTwipsPerPixel, -1.0e7, 1.0e7))); }
} // namespace

Form::Form(const Toolkit& toolkit, QString name) : Geometry(4800, 3600), m_toolkit(toolkit), m_name(std::move(name)) {}

Form::~Form() {
    // The controls (members of the derived window) are gone by now; drop the view last.
    m_view.reset();
}

// --- Life cycle ---------------------------------------------------------------------

void Form::Load() {
    if (m_loaded) return;
    m_loaded = true;
    m_unloaded = false;
    if (m_toolkit.views) m_view = m_toolkit.views->realise(*this);
    Form_Load();
}

void Form::Show(int modal) {
    if (modal != 0 && modal != 1) rt::raise(rt::kInvalidCall);
    Load();
    setVisible(true);
    formChanged(PlayerInput::handling() ? Aspect::Front : Aspect::Raise);
    if (modal == 1 && m_toolkit.modal && !m_modal) {
        m_modal = true;
        try {
            m_toolkit.modal->runModal(*this);
        } catch (...) {
            m_modal = false;
            throw;
        }
        m_modal = false;
    }
}

void Form::Hide() { setVisible(false); }

void Form::Unload() {
    if (!m_loaded) return;
    int cancel = 0;
    Form_Unload(cancel);
    if (cancel != 0) return;
    if (m_visible) {
        m_visible = false;
        formChanged(Aspect::Visible);
    }
    for (Timer* t : m_timers) {
        t->m_enabled = false;
        t->stop();
    }
    endModal();
    m_view.reset();
    m_loaded = false;
    m_unloaded = true;
}

void Form::endModal() {
    if (m_modal && m_toolkit.modal) m_toolkit.modal->endModal(*this);
}

// --- Properties --------------------------------------------------------------------

void Form::setLeft(double v) { Move(v, m_top); }
void Form::setTop(double v) { Move(m_left, v); }
void Form::setWidth(double v) { Move(m_left, m_top, v, m_height); }
void Form::setHeight(double v) { Move(m_left, m_top, m_width, v); }

void Form::Move(double left, double top) {
    if (moveTo(left, top)) formChanged(Aspect::Geometry);
}

void Form::Move(double left, double top, double width, double height) {
    const bool resized = placeAt(left, top, width, height);
    formChanged(Aspect::Geometry);
    if (resized) sizeChanged();
}

void Form::sizeChanged() {
    resizeSurface();
    if (m_loaded) Form_Resize();
}

void Form::setScaleMode(ScaleMode mode) {
    if (mode == m_scaleMode) return;
    m_scaleMode = mode;
    formChanged(Aspect::Style);
}

QRect Form::pixelGeometry() const {
    return QRect(toPixel(m_left), toPixel(m_top), std::max(0, toPixel(m_width)), std::max(0, toPixel(m_height)));
}

void Form::setVisible(bool v) {
    Load();
    if (m_visible == v) return;
    m_visible = v;
    formChanged(Aspect::Visible);
    if (!v) endModal();
}

void Form::setEnabled(bool v) {
    if (m_enabled == v) return;
    m_enabled = v;
    formChanged(Aspect::Enabled);
}

void Form::setCaption(const QString& v) {
    if (m_caption == v) return;
    m_caption = v;
    formChanged(Aspect::Text);
}

void Form::setWindowState(int v) {
    if (v < 0 || v > 2) rt::raise(kInvalidPropertyValue);
    if (m_windowState == v) return;
    m_windowState = v;
    formChanged(Aspect::WindowState);
    if (m_loaded) Form_Resize();
}

void Form::userChangedWindowState(int state) { setWindowState(state); }

void Form::minimiseRefused() {
    if (m_loaded && m_windowState == 1) Form_MinimiseRefused();
}

void Form::userMoved(double left, double top) {
    m_left = left;
    m_top = top;
}

void Form::setRefusesKeyboard(bool refuses) {
    if (m_refusesKeyboard == refuses) return;
    m_refusesKeyboard = refuses;
    formChanged(Aspect::Style);
}

void Form::setBorderStyle(int v) {
    m_borderStyle = v;
    formChanged(Aspect::Style);
}

void Form::setPicture(const Picture& picture) {
    m_picture = picture;
    restartSurface();
    formChanged(Aspect::Picture);
}

void Form::setIcon(const Picture& icon) {
    m_icon = icon;
    formChanged(Aspect::Picture);
}

void Form::setForeColor(rt::Long c) {
    m_foreColor = c;
    formChanged(Aspect::Colours);
}

void Form::setBackColor(rt::Long c) {
    m_backColor = c;
    formChanged(Aspect::Colours);
}

void Form::setFont(const Font& f) {
    m_font = f;
    formChanged(Aspect::Font);
}

void Form::setFontSize(double v) {
    if (!(v > 0)) rt::raise(kInvalidPropertyValue);
    Font f = m_font;
    f.size = v;
    setFont(f);
}

void Form::setMousePointer(int v) {
    m_mousePointer = v;
    formChanged(Aspect::Pointer);
}

// --- Window effects --------------------------------------------------------------------

void Form::setAlpha(int alpha) {
    if (alpha < 0 || alpha > 255) return;
    m_alpha = alpha;
    formChanged(Aspect::Alpha);
}

void Form::setTopMost(bool onTop) {
    m_topMost = onTop;
    formChanged(Aspect::TopMost);
}

void Form::setRegion(const QRegion& region) {
    m_region = region;
    formChanged(Aspect::Region);
}

void Form::startSystemMove() {
    ++m_systemMoves;
    if (m_view) m_view->startSystemMove();
}

void Form::ZOrder(int position) {
    if (position != 0 && position != 1) rt::raise(rt::kInvalidCall);
    m_zOrderRequest = position;
    formChanged(Aspect::ZOrder);
}

int Form::fireKeyDown(int keyCode, int shift) {
    const PlayerInput input;
    if (KeyDown) KeyDown(keyCode, shift);
    return keyCode;
}

int Form::fireKeyPress(int keyAscii) {
    const PlayerInput input;
    if (KeyPress) KeyPress(keyAscii);
    return keyAscii;
}

int Form::fireKeyUp(int keyCode, int shift) {
    const PlayerInput input;
    if (KeyUp) KeyUp(keyCode, shift);
    return keyCode;
}

// --- Controls --------------------------------------------------------------------------

void Form::registerControl(Control* c) {
    c->m_zKey = ++m_frontKey;
    c->m_slot = m_controls.size();
    m_controls.push_back(c);
}

void Form::unregisterControl(Control* c) {
    if (m_view) m_view->controlRemoved(*c);
    if (m_activeControl == c) m_activeControl = nullptr;
    if (m_keyboardHome == c) m_keyboardHome = nullptr;
    if (m_focusArriving == c) m_focusArriving = nullptr;
    Control* last = m_controls.back();
    m_controls[c->m_slot] = last;
    last->m_slot = c->m_slot;
    m_controls.pop_back();
    if (last != c) m_zSorted = false;
    // Only a container holds others (setContainer sees to it).
    if (!c->isContainer()) return;
    for (Control* other : m_controls)
        if (other->m_container == c) other->m_container = nullptr;
}

void Form::SetFocus() {
    if (!m_visible || !m_enabled) rt::raise(rt::kInvalidCall);
    ++m_focusRequests;
    formChanged(Aspect::Focus);
}

void Form::moveFocusTo(Control* c) {
    if (m_activeControl == c) return;
    Control* previous = m_activeControl;
    // A control whose GotFocus has not come yet (a LostFocus handler moved the
    // focus on before it) gets no LostFocus either.
    const bool previousGotIt = previous != m_focusArriving;
    m_activeControl = c;
    m_focusArriving = c;
    notifyControl(*c, Aspect::Focus);
    if (previous && previousGotIt) previous->fireLostFocus();
    // A LostFocus handler that moved the focus elsewhere has had its way.
    if (m_activeControl != c) return;
    m_focusArriving = nullptr;
    c->fireGotFocus();
}

void Form::announceControl(Control& c) {
    if (m_view) m_view->controlAdded(c);
}

void Form::moveInZOrder(Control* c, bool front) {
    c->m_zKey = front ? ++m_frontKey : --m_backKey;
    m_zSorted = false;
    notifyControl(*c, Aspect::ZOrder);
}

void Form::sortByZOrder() const {
    if (m_zSorted) return;
    std::sort(m_controls.begin(), m_controls.end(),
              [](const Control* a, const Control* b) { return a->m_zKey < b->m_zKey; });
    for (std::size_t i = 0; i < m_controls.size(); ++i) m_controls[i]->m_slot = i;
    m_zSorted = true;
}

const std::vector<Control*>& Form::controls() const {
    sortByZOrder();
    return m_controls;
}

std::vector<Control*> Form::children(const Control* container) const {
    sortByZOrder();
    std::vector<Control*> out;
    for (Control* c : m_controls)
        if (c->Container() == container) out.push_back(c);
    std::stable_partition(out.begin(), out.end(), [](const Control* c) { return !c->isWindowed(); });
    return out;
}

void Form::notifyControl(Control& c, Aspect what) {
    if (m_view) m_view->controlChanged(c, what);
}

void Form::formChanged(Aspect what) {
    if (m_view) m_view->formChanged(what);
}

QRegion colourKeyRegion(const QImage& image, rt::Long key) {
    QRegion region;
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        int runStart = -1;
        for (int x = 0; x <= img.width(); ++x) {
            const bool keep = x < img.width() && fromQColor(img.pixelColor(x, y)) != key;
            if (keep && runStart < 0) runStart = x;
            if (!keep && runStart >= 0) {
                region += QRect(runStart, y, x - runStart, 1);
                runStart = -1;
            }
        }
    }
    return region;
}

} // namespace ui
