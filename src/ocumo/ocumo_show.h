// The video control library as a host program sees it. Everything here is
// header-only: a host loads libocumo.so at run time, looks up the one exported
// factory (OcumoShow_CreateControl) and from then on talks to the controls only
// through the members below and in the controls' own headers (capture.h,
// display.h, p2p_socket.h). The library in turn reaches the machine only
// through the Host its container gives it.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace OcumoShow {

// Raised when a host and the library disagree on these headers; the factory
// refuses every other version.
inline constexpr int kInterfaceVersion = 1;
// The name of the one exported factory.
inline constexpr char kFactorySymbol[] = "OcumoShow_CreateControl";

// A frame, a format or any byte buffer crossing the interface: an array whose
// last element is one extra zero byte, so n bytes of data sit in elements
// 0..n-1 and the upper bound is n (size() - 1). An array without elements has
// never been filled.
using ByteArray = QByteArray;
inline int upperBound(const ByteArray& a) { return static_cast<int>(a.size()) - 1; }
// The n bytes `data` as such an array.
inline ByteArray withTrailingZero(const char* data, int n) {
    ByteArray a(n + 1, '\0');
    if (n > 0) std::copy(data, data + n, a.data());
    return a;
}

// A member that meets a run-time error (9 subscript out of range, 6 overflow)
// fails the call with that error's number.
class CallFailed : public std::exception {
public:
    explicit CallFailed(int number) : m_number(number), m_text("run-time error " + std::to_string(number)) {}
    int number() const { return m_number; }
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    int m_number;
    std::string m_text;
};

// A repeating timer of the host's: Timer fires every interval milliseconds
// while the interval is above 0; setInterval restarts the count, 0 stops it.
class HostTimer {
public:
    virtual ~HostTimer() = default;
    virtual void setInterval(int milliseconds) = 0;
    std::function<void()> Timer;
};

// A camera as the capture control drives it. Frames are raw 24-bit DIB bits:
// rows bottom-up, blue-green-red, each row padded to a multiple of 4 bytes.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    // Opens the device; false when there is none or another program holds it.
    virtual bool connect() = 0;
    virtual void disconnect() = 0;
    virtual bool connected() const = 0;
    // Asks for a picture size; a device that cannot give it keeps its own.
    virtual void requestSize(int width, int height) = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Delivers a frame every `milliseconds` (or as close as the device can) to Frame.
    virtual void startPreview(int milliseconds) = 0;
    virtual void stopPreview() = 0;
    std::function<void(const std::uint8_t* bits, int bytesUsed)> Frame;
};

// What a control needs from its container: the clock, timers, message boxes,
// the camera, and a word when its look changed. One Host per control.
class Host {
public:
    enum Icon { NoIcon = 0, Critical = 16, Warning = 48 };
    virtual ~Host() = default;
    // Milliseconds on a monotonic clock.
    virtual std::int64_t milliseconds() = 0;
    virtual std::unique_ptr<HostTimer> createTimer() = 0;
    // A modal message box with an OK button; the call returns when it is closed.
    virtual void messageBox(const QString& text, int icon) = 0;
    // A failure caused by data from another machine: shown without a modal box.
    virtual void notice(const QString& text) = 0;
    // Camera `index`; null lets the library choose its own source.
    virtual std::unique_ptr<FrameSource> openCamera(int index) { return nullptr; }
    // The control's size, colour, picture or label changed.
    virtual void viewChanged() {}
};

// Button, shift and position (twips) of a mouse event; handlers may change them.
using MouseEvent = std::function<void(short& Button, short& Shift, float& x, float& y)>;

// The part every control shares: its name, its look and its extent.
class Control {
public:
    virtual ~Control() = default;
    // "OcumoShow.ocumo", "OcumoShow.vshow", "OcumoShow.P2PSocket".
    virtual const char* progId() const = 0;

    // The look: background colour (0x00BBGGRR), a picture drawn from the top-left
    // corner (null for none) and a caption label while it shows.
    virtual std::uint32_t backColor() const { return 0; }
    virtual QImage picture() const { return QImage(); }
    virtual bool labelVisible() const { return false; }
    virtual QString labelCaption() const { return QString(); }

    // The control's size in twips. The container sets it when it places the
    // control; a control that sizes itself says so through Host::viewChanged.
    virtual double extentWidth() const { return m_extentWidth; }
    virtual double extentHeight() const { return m_extentHeight; }
    virtual void setExtent(double widthTwips, double heightTwips) {
        m_extentWidth = widthTwips;
        m_extentHeight = heightTwips;
    }

    // Mouse input that reached the control in its container (twips).
    enum class Mouse { Down, Move, Up };
    virtual void containerMouse(Mouse kind, short button, short shift, float x, float y) {}

protected:
    double m_extentWidth = 0;
    double m_extentHeight = 0;
};

// A control that shows itself and raises the mouse events it receives. Click
// and DblClick are never raised.
class VisibleControl : public Control {
public:
    void containerMouse(Mouse kind, short button, short shift, float x, float y) override {
        const MouseEvent& handler = kind == Mouse::Down ? MouseDown : kind == Mouse::Move ? MouseMove : MouseUp;
        if (handler) handler(button, shift, x, y);
    }

    std::function<void()> Click;
    std::function<void()> DblClick;
    MouseEvent MouseDown;
    MouseEvent MouseMove;
    MouseEvent MouseUp;
};

// The factory's signature: the control named `progId` on `host`, or null when
// the name is unknown or `interfaceVersion` is not kInterfaceVersion. The host
// outlives the control; deleting the control releases everything it holds.
using CreateControlFunction = Control* (*)(const char* progId, int interfaceVersion, Host* host);

// A typed control from a factory: null when the factory gives none.
template <typename T> std::unique_ptr<T> create(CreateControlFunction factory, Host& host) {
    Control* control = factory ? factory(T::kProgId, kInterfaceVersion, &host) : nullptr;
    return std::unique_ptr<T>(static_cast<T*>(control));
}

} // namespace OcumoShow
