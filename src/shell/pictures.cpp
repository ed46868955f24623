#include "shell/pictures.h"

#include "shell/shell.h"
#include "ui/control.h"

#include <QFile>
#include <QImage>

#include <unordered_map>

// Registers the resource data of resources/orvane.qrc; must be called outside any namespace.
static void initOrvaneResources() { Q_INIT_RESOURCE(orvane); }

namespace shell {

void initPictureResources() {
    static const bool done = (initOrvaneResources(), true);
    (void)done;
}

QByteArray pictureResourceBytes(int id, const QString& type) {
    initPictureResources();
    if (type.compare(QLatin1String("GIF"), Qt::CaseInsensitive) != 0) return {};
    QFile file(QStringLiteral(":/gif/%1.gif").arg(id));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

namespace {

// Decoded pictures by resource id and by design name. The compiled-in data never
// changes and a decoded QImage is immutable (shared, copied on write), so each
// picture is decoded once per program run and shared by every control showing it.
// Everything runs on the one UI thread.
std::unordered_map<int, ui::Picture>& decodedResources() {
    static std::unordered_map<int, ui::Picture> cache;
    return cache;
}

} // namespace

ui::Picture pictureResource(int id, const QString& type) {
    if (type.compare(QLatin1String("GIF"), Qt::CaseInsensitive) != 0) return {};
    auto& cache = decodedResources();
    auto it = cache.find(id);
    if (it == cache.end()) {
        // Decoded straight from the resource bytes when first drawn (most pictures of
        // the table are not shown at start-up: the tile faces, the claim buttons, the
        // result sheet's); its size comes from the header now. The format comes from
        // the content, so the JPEG backgrounds stored under the GIF type load too. A
        // missing id or data without a picture header is remembered as a null picture.
        it = cache.emplace(id, ui::Picture::decodedOnFirstUse(pictureResourceBytes(id, type), id)).first;
    }
    if (it->second.isNull()) return {};
    return it->second;
}

// The stored bytes of a design picture (GIF or JPEG); empty when there is none.
QByteArray designPictureBytes(const QString& name) {
    initPictureResources();
    for (const char* ext : {".gif", ".jpg"}) {
        QFile file(QStringLiteral(":/design/") + name + QLatin1String(ext));
        if (file.open(QIODevice::ReadOnly)) return file.readAll();
    }
    return {};
}

QImage designPicture(const QString& name) { return designPictureOnFirstUse(name).image(); }

ui::Picture designPictureOnFirstUse(const QString& name) {
    static std::unordered_map<QString, ui::Picture> cache;
    auto it = cache.find(name);
    if (it == cache.end()) it = cache.emplace(name, ui::Picture::decodedOnFirstUse(designPictureBytes(name))).first;
    return it->second;
}

void setHandPointer(ui::Control& control) {
    control.setMouseIcon(ui::Picture(designPicture(QStringLiteral("hand_cursor"))), QPoint(12, 4));
    control.setMousePointer(ui::kPointerCustom);
}

namespace {

// Stores the decimal text of first + i in entries 0..count-1 of a table.
template <typename Table> void fillTable(Table& table, int first) {
    for (long long i = Table::lower; i <= Table::upper; ++i) table[i] = QString::number(first + static_cast<int>(i));
}

} // namespace

void Shell::BuildImageIdTables() {
    // Button pairs: the large set on a full-size screen, else the small one (the
    // send button keeps its pictures in both).
    for (int i = 0; i <= 19; ++i) {
        const bool large = g_fScaleX == 1.0f;
        g_sPicAnNiu[i] = QString::number(large || i < 2 ? 101 + i : 379 + i);
    }
    fillTable(g_sPicLevelNotice, 123);
    for (int view = 0; view <= 4; ++view)
        for (int suit = 0; suit <= 3; ++suit)
            for (int rank = 1; rank <= 9; ++rank) {
                const int i = 36 * view + 9 * suit + rank - 1;
                g_sPicTile[i] = QString::number(201 + i);
            }
    fillTable(g_sPicOperation, 141);
    fillTable(g_sPicDiceRoll, 161);
    fillTable(g_sPicClaimWord, 183);
    fillTable(g_sPicKoupai, 411);
    fillTable(g_sPicKoupaiBubble, 415);
    fillTable(g_sPicFollowBubble, 418);
    for (int i = 0; i <= 19; ++i) g_sPicAvatar[i] = QString::number(i < 10 ? 191 + i : 391 + i);
    fillTable(g_sPicDialogButton, 130);
    fillTable(g_sPicCompass, 126);
    fillTable(g_sPicVideoIcon, 850);
    fillTable(g_sPicVideoWindow, 870);
    fillTable(g_sPicSmallDice, 600);
}

rt::Integer Shell::LoadGifResource(rt::Integer resId, const QString& resType, ui::Picture& target) {
    ui::Picture picture = pictureResource(resId, resType);
    if (picture.isNull()) return 0;
    target = std::move(picture);
    return 1;
}

} // namespace shell
