// The photo button of a pane and the album button of the own pane.
#include "video/photo.h"

#include "client/client.h"
#include "platform/folder_file.h"

#include <QFile>
#include <QTemporaryFile>

namespace video {

namespace {

// How many names a photo tries before it gives up (all of them taken in one second).
constexpr int kMaxPhotoNames = 1000;

// The photo folder in the player's folder, made when missing; empty when it cannot be.
// A link there (to another user's folder, say) or anything but a folder of the
// player's own is never written into, and is said once.
QString photoFolder(Client& client) {
    const QString folder = client.services().programFolder->playerPath(QStringLiteral("\\photo"));
    std::optional<platform::FileSkip> skipped;
    if (platform::preparePlayersFolder(folder, &skipped)) return folder;
    if (skipped) client.shell.NoteSkippedFile(folder, *skipped);
    return {};
}

} // namespace

QString PhotoName(const QDateTime& when) {
    const QDate date = when.date();
    const QTime time = when.time();
    return QStringLiteral("%1%2%3%4%5%6")
        .arg(date.year())
        .arg(date.month())
        .arg(date.day())
        .arg(time.hour())
        .arg(time.minute())
        .arg(time.second());
}

QString WritePhotoFile(const QString& folder, const QString& name, const QByteArray& bytes) {
    QTemporaryFile part(folder + QStringLiteral("/.photo-XXXXXX"));
    if (!part.open()) return {};
    if (part.write(bytes) != bytes.size() || !part.flush()) return {};
    part.close();
    for (int n = 1; n <= kMaxPhotoNames; ++n) {
        const QString suffix = n == 1 ? QString() : QStringLiteral(" (%1)").arg(n);
        const QString target = folder + u'/' + name + suffix + QStringLiteral(".bmp");
        // A rename never replaces an existing file; the new file then tries the next name.
        if (QFile::exists(target)) continue;
        if (QFile::rename(part.fileName(), target)) {
            part.setAutoRemove(false);
            return target;
        }
    }
    return {};
}

void VideoChat::OpenPhotoAlbum() {
    const QString folder = photoFolder(m_client);
    if (folder.isEmpty()) return;
    m_client.services().launcher->openUrl(folder);
}

bool VideoChat::SavePanePhoto(rt::Integer k) {
    const QByteArray& frame = PaneFrame(k);
    const QString folder = photoFolder(m_client);
    // No picture yet, or nowhere to put it: nothing is saved, and the player is told.
    const bool saved = !frame.isEmpty() && !folder.isEmpty() &&
                       !WritePhotoFile(folder, PhotoName(m_client.services().clock->localDateTime()), frame).isEmpty();
    if (!saved) m_client.chat.PutNewestSystemLine(QStringLiteral("照相失败,照片没有保存。"));
    return saved;
}

} // namespace video
