#include "ui/controls.h"

#include "ui/form.h"

namespace ui {

// --- Image ------------------------------------------------------------------------

Image::Image(Form& form, QString name) : Control(form, Kind::Image, std::move(name)) {}

void Image::setPicture(const Picture& picture) {
    // The picture it already shows (a timer that puts a button's normal picture back
    // on every pass) leaves the screen as it is: nothing to repaint.
    const bool same = m_picture.sameAs(picture);
    m_picture = picture;
    if (!m_stretch && !picture.isNull()) {
        const double upp = containerUnitsPerPixel();
        setWidth(picture.width() * upp);
        setHeight(picture.height() * upp);
    }
    if (!same) changed(Aspect::Picture);
}

void Image::setStretch(bool v) {
    if (m_stretch == v) return;
    m_stretch = v;
    changed(Aspect::Style);
    // An image that stops stretching takes its picture's size again.
    if (!v && !m_picture.isNull()) setPicture(m_picture);
}

void Image::copyPropertiesFrom(const Control& source) {
    Control::copyPropertiesFrom(source);
    const auto& s = static_cast<const Image&>(source);
    m_picture = s.m_picture;
    m_stretch = s.m_stretch;
    changed(Aspect::Picture);
    changed(Aspect::Style);
}

// --- Label ------------------------------------------------------------------------

Label::Label(Form& form, QString name) : Control(form, Kind::Label, std::move(name)) {}

void Label::setCaption(const QString& v) {
    if (m_caption == v) return;
    m_caption = v;
    fitToCaption();
    changed(Aspect::Text);
}

void Label::setAutoSize(bool v) {
    if (m_autoSize == v) return;
    m_autoSize = v;
    fitToCaption();
    changed(Aspect::Style);
}

void Label::fitToCaption() {
    if (!m_autoSize) return;
    const QSizeF size = textExtent(font(), m_caption);
    const double upp = containerUnitsPerPixel();
    Move(Left(), Top(), size.width() * upp, size.height() * upp);
}

void Label::setAlignment(int v) {
    if (v < 0 || v > 2) rt::raise(kInvalidPropertyValue);
    if (m_alignment == v) return;
    m_alignment = v;
    changed(Aspect::Style);
}

void Label::copyPropertiesFrom(const Control& source) {
    Control::copyPropertiesFrom(source);
    const auto& s = static_cast<const Label&>(source);
    m_caption = s.m_caption;
    m_alignment = s.m_alignment;
    m_autoSize = s.m_autoSize;
    changed(Aspect::Text);
    changed(Aspect::Style);
}

// --- PictureBox ---------------------------------------------------------------------

PictureBox::PictureBox(Form& form, QString name) : Control(form, Kind::PictureBox, std::move(name)) {}

void PictureBox::setPicture(const Picture& picture) {
    m_picture = picture;
    restartSurface();
    changed(Aspect::Picture);
}

void PictureBox::setScaleMode(ScaleMode mode) {
    if (m_scaleMode == mode) return;
    m_scaleMode = mode;
    changed(Aspect::Style);
}

double PictureBox::ScaleWidth() const { return Width() / containerUnitsPerPixel() * unitsPerPixel(m_scaleMode); }
double PictureBox::ScaleHeight() const { return Height() / containerUnitsPerPixel() * unitsPerPixel(m_scaleMode); }

void PictureBox::copyPropertiesFrom(const Control& source) {
    Control::copyPropertiesFrom(source);
    const auto& s = static_cast<const PictureBox&>(source);
    m_scaleMode = s.m_scaleMode;
    m_picture = s.m_picture;
    restartSurface();
    changed(Aspect::Picture);
}

// --- ListBox ------------------------------------------------------------------------

ListBox::ListBox(Form& form, QString name) : Control(form, Kind::ListBox, std::move(name)) {
    setBackColor(kWindowBackground);
    setForeColor(kWindowText);
}

void ListBox::AddItem(const QString& item, int index) {
    if (index == -1) index = ListCount();
    if (index < 0 || index > ListCount()) rt::raise(rt::kInvalidCall);
    m_items.insert(index, item);
    m_newIndex = index;
    // The selected line stays selected when a line is inserted before it.
    if (m_listIndex >= index) ++m_listIndex;
    changed(Aspect::Items);
}

void ListBox::RemoveItem(int index) {
    if (index < 0 || index >= ListCount()) rt::raise(rt::kInvalidCall);
    m_items.removeAt(index);
    if (m_listIndex == index)
        m_listIndex = -1;
    else if (m_listIndex > index)
        --m_listIndex;
    if (m_newIndex >= ListCount()) m_newIndex = -1;
    if (m_topIndex >= ListCount()) m_topIndex = std::max(0, ListCount() - 1);
    changed(Aspect::Items);
}

void ListBox::Clear() {
    m_items.clear();
    m_listIndex = -1;
    m_newIndex = -1;
    m_topIndex = 0;
    changed(Aspect::Items);
}

QString ListBox::List(int index) const {
    if (index < -1) rt::raise(kInvalidPropertyArrayIndex);
    return index >= 0 && index < ListCount() ? m_items[index] : QString();
}

void ListBox::setList(int index, const QString& text) {
    if (index < 0 || index >= ListCount()) rt::raise(kInvalidPropertyArrayIndex);
    m_items[index] = text;
    changed(Aspect::Items);
}

void ListBox::setListIndex(int index) {
    if (index < -1 || index >= ListCount()) rt::raise(kInvalidPropertyValue);
    if (m_listIndex == index) return;
    m_listIndex = index;
    changed(Aspect::Selection);
    fireClick();
}

void ListBox::setTopIndex(int index) {
    if (index != 0 && (index < 0 || index >= ListCount())) rt::raise(kInvalidPropertyValue);
    if (m_topIndex == index) return;
    m_topIndex = index;
    changed(Aspect::Selection);
}

void ListBox::copyPropertiesFrom(const Control& source) { Control::copyPropertiesFrom(source); }

// --- TextBox ------------------------------------------------------------------------

TextBox::TextBox(Form& form, QString name) : Control(form, Kind::TextBox, std::move(name)) {
    setBackColor(kWindowBackground);
    setForeColor(kWindowText);
}

void TextBox::setText(const QString& text) {
    const bool differs = m_text != text;
    m_text = text;
    m_selStart = 0;
    m_selLength = 0;
    if (!differs) return;
    changed(Aspect::Text);
    fireChange();
}

void TextBox::setSelStart(int v) {
    if (v < 0) rt::raise(kInvalidPropertyValue);
    m_selStart = std::min(v, static_cast<int>(m_text.size()));
    m_selLength = 0;
    changed(Aspect::Selection);
}

void TextBox::setSelLength(int v) {
    if (v < 0) rt::raise(kInvalidPropertyValue);
    m_selLength = std::min(v, static_cast<int>(m_text.size()) - m_selStart);
    changed(Aspect::Selection);
}

void TextBox::setMaxLength(int v) {
    if (v < 0) rt::raise(kInvalidPropertyValue);
    m_maxLength = v;
    changed(Aspect::Style);
}

void TextBox::setLocked(bool v) {
    m_locked = v;
    changed(Aspect::Style);
}

void TextBox::setMultiLine(bool v) {
    m_multiLine = v;
    changed(Aspect::Style);
}

void TextBox::setAlignment(int v) {
    if (v < 0 || v > 2) rt::raise(kInvalidPropertyValue);
    m_alignment = v;
    changed(Aspect::Style);
}

bool TextBox::userType(const QString& typed) {
    if (m_locked || typed.isEmpty()) return false;
    QString piece = typed;
    if (m_maxLength > 0) {
        const auto room = m_maxLength - (m_text.size() - m_selLength);
        if (room <= 0) return false;
        piece.truncate(room);
    }
    m_text.replace(m_selStart, m_selLength, piece);
    m_selStart += static_cast<int>(piece.size());
    m_selLength = 0;
    changed(Aspect::Text);
    fireChange();
    return true;
}

void TextBox::userEdited(const QString& text, int caret) {
    const bool differs = m_text != text;
    m_text = text;
    m_selStart = std::clamp(caret, 0, static_cast<int>(text.size()));
    m_selLength = 0;
    if (differs) fireChange();
}

void TextBox::userSelected(int start, int length) {
    m_selStart = std::clamp(start, 0, static_cast<int>(m_text.size()));
    m_selLength = std::clamp(length, 0, static_cast<int>(m_text.size()) - m_selStart);
}

void TextBox::copyPropertiesFrom(const Control& source) {
    Control::copyPropertiesFrom(source);
    const auto& s = static_cast<const TextBox&>(source);
    m_text = s.m_text;
    m_maxLength = s.m_maxLength;
    m_locked = s.m_locked;
    m_multiLine = s.m_multiLine;
    m_alignment = s.m_alignment;
    changed(Aspect::Text);
    changed(Aspect::Style);
}

// --- Buttons and frames ----------------------------------------------------------------

CommandButton::CommandButton(Form& form, QString name) : Control(form, Kind::CommandButton, std::move(name)) {}

void CommandButton::setCaption(const QString& v) {
    if (m_caption == v) return;
    m_caption = v;
    changed(Aspect::Text);
}

void CommandButton::copyPropertiesFrom(const Control& source) {
    Control::copyPropertiesFrom(source);
    m_caption = static_cast<const CommandButton&>(source).m_caption;
    changed(Aspect::Text);
}

CheckBox::CheckBox(Form& form, QString name) : Control(form, Kind::CheckBox, std::move(name)) {}

void CheckBox::setCaption(const QString& v) {
    if (m_caption == v) return;
    m_caption = v;
    changed(Aspect::Text);
}

void CheckBox::setValue(int v) {
    if (v < 0 || v > 2) rt::raise(kInvalidPropertyValue);
    if (m_value == v) return;
    m_value = v;
    changed(Aspect::Selection);
    fireClick();
}

void CheckBox::copyPropertiesFrom(const Control& source) {
    Control::copyPropertiesFrom(source);
    const auto& s = static_cast<const CheckBox&>(source);
    m_caption = s.m_caption;
    m_value = s.m_value;
    changed(Aspect::Text);
    changed(Aspect::Selection);
}

OptionButton::OptionButton(Form& form, QString name) : Control(form, Kind::OptionButton, std::move(name)) {}

void OptionButton::setCaption(const QString& v) {
    if (m_caption == v) return;
    m_caption = v;
    changed(Aspect::Text);
}

void OptionButton::setValue(bool v) {
    if (m_value == v) return;
    m_value = v;
    changed(Aspect::Selection);
    if (!v) return;
    // One selected option per container.
    for (Control* c : form().controls()) {
        if (c == this || c->kind() != Kind::OptionButton || c->Container() != Container()) continue;
        auto* other = static_cast<OptionButton*>(c);
        if (other->m_value) {
            other->m_value = false;
            other->changed(Aspect::Selection);
        }
    }
    fireClick();
}

void OptionButton::copyPropertiesFrom(const Control& source) {
    Control::copyPropertiesFrom(source);
    m_caption = static_cast<const OptionButton&>(source).m_caption;
    changed(Aspect::Text);
}

Frame::Frame(Form& form, QString name) : Control(form, Kind::Frame, std::move(name)) {}

void Frame::setCaption(const QString& v) {
    if (m_caption == v) return;
    m_caption = v;
    changed(Aspect::Text);
}

void Frame::setBorderStyle(int v) {
    if (m_borderStyle == v) return;
    m_borderStyle = v;
    changed(Aspect::Text);
}

void Frame::copyPropertiesFrom(const Control& source) {
    Control::copyPropertiesFrom(source);
    m_caption = static_cast<const Frame&>(source).m_caption;
    m_borderStyle = static_cast<const Frame&>(source).m_borderStyle;
    changed(Aspect::Text);
}

// --- WebBrowser ---------------------------------------------------------------------

WebBrowser::WebBrowser(Form& form, QString name) : Control(form, Kind::WebBrowser, std::move(name)) {}

void WebBrowser::Navigate(const QString& url) {
    m_url = url;
    if (navigator) navigator(url);
}

} // namespace ui
