// The base of every control: the properties all kinds share, held headlessly.
// A value read back is exactly the value written; rounding to pixels happens
// only when the view paints.
#pragma once

#include "ui/geometry.h"
#include "ui/picture.h"
#include "ui/toolkit.h"

#include <QPoint>
#include <QRectF>
#include <QString>

#include <cstddef>
#include <functional>

namespace ui {

class Form;

struct Font {
    QString name = QStringLiteral("宋体");
    double size = 9.0; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const Font&) const = default;
};

// Event handlers of a single control, named after the system's handlers.
// KeyDown/KeyUp may change keyCode and KeyPress may change keyAscii (0 swallows the key).
struct ControlEvents {
    std::function<void()> Click;
    std::function<void()> DblClick;
    std::function<void(int button, int shift, double x, double y)> MouseDown;
    std::function<void(int button, int shift, double x, double y)> MouseMove;
    std::function<void(int button, int shift, double x, double y)> MouseUp;
    std::function<void(int& keyCode, int shift)> KeyDown;
    std::function<void(int& keyAscii)> KeyPress;
    std::function<void(int& keyCode, int shift)> KeyUp;
    std::function<void()> Change;
    std::function<void()> GotFocus;
    std::function<void()> LostFocus;
};

// Event handlers of a control array: the element's index comes first.
struct ArrayEvents {
    std::function<void(int index)> Click;
    std::function<void(int index)> DblClick;
    std::function<void(int index, int button, int shift, double x, double y)> MouseDown;
    std::function<void(int index, int button, int shift, double x, double y)> MouseMove;
    std::function<void(int index, int button, int shift, double x, double y)> MouseUp;
    std::function<void(int index, int& keyCode, int shift)> KeyDown;
    std::function<void(int index, int& keyAscii)> KeyPress;
    std::function<void(int index, int& keyCode, int shift)> KeyUp;
    std::function<void(int index)> Change;
    std::function<void(int index)> GotFocus;
    std::function<void(int index)> LostFocus;
};

class Control : public ControlEvents, public Geometry {
public:
    enum class Kind {
        Image,
        Label,
        PictureBox,
        ListBox,
        TextBox,
        CommandButton,
        CheckBox,
        OptionButton,
        Frame,
        WebBrowser
    };

    Control(Form& form, Kind kind, QString name);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    Kind kind() const { return m_kind; }
    const QString& Name() const { return m_name; }
    Form& form() const { return m_form; }
    // The element's index in its control array; -1 when the control is not in one.
    int Index() const { return m_index; }

    // Windowed controls (picture box, list box, text box, buttons, frame, browser) always
    // stack above the graphical ones (image, label) of the same container.
    bool isWindowed() const { return m_kind != Kind::Image && m_kind != Kind::Label; }
    // Picture boxes and frames hold other controls.
    bool isContainer() const { return m_kind == Kind::PictureBox || m_kind == Kind::Frame; }

    // Geometry in the container's unit.
    void setLeft(double v);
    void setTop(double v);
    void setWidth(double v);
    void setHeight(double v);
    // Sets several of them at once.
    void Move(double left, double top);
    void Move(double left, double top, double width, double height);

    bool Visible() const { return m_visible; }
    void setVisible(bool v);
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool v);

    rt::Long ForeColor() const { return m_foreColor; }
    void setForeColor(rt::Long c);
    rt::Long BackColor() const { return m_backColor; }
    void setBackColor(rt::Long c);
    // 0 transparent, 1 opaque.
    int BackStyle() const { return m_backStyle; }
    void setBackStyle(int s);

    const Font& font() const { return m_font; }
    void setFont(const Font& f);
    QString FontName() const { return m_font.name; }
    double FontSize() const { return m_font.size; }
    bool FontBold() const { return m_font.bold; }
    void setFontName(const QString& v);
    void setFontSize(double v);
    void setFontBold(bool v);

    const QString& ToolTipText() const { return m_toolTip; }
    void setToolTipText(const QString& v);
    const QString& Tag() const { return m_tag; }
    void setTag(const QString& v) { m_tag = v; }

    int MousePointer() const { return m_mousePointer; }
    void setMousePointer(int v);
    const Picture& MouseIcon() const { return m_mouseIcon; }
    QPoint mouseIconHotSpot() const { return m_mouseIconHotSpot; }
    void setMouseIcon(const Picture& icon, QPoint hotSpot = {});
    // A hint that the mouse passes through: the pointer, presses and clicks go to
    // whatever lies beneath it, as if it were not there.
    bool MouseTransparent() const { return m_mouseTransparent; }
    void setMouseTransparent(bool v);

    // --- Keyboard focus -----------------------------------------------------------
    // Gives this control the keyboard focus: it becomes its form's ActiveControl, the
    // control that had the focus gets LostFocus, then this one GotFocus (nothing when it
    // has the focus already). Error 5 when it cannot take the focus: an image, label or
    // frame, a control hidden or disabled (itself or a container), or a form not shown.
    void SetFocus();
    // Whether the control could take the focus now (SetFocus would not raise).
    bool canTakeFocus() const;
    // Whether this control is its form's ActiveControl.
    bool hasFocus() const;
    // Asked by the view at a press on the bare surface of this picture box, which takes
    // the keyboard there otherwise: true when the press of `button` is an action of the
    // surface that leaves the keyboard where the player types, as a click on a picture
    // drawn on it does. Unset: every such press takes the keyboard.
    std::function<bool(int button)> PressLeavesKeyboard;

    // The picture box or frame holding this control; nullptr when it lies on the form itself.
    Control* Container() const { return m_container; }
    void setContainer(Control* container);

    // 0 brings the control to the front of its container, 1 sends it to the back.
    void ZOrder(int position = 0);

    // The unit of this control's own coordinates (Left/Top/Width/Height), per pixel.
    double containerUnitsPerPixel() const;
    // The unit of the coordinates that mouse events of this control carry, per pixel:
    // a picture box's own scale, for every other control its container's.
    virtual double innerUnitsPerPixel() const { return containerUnitsPerPixel(); }
    // Rectangle in pixels relative to the container, rounded as painting rounds.
    QRect pixelRect() const;

    // Firing events: the element's handler, or the array's with the index.
    // Tests call these directly; the Qt view calls them from real input.
    void fireClick();
    void fireDblClick();
    void fireMouseDown(int button, int shift, double x, double y);
    void fireMouseMove(int button, int shift, double x, double y);
    void fireMouseUp(int button, int shift, double x, double y);
    int fireKeyDown(int keyCode, int shift);
    int fireKeyPress(int keyAscii);
    int fireKeyUp(int keyCode, int shift);
    void fireChange();
    void fireGotFocus();
    void fireLostFocus();

    // Copies every property of `source` (same kind) except Index and Visible: how a
    // control array loads a new element as a copy of its first one.
    virtual void copyPropertiesFrom(const Control& source);

protected:
    void changed(Aspect what);
    // Called after Width or Height changed.
    virtual void sizeChanged() {}
    // Called after the font changed.
    virtual void fontChanged() {}

private:
    template <typename T> void setAndNotify(T& field, const T& value, Aspect what) {
        if (field == value) return;
        field = value;
        changed(what);
    }
    template <typename> friend class ControlArray;
    friend class Form;

    Form& m_form;
    Kind m_kind;
    QString m_name;
    int m_index = -1;
    ArrayEvents* m_arrayEvents = nullptr;

    bool m_visible = true;
    bool m_enabled = true;
    rt::Long m_foreColor = kButtonText;
    rt::Long m_backColor = kButtonFace;
    int m_backStyle = 1;
    Font m_font;
    QString m_toolTip;
    QString m_tag;
    int m_mousePointer = kPointerDefault;
    Picture m_mouseIcon;
    QPoint m_mouseIconHotSpot;
    bool m_mouseTransparent = false;
    Control* m_container = nullptr;
    // The place in the form's z-order: higher is nearer the front (kept by Form).
    long long m_zKey = 0;
    // Where the form's list holds this control (kept by Form).
    std::size_t m_slot = 0;
};

} // namespace ui
