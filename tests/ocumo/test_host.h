// A host for the library's controls in tests: virtual time (timers and the
// clock move together), recorded message boxes and notices, an optional camera
// of the test's choosing, and a scoped per-user settings file.
#pragma once

#include "ocumo/ocumo_show.h"
#include "ui/timer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace ocumo_test {

class TestHost : public OcumoShow::Host {
public:
    std::int64_t milliseconds() override { return now; }
    std::unique_ptr<OcumoShow::HostTimer> createTimer() override { return std::make_unique<VirtualTimer>(timers); }
    void messageBox(const QString& text, int icon) override { boxes.push_back(text); }
    void notice(const QString& text) override { notices.push_back(text); }
    std::unique_ptr<OcumoShow::FrameSource> openCamera(int index) override { return camera ? camera() : nullptr; }
    void viewChanged() override { ++viewChanges; }

    // Moves virtual time on, firing the timers that fall due.
    void advance(std::int64_t ms) { timers.advance(ms); }

    std::int64_t now = 5'000'000;
    ui::VirtualTimerHost timers{[this](std::int64_t ms) { now += ms; }};
    std::vector<QString> boxes;
    std::vector<QString> notices;
    std::function<std::unique_ptr<OcumoShow::FrameSource>()> camera;
    int viewChanges = 0;

private:
    class VirtualTimer final : public OcumoShow::HostTimer {
    public:
        explicit VirtualTimer(ui::VirtualTimerHost& host) : m_timer(&host) {
            m_timer.Timer_ = [this] {
                if (Timer) Timer();
            };
        }
        void setInterval(int milliseconds) override {
            m_timer.setInterval(milliseconds);
            m_timer.setEnabled(milliseconds > 0);
        }

    private:
        ui::Timer m_timer;
    };
};

// Points $XDG_CONFIG_HOME at a fresh folder for the test's life, optionally with
// a settings file holding `contents`.
class ScopedSettings {
public:
    explicit ScopedSettings(const QByteArray& contents = QByteArray()) : m_old(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
        if (contents.isNull()) return;
        QDir(m_dir.path()).mkpath(QStringLiteral("OcumoShow"));
        QFile file(m_dir.path() + QStringLiteral("/OcumoShow/OcumoShow.ini"));
        if (file.open(QIODevice::WriteOnly)) file.write(contents);
    }
    ~ScopedSettings() {
        if (m_old.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_old);
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

} // namespace ocumo_test
