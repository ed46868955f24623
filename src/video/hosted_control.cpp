#include "video/hosted_control.h"

#include "platform/platform.h"
#include "platform/video_library.h"
#include "ui/timer.h"

namespace video {

namespace {

// A host timer on the toolkit's timer host (virtual time in the tests).
class ToolkitTimer final : public OcumoShow::HostTimer {
public:
    explicit ToolkitTimer(ui::TimerHost* host) : m_timer(host) {
        m_timer.Timer_ = [this] {
            if (Timer) Timer();
        };
    }
    void setInterval(int milliseconds) override {
        m_timer.setInterval(std::max(milliseconds, 0));
        m_timer.setEnabled(milliseconds > 0);
    }

private:
    ui::Timer m_timer;
};

} // namespace

HostedControlBase::HostedControlBase(ui::Form& form, QString name) : ui::PictureBox(form, std::move(name)) {}

// The object goes first: it may still talk to its host while it lets go.
HostedControlBase::~HostedControlBase() { m_object.reset(); }

void HostedControlBase::attachObject(const platform::Services& services,
                                     const std::function<std::unique_ptr<OcumoShow::Control>(OcumoShow::Host&)>& make) {
    m_services = &services;
    m_object.reset();
    if (services.videoLibrary) m_object = make(*this);
    if (!m_object) return;
    setForeColor(ui::rgb(192, 192, 192)); // captions over the dark picture
    using Mouse = OcumoShow::Control::Mouse;
    MouseDown = [this](int b, int s, double x, double y) { forwardMouse(Mouse::Down, b, s, x, y); };
    MouseMove = [this](int b, int s, double x, double y) { forwardMouse(Mouse::Move, b, s, x, y); };
    MouseUp = [this](int b, int s, double x, double y) { forwardMouse(Mouse::Up, b, s, x, y); };
    pushExtent();
    viewChanged();
}

template <typename T> void HostedControl<T>::attach(const platform::Services& services) {
    attachObject(services, [&services](OcumoShow::Host& host) -> std::unique_ptr<OcumoShow::Control> {
        return services.videoLibrary->create<T>(host);
    });
}
template class HostedControl<OcumoShow::ocumo>;
template class HostedControl<OcumoShow::vshow>;
template class HostedControl<OcumoShow::P2PSocket>;

std::int64_t HostedControlBase::milliseconds() { return m_services->clock->milliseconds(); }

std::unique_ptr<OcumoShow::HostTimer> HostedControlBase::createTimer() {
    return std::make_unique<ToolkitTimer>(m_services->timers);
}

void HostedControlBase::messageBox(const QString& text, int icon) {
    m_services->dialogs->messageBox(text, platform::Dialogs::Ok, icon);
}

void HostedControlBase::notice(const QString& text) { m_notice = text; }

// Takes over the object's look: colour, picture, caption (or the last notice,
// until a picture replaces it) and its own size when it changed.
void HostedControlBase::viewChanged() {
    if (!m_object || m_syncing) return;
    m_syncing = true;
    const double units = twipsPerUnit();
    if (units > 0) {
        const double width = m_object->extentWidth() / units, height = m_object->extentHeight() / units;
        if (width != Width() || height != Height()) Move(Left(), Top(), width, height);
    }
    setBackColor(static_cast<rt::Long>(m_object->backColor() & 0x00FFFFFF));
    const QImage image = m_object->picture();
    if (!image.isNull()) m_notice.clear();
    setPicture(ui::Picture(image));
    drawCaption();
    m_syncing = false;
}

// The caption of this moment is kept and drawn when the surface is next used
// (painted, drawn on or read): a pane that is never shown never lays out text.
// A later caption replaces one still waiting, as its Cls would have wiped it.
void HostedControlBase::drawCaption() {
    const QString caption = m_object->labelVisible() ? m_object->labelCaption() : m_notice;
    if (caption.isEmpty() && !m_captionDrawn) return;
    m_captionDue = caption;
    m_captionPending = true;
    m_captionDrawn = !caption.isEmpty();
    surfaceChanged();
}

void HostedControlBase::drawDeferred() {
    if (!m_captionPending) return;
    m_captionPending = false;
    Cls();
    CurrentX = 4;
    CurrentY = 4;
    if (!m_captionDue.isEmpty()) Print(m_captionDue);
}

void HostedControlBase::sizeChanged() {
    // A caption still waiting is not drawn at the old size only to be wiped: the
    // caption is drawn again at the new size below (or at the end of viewChanged).
    if (m_captionPending && !m_captionDue.isEmpty()) m_captionPending = false;
    ui::PictureBox::sizeChanged();
    if (m_syncing || !m_object) return;
    pushExtent();
    drawCaption();
}

void HostedControlBase::pushExtent() {
    if (m_object) m_object->setExtent(Width() * twipsPerUnit(), Height() * twipsPerUnit());
}

double HostedControlBase::twipsPerUnit() const { return ui::kTwipsPerPixel / containerUnitsPerPixel(); }

void HostedControlBase::forwardMouse(OcumoShow::Control::Mouse kind, int button, int shift, double x, double y) {
    const double toTwips = ui::kTwipsPerPixel / innerUnitsPerPixel();
    m_object->containerMouse(kind, static_cast<short>(button), static_cast<short>(shift),
                             static_cast<float>(x * toTwips), static_cast<float>(y * toTwips));
}

} // namespace video
