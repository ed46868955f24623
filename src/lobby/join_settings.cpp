#include "lobby/join_settings.h"

#include "platform/folder_file.h"
#include "platform/private_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lobbyapp {

namespace {

const QString kSection = QStringLiteral("[join]");
// A file larger than this is no settings file of ours.
constexpr qint64 kMaxFileBytes = 4096;

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

} // namespace

QString JoinSettings::defaultPath() {
    // A relative XDG_CONFIG_HOME is to be ignored, as the base directory rules say.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!base.startsWith(u'/')) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/orvane/join.ini");
}

JoinSettings JoinSettings::load(const QString& path, QString* error) {
    JoinSettings out;
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0) return out; // nothing remembered yet
    if (!S_ISREG(info.st_mode) || info.st_uid != ::getuid()) {
        if (error) *error = QStringLiteral("%1 is not a plain file of yours: it was passed over").arg(path);
        return out;
    }
    if (info.st_size > kMaxFileBytes) {
        if (error)
            *error =
                QStringLiteral("%1 is too large for the join's settings (%2 bytes, at most %3): it was passed over")
                    .arg(path)
                    .arg(info.st_size)
                    .arg(kMaxFileBytes);
        return out;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0) ::close(fd);
        if (error) *error = QStringLiteral("%1 cannot be read: %2").arg(path, systemError());
        return out;
    }
    bool inSection = false;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromLatin1(raw).trimmed();
        if (line.startsWith(u'[')) {
            inSection = line == kSection;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!inSection || eq < 0) continue;
        const QString key = line.left(eq);
        const QString value = line.mid(eq + 1);
        if (key == QLatin1String("host"))
            out.host = value;
        else if (key == QLatin1String("port")) {
            bool ok = false;
            const int port = value.toInt(&ok);
            if (ok) out.port = port;
        } else if (key == QLatin1String("name"))
            out.name = value;
        else if (key == QLatin1String("remember-code"))
            out.rememberCode = value == QLatin1String("1");
        else if (key == QLatin1String("code"))
            out.code = value;
    }
    if (!out.rememberCode) out.code.clear();
    return out;
}

bool JoinSettings::save(const QString& path, QString* error) const {
    auto fail = [&](const QString& why) {
        if (error) *error = QStringLiteral("%1 cannot be written: %2").arg(path, why);
        return false;
    };
    if (!platform::preparePrivateFolder(QFileInfo(path).absolutePath(), ::getuid(), {true, true}, error)) return false;

    QStringList lines{kSection, QStringLiteral("host=") + host, QStringLiteral("port=") + QString::number(port),
                      QStringLiteral("name=") + name, QStringLiteral("remember-code=") + (rememberCode ? u'1' : u'0')};
    if (rememberCode) lines << QStringLiteral("code=") + code;
    const QByteArray bytes = (lines.join(u'\n') + u'\n').toLatin1();

    // A new file of the player's alone beside the old one, put in its place once it is
    // on the disk: a stop half-way leaves the old file, and a link at the path is
    // replaced, never written through.
    QString why;
    if (!platform::replacePrivateFile(path, bytes, &why)) return fail(why);
    return true;
}

} // namespace lobbyapp
