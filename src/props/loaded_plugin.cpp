#include "props/loaded_plugin.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace props {

namespace {

// The run-time error of a member the library left out ("Object doesn't support
// this property or method").
constexpr int kNoSuchMember = 438;
// The largest picture taken from the plug-in: its encoded bytes and its sides.
constexpr qsizetype kMaxPictureBytes = 4 * 1024 * 1024;
constexpr int kMaxPictureSide = 2048;

// Calls member `name` of the object's table; a missing member or a failure
// status raises PluginFailed.
template <typename Member, typename... Args>
void call(PluvetObject* object, Member PluvetFunctions::*member, const char* name, Args&&... args) {
    const Member function = object->functions->*member;
    if (!function) throw PluginFailed(name, kNoSuchMember);
    const int status = function(object, std::forward<Args>(args)...);
    if (status != PLUVET_OK) throw PluginFailed(name, status > 0 && status <= 0xFFFF ? status : kNoSuchMember);
}
#define PLUVET_CALL(member, ...) call(m_object, &PluvetFunctions::member, #member __VA_OPT__(, ) __VA_ARGS__)

// What the client takes of the plug-in's answers, whatever it claims: the bytes of
// a text, the values of a number array, a place or size on the table, a coin amount.
constexpr size_t kMaxTextBytes = 4096;
constexpr size_t kMaxNumbers = 8;
constexpr int32_t kMaxCoordinate = 100000;
constexpr double kMaxCoinAmount = 1e12;

// Texts cross as UTF-8; the arrays keep the bytes alive for the call. A text is
// read up to its NUL or its first kMaxTextBytes bytes, cut before a character that
// would not fit whole.
QByteArray utf8(const QString& text) { return text.toUtf8(); }
QString text(const char* utf8) {
    if (!utf8) return QString();
    size_t size = strnlen(utf8, kMaxTextBytes);
    if (size == kMaxTextBytes)
        while (size > 0 && (static_cast<unsigned char>(utf8[size]) & 0xC0) == 0x80) --size;
    return QString::fromUtf8(utf8, static_cast<qsizetype>(size));
}

int16_t int16(rt::Integer value) { return static_cast<int16_t>(value); }

void copyPair(const int32_t (&from)[2], Pair& to) {
    to[0] = std::clamp(from[0], -kMaxCoordinate, kMaxCoordinate);
    to[1] = std::clamp(from[1], -kMaxCoordinate, kMaxCoordinate);
}

std::vector<rt::Long> longs(const int32_t* values, size_t count) {
    if (!values) return {};
    return std::vector<rt::Long>(values, values + std::min(count, kMaxNumbers));
}

// A frame item's frame: exactly one whole frame, else none (the item is dropped).
QByteArray itemFrame(const uint8_t* frame, size_t size) {
    if (!frame || size != static_cast<size_t>(protocol::kFrameSize)) return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(frame), protocol::kFrameSize);
}

// A coin change that is not a number, infinite or beyond any real amount counts as none.
double coinAmount(double amount) { return std::isfinite(amount) && std::fabs(amount) <= kMaxCoinAmount ? amount : 0; }

} // namespace

ui::Picture decodePluginPicture(const PluvetPicture& picture) {
    if (!picture.data || picture.size == 0 || picture.size > static_cast<size_t>(kMaxPictureBytes)) return {};
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(picture.data), static_cast<qsizetype>(picture.size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kMaxPictureSide * kMaxPictureSide * 4 / (1024 * 1024) + 1);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide) return {};
    QImage image = reader.read();
    if (image.isNull()) return {};
    return ui::Picture(ui::drawableImage(image));
}

LoadedPlugin::LoadedPlugin(PluvetObject* object) : m_object(object) {}

LoadedPlugin::~LoadedPlugin() {
    if (m_object->functions->Release) m_object->functions->Release(m_object);
}

bool LoadedPlugin::Initdll(const QString& account, const QString& credential, const QString& kind, const QString& game,
                           rt::Integer scale, rt::Integer launchArg) {
    PluvetBool ok = 0;
    PLUVET_CALL(Initdll, utf8(account).constData(), utf8(credential).constData(), utf8(kind).constData(),
                utf8(game).constData(), int16(scale), int16(launchArg), &ok);
    return ok != 0;
}

bool LoadedPlugin::GetBaoInfo(BoxPlaces& boxPlaces, Pair& flyPoint, SeatTargets& seatTargets, Pair& bannerCentre,
                              EffectTiming& effectTiming, ui::Picture& closedPicture, Pair& closedSize,
                              ui::Picture& openedPicture, Pair& openedSize) {
    PluvetBoxInfo info{};
    PluvetBool boxRound = 0;
    PLUVET_CALL(GetBaoInfo, &info, &boxRound);
    for (int i = 0; i < PLUVET_BOX_COUNT; ++i) copyPair(info.box_places[i], boxPlaces[i]);
    copyPair(info.fly_point, flyPoint);
    for (int i = 0; i < 4; ++i) copyPair(info.seat_targets[i], seatTargets[i]);
    copyPair(info.banner_centre, bannerCentre);
    effectTiming[0] = info.effect_timing[0];
    effectTiming[1] = info.effect_timing[1];
    closedPicture = decodePluginPicture(info.closed_picture);
    copyPair(info.closed_size, closedSize);
    openedPicture = decodePluginPicture(info.opened_picture);
    copyPair(info.opened_size, openedSize);
    return boxRound != 0;
}

void LoadedPlugin::Rec_MSG(protocol::CommandFrame& frame) { PLUVET_CALL(Rec_MSG, &*frame.begin()); }

void LoadedPlugin::rec_state(rt::Integer kind, bool state, rt::Integer pos) {
    PLUVET_CALL(rec_state, int16(kind), PluvetBool{state}, int16(pos));
}

void LoadedPlugin::InitExit(rt::Integer closing) { PLUVET_CALL(InitExit, int16(closing)); }
void LoadedPlugin::ClearUser(rt::Integer pos) { PLUVET_CALL(ClearUser, int16(pos)); }
void LoadedPlugin::Ainit(const QString& xmlName) { PLUVET_CALL(Ainit, utf8(xmlName).constData()); }

bool LoadedPlugin::SetUserinfo(const QString& nickname, const QString& account, rt::Byte seatBit, rt::Integer pos,
                               bool credit, rt::Byte sex, const QString& title, const QString& avatar) {
    PluvetBool accepted = 0;
    PLUVET_CALL(SetUserinfo, utf8(nickname).constData(), utf8(account).constData(), seatBit, int16(pos),
                PluvetBool{credit}, sex, utf8(title).constData(), utf8(avatar).constData(), &accepted);
    return accepted != 0;
}

void LoadedPlugin::InitShowEnd() { PLUVET_CALL(InitShowEnd); }

rt::Long LoadedPlugin::CheckSendBuff() {
    int32_t waiting = 0;
    PLUVET_CALL(CheckSendBuff, &waiting);
    return waiting;
}

void LoadedPlugin::GetSendBuff(ui::Picture& picture, QString& itemText, QByteArray& frame, rt::Integer& itemType,
                               std::vector<rt::Long>& layout, std::vector<rt::Long>& params) {
    PluvetItem item{};
    item.type = int16(itemType);
    PLUVET_CALL(GetSendBuff, &item);
    picture = decodePluginPicture(item.picture);
    itemText = text(item.text);
    frame = itemFrame(item.frame, item.frame_size);
    itemType = item.type;
    layout = longs(item.layout, item.layout_count);
    params = longs(item.params, item.params_count);
}

rt::Integer LoadedPlugin::GetScoreInfo(rt::Array<QString, 0, 3>& texts, rt::Array<double, 0, 3>& amounts,
                                       ScoreTypes& types) {
    PluvetScore score{};
    int16_t ready = 0;
    PLUVET_CALL(GetScoreInfo, &score, &ready);
    for (int seat = 0; seat < 4; ++seat) {
        texts[seat] = text(score.texts[seat]);
        amounts[seat] = coinAmount(score.amounts[seat]);
        types[0][seat] = text(score.types[0][seat]);
        types[1][seat] = text(score.types[1][seat]);
    }
    return ready;
}

void LoadedPlugin::InitShowNext(bool flag) { PLUVET_CALL(InitShowNext, PluvetBool{flag}); }
void LoadedPlugin::ShowGif(rt::Integer effect, bool on) { PLUVET_CALL(ShowGif, int16(effect), PluvetBool{on}); }
void LoadedPlugin::SetKeyDown(rt::Integer keyCode) { PLUVET_CALL(SetKeyDown, int16(keyCode)); }
void LoadedPlugin::FixBuffPos() { PLUVET_CALL(FixBuffPos); }
void LoadedPlugin::UpdataMyProp(bool flag) { PLUVET_CALL(UpdataMyProp, PluvetBool{flag}); }
void LoadedPlugin::setbankstate(rt::Integer state) { PLUVET_CALL(setbankstate, int16(state)); }

} // namespace props
