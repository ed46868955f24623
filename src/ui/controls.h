// The control kinds the client's windows use.
#pragma once

#include "ui/control.h"
#include "ui/drawing_surface.h"

#include <QStringList>

namespace ui {

// A picture. Without Stretch the control takes its picture's size whenever a
// picture is set; with Stretch the picture is scaled to the control.
class Image : public Control {
public:
    Image(Form& form, QString name);
    const Picture& picture() const { return m_picture; }
    void setPicture(const Picture& picture);
    bool Stretch() const { return m_stretch; }
    void setStretch(bool v);
    void copyPropertiesFrom(const Control& source) override;

private:
    Picture m_picture;
    bool m_stretch = false;
};

// A text caption. Alignment 0 left, 1 right, 2 centre. Transparent with BackStyle 0.
// With AutoSize the label takes the size of its caption in its font (measured as a
// drawing surface's TextWidth and TextHeight measure it) whenever either changes,
// keeping its Left and Top, and its text is drawn on one line per line of the caption.
class Label : public Control {
public:
    Label(Form& form, QString name);
    const QString& Caption() const { return m_caption; }
    void setCaption(const QString& v);
    int Alignment() const { return m_alignment; }
    void setAlignment(int v);
    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool v);
    void copyPropertiesFrom(const Control& source) override;

protected:
    void fontChanged() override { fitToCaption(); }

private:
    void fitToCaption();

    QString m_caption;
    int m_alignment = 0;
    bool m_autoSize = false;
};

// A picture box: a background picture, a drawing surface and a container with
// its own scale (pixels unless set otherwise).
class PictureBox : public Control, public DrawingSurface {
public:
    PictureBox(Form& form, QString name);
    const Picture& picture() const { return m_picture; }
    void setPicture(const Picture& picture);
    ScaleMode scaleMode() const { return m_scaleMode; }
    void setScaleMode(ScaleMode mode);
    // Inside size in the box's own unit.
    double ScaleWidth() const;
    double ScaleHeight() const;
    double innerUnitsPerPixel() const override { return unitsPerPixel(m_scaleMode); }
    void copyPropertiesFrom(const Control& source) override;

protected:
    void sizeChanged() override { resizeSurface(); }
    double surfaceUnitsPerPixel() const override { return unitsPerPixel(m_scaleMode); }
    QSize surfacePixelSize() const override { return pixelRect().size(); }
    rt::Long surfaceBackColor() const override { return BackColor(); }
    rt::Long surfaceForeColor() const override { return ForeColor(); }
    const Font& surfaceFont() const override { return font(); }
    const Picture& surfacePicture() const override { return m_picture; }
    void surfaceChanged() override { changed(Aspect::Surface); }

private:
    Picture m_picture;
    ScaleMode m_scaleMode = ScaleMode::Pixels;
};

// A list of text lines. Indices run from 0; ListIndex -1 means no line selected.
class ListBox : public Control {
public:
    ListBox(Form& form, QString name);
    // Adds a line at the end, or before line `index` (0..ListCount); error 5 otherwise.
    void AddItem(const QString& item, int index = -1);
    // Removes line `index`; error 5 when there is no such line.
    void RemoveItem(int index);
    void Clear();
    int ListCount() const { return static_cast<int>(m_items.size()); }
    // Line i; an empty text past the end; error 381 below -1.
    QString List(int index) const;
    // Replaces line i; error 381 outside 0..ListCount-1.
    void setList(int index, const QString& text);
    const QStringList& items() const { return m_items; }
    int ListIndex() const { return m_listIndex; }
    // Selects a line (-1 none) and raises Click, as the user's selection does; error 380 outside -1..ListCount-1.
    void setListIndex(int index);
    // The index of the line last added; -1 when none.
    int NewIndex() const { return m_newIndex; }
    // The first line shown; error 380 outside 0..ListCount-1 (0 always allowed).
    int TopIndex() const { return m_topIndex; }
    void setTopIndex(int index);
    // The selected line's text; empty when none.
    QString Text() const { return m_listIndex >= 0 ? m_items.value(m_listIndex) : QString(); }
    void copyPropertiesFrom(const Control& source) override;

private:
    QStringList m_items;
    int m_listIndex = -1;
    int m_newIndex = -1;
    int m_topIndex = 0;
};

// A text input box. MaxLength 0 means no limit; it limits what the user types,
// not what the code writes. Locked boxes refuse typing.
class TextBox : public Control {
public:
    TextBox(Form& form, QString name);
    const QString& Text() const { return m_text; }
    // Sets the text, puts the caret at 0 with no selection, and raises Change when the text differs.
    void setText(const QString& text);
    int SelStart() const { return m_selStart; }
    void setSelStart(int v);
    int SelLength() const { return m_selLength; }
    void setSelLength(int v);
    QString SelText() const { return m_text.mid(m_selStart, m_selLength); }
    int MaxLength() const { return m_maxLength; }
    void setMaxLength(int v);
    bool Locked() const { return m_locked; }
    void setLocked(bool v);
    bool MultiLine() const { return m_multiLine; }
    void setMultiLine(bool v);
    int Alignment() const { return m_alignment; }
    void setAlignment(int v);
    // What the user typed: replaces the selection with `typed`, cut to MaxLength, unless
    // Locked; raises Change. Returns whether the text changed.
    bool userType(const QString& typed);
    // The view reports the user's edit: the whole new text and caret.
    void userEdited(const QString& text, int caret);
    // The view reports the user's selection.
    void userSelected(int start, int length);
    void copyPropertiesFrom(const Control& source) override;

private:
    QString m_text;
    int m_selStart = 0;
    int m_selLength = 0;
    int m_maxLength = 0;
    bool m_locked = false;
    bool m_multiLine = false;
    int m_alignment = 0;
};

// A push button.
class CommandButton : public Control {
public:
    CommandButton(Form& form, QString name);
    const QString& Caption() const { return m_caption; }
    void setCaption(const QString& v);
    void copyPropertiesFrom(const Control& source) override;

private:
    QString m_caption;
};

// A check box: Value 0 unchecked, 1 checked, 2 grayed. Changing Value raises Click.
class CheckBox : public Control {
public:
    CheckBox(Form& form, QString name);
    const QString& Caption() const { return m_caption; }
    void setCaption(const QString& v);
    int Value() const { return m_value; }
    void setValue(int v);
    void copyPropertiesFrom(const Control& source) override;

private:
    QString m_caption;
    int m_value = 0;
};

// An option button: selecting one clears the other option buttons of the same
// container; becoming selected raises Click.
class OptionButton : public Control {
public:
    OptionButton(Form& form, QString name);
    const QString& Caption() const { return m_caption; }
    void setCaption(const QString& v);
    bool Value() const { return m_value; }
    void setValue(bool v);
    void copyPropertiesFrom(const Control& source) override;

private:
    QString m_caption;
    bool m_value = false;
};

// A captioned frame that holds other controls in the form's unit.
class Frame : public Control {
public:
    Frame(Form& form, QString name);
    const QString& Caption() const { return m_caption; }
    void setCaption(const QString& v);
    // 1 a single line around the frame (the default), 0 none.
    int BorderStyle() const { return m_borderStyle; }
    void setBorderStyle(int v);
    void copyPropertiesFrom(const Control& source) override;

private:
    QString m_caption;
    int m_borderStyle = 1;
};

// A web page area. The toolkit keeps the address asked for and raises the page's
// events; loading pages is the job of whatever `navigator` is connected.
class WebBrowser : public Control {
public:
    WebBrowser(Form& form, QString name);
    void Navigate(const QString& url);
    const QString& LocationURL() const { return m_url; }
    // Set by the page loader; called with every address asked for.
    std::function<void(const QString& url)> navigator;
    // Page events, raised by the page loader.
    std::function<void(const QString& url)> DocumentComplete;
    std::function<void()> DownloadComplete;
    std::function<void(const QString& url, int statusCode)> NavigateError;

private:
    QString m_url;
};

} // namespace ui
