// A player's folders for the real orvane-join in a test: join.ini remembering the
// name (so that a link seats at once), a home with video off (no test reaches a video
// port it did not open), a private runtime folder and temporary folder; the program's environment names
// them and puts its windows offscreen.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace jointest {

class JoinFolders {
public:
    // False when a folder or file cannot be made.
    bool make(const QByteArray& name) {
        for (const char* folder : {"config/orvane", "home", "run", "tmp"})
            if (!QDir().mkpath(m_dir.filePath(QString::fromLatin1(folder)))) return false;
        for (const char* folder : {"run", "tmp"})
            ::chmod(QFile::encodeName(m_dir.filePath(QString::fromLatin1(folder))).constData(), 0700);
        return write(QStringLiteral("config/orvane/join.ini"), "[join]\nname=" + name + '\n') &&
               write(QStringLiteral("home/vidiosetting.ini"), "[vidiosetting]\r\nvidiovalue=0\r\n");
    }
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("ORVANE_HOME"), m_dir.filePath(QStringLiteral("home")));
        // Without the runtime folder, Qt's stand-in (TMPDIR/runtime-USER) is the test's own too.
        env.insert(QStringLiteral("TMPDIR"), m_dir.filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }
    QString path(const QString& relative) const { return m_dir.filePath(relative); }

private:
    bool write(const QString& relative, const QByteArray& text) {
        QFile file(m_dir.filePath(relative));
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }

    QTemporaryDir m_dir;
};

} // namespace jointest
