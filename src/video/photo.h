// Photos of the video panes: a pane's last frame written unchanged into the
// photo folder in the player's folder, under a name made of the date and time.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace video {

// The photo name of a moment: year, month, day, hour, minute and second in
// decimal without leading zeros, one after another ("200811953" for 1 January
// 2008 at 9:05:03). Two moments may share a name (2008-1-11 and 2008-11-1).
QString PhotoName(const QDateTime& when);

// Writes `bytes` whole as a new file "<folder>/<name>.bmp": into a new file first,
// then renamed to the first of "<name>.bmp", "<name> (2).bmp", "<name> (3).bmp", ...
// that no file holds. A file already there is never replaced. The path written, or
// empty when the file could not be written.
QString WritePhotoFile(const QString& folder, const QString& name, const QByteArray& bytes);

} // namespace video
