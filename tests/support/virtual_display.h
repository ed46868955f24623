// A virtual X display of the test's own (Xvfb) for a second real client program
// whose windows a test must look at: the X server picks a free display number,
// listens on no network port, and keeps its screen in a file that grab() reads
// as a picture.
#pragma once

#include <QImage>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace support {

class VirtualDisplay {
public:
    // Starts the X server with one screen of width x height pixels (24-bit);
    // name() stays empty when it could not start within the wait.
    VirtualDisplay(int width, int height, int waitMs = 20000);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // True when the X server program is installed.
    static bool available();

    // The display for DISPLAY (":N"); empty when the server did not start.
    const QString& name() const { return m_name; }
    // What the screen shows now; a null image when the screen file cannot be read.
    QImage grab() const;
    // The server's messages, for a failure report.
    QString messages();

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    QString m_name;
};

// The picture in an X window dump (the screen file's format): 32 bits per
// pixel, any byte order and colour masks. A null image for anything else.
QImage imageFromWindowDump(const QByteArray& dump);

} // namespace support
