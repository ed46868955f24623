// The client's picture resources: GIF pictures (and six JPEG ones) compiled into
// the program under ":/gif/<id>.gif", and the fixed window-design pictures under
// ":/design/". The id tables and the loader are members of shell::Shell.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include "ui/picture.h"

namespace ui {
class Control;
}

namespace shell {

// Resource ids that belong to no table; their users pass them directly.
constexpr int PicId_BankNormal = 450;
constexpr int PicId_BankHover = 451;
constexpr int PicId_AlbumNormal = 863;
constexpr int PicId_AlbumHover = 864;

// Makes the compiled-in pictures available (the library is static, so the
// resource data must be registered explicitly). Safe to call any number of times.
void initPictureResources();

// The stored bytes of resource `id` of type `type` (case-insensitive, "GIF" is the
// only type); empty when there is no such resource.
QByteArray pictureResourceBytes(int id, const QString& type);

// The picture of resource `id` of type `type`, remembering its id: its size read
// from the header now, its pixels decoded when it is first drawn (once per run,
// shared by every control showing it); null when there is no such resource or its
// data has no picture header.
ui::Picture pictureResource(int id, const QString& type = QStringLiteral("GIF"));

// A fixed picture of the window designs by name ("skin", "close_hover", ...),
// decoded now; null when there is none.
QImage designPicture(const QString& name);
// The same picture decoded when it is first drawn, so that the pictures of controls
// not shown yet cost nothing at start-up; every call, and designPicture, share the
// one decode.
ui::Picture designPictureOnFirstUse(const QString& name);

// The one custom pointer of the windows: a pointing hand with its hot spot on the fingertip.
void setHandPointer(ui::Control& control);

} // namespace shell
