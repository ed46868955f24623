// How a control of the video library sits on a toolkit form. The library knows
// nothing of the toolkit: a HostedControl is a toolkit picture box that holds
// the library object, is that object's Host (clock, timers, message boxes
// through the client's platform services) and paints what the object hands
// over: its background colour, its picture from the top-left corner and the
// caption of its label (or the last failure that remote data caused, until the
// next picture). The caption is drawn when the box's surface is next used, so
// the hidden panes lay out no text at start-up. The box's size and the object's
// extent (twips) are kept in step both ways, and mouse input on the box reaches
// the object's own events, in twips.
//
// The client calls the object's members through `->` (ocumo1->StartCapture()).
// Without the library the object is absent and `->` raises run-time error 91,
// as a call on an object that was never set does. A member that fails throws
// OcumoShow::CallFailed; call() turns that into the runtime's error.
#pragma once

#include "ocumo/capture.h"
#include "ocumo/display.h"
#include "ocumo/p2p_socket.h"
#include "runtime/runtime.h"
#include "ui/controls.h"

#include <memory>
#include <type_traits>

namespace platform {
struct Services;
}

namespace video {

class HostedControlBase : public ui::PictureBox, public OcumoShow::Host {
public:
    HostedControlBase(ui::Form& form, QString name);
    ~HostedControlBase() override;

    // Whether the library object exists.
    bool hasObject() const { return m_object != nullptr; }
    // The failure text last reported for remote data, shown over the picture
    // until the next picture; empty when none.
    const QString& noticeText() const { return m_notice; }

    // Host.
    std::int64_t milliseconds() override;
    std::unique_ptr<OcumoShow::HostTimer> createTimer() override;
    void messageBox(const QString& text, int icon) override;
    void notice(const QString& text) override;
    void viewChanged() override;

protected:
    // Creates the object through the library of `services` (none without one)
    // and gives it this box's size and input.
    void attachObject(const platform::Services& services,
                      const std::function<std::unique_ptr<OcumoShow::Control>(OcumoShow::Host&)>& make);
    OcumoShow::Control* object() const { return m_object.get(); }
    void sizeChanged() override;
    void drawDeferred() override;

private:
    void forwardMouse(OcumoShow::Control::Mouse kind, int button, int shift, double x, double y);
    void pushExtent();
    void drawCaption();
    double twipsPerUnit() const;

    const platform::Services* m_services = nullptr;
    std::unique_ptr<OcumoShow::Control> m_object;
    QString m_notice;
    bool m_captionDrawn = false;
    // The caption drawCaption asked for, not drawn yet.
    QString m_captionDue;
    bool m_captionPending = false;
    bool m_syncing = false;
};

template <typename T> class HostedControl : public HostedControlBase {
    static_assert(std::is_base_of_v<OcumoShow::Control, T>);

public:
    using HostedControlBase::HostedControlBase;

    // Makes the library's control of type T for this box.
    void attach(const platform::Services& services);

    // The library object; error 91 when there is none.
    T* operator->() const {
        if (!object()) rt::raise(91);
        return static_cast<T*>(object());
    }
    // Runs `member` on the object; a member's failure becomes the runtime's error.
    template <typename F> decltype(auto) call(F&& member) const {
        T* target = operator->();
        try {
            return member(*target);
        } catch (const OcumoShow::CallFailed& failed) { rt::raise(failed.number()); }
    }
};

// The main window's kinds: the camera pane, the remote panes and the (hidden)
// transport to the video server and the peers.
using CaptureHost = HostedControl<OcumoShow::ocumo>;
using DisplayHost = HostedControl<OcumoShow::vshow>;
using TransportHost = HostedControl<OcumoShow::P2PSocket>;

} // namespace video
