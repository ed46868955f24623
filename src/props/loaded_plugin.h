// The props plug-in object of a loaded plug-in library, seen through the
// client's Plugin interface. Every output is copied at once and bounded as
// platform/pluvet.h lists (texts, number arrays, frames, places, coin amounts;
// pictures decoded from memory, at most 4 MiB and 2048 pixels a side); a missing
// member or a failure status raises PluginFailed.
#pragma once

#include "platform/pluvet.h"
#include "props/props.h"

namespace props {

class LoadedPlugin : public Plugin {
public:
    // Takes over `object` (made by the library's factory) and releases it at the end.
    explicit LoadedPlugin(PluvetObject* object);
    ~LoadedPlugin() override;
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    bool Initdll(const QString& account, const QString& credential, const QString& kind, const QString& game,
                 rt::Integer scale, rt::Integer launchArg) override;
    bool GetBaoInfo(BoxPlaces& boxPlaces, Pair& flyPoint, SeatTargets& seatTargets, Pair& bannerCentre,
                    EffectTiming& effectTiming, ui::Picture& closedPicture, Pair& closedSize,
                    ui::Picture& openedPicture, Pair& openedSize) override;
    void Rec_MSG(protocol::CommandFrame& frame) override;
    void rec_state(rt::Integer kind, bool state, rt::Integer pos) override;
    void InitExit(rt::Integer closing) override;
    void ClearUser(rt::Integer pos) override;
    void Ainit(const QString& xmlName) override;
    bool SetUserinfo(const QString& nickname, const QString& account, rt::Byte seatBit, rt::Integer pos, bool credit,
                     rt::Byte sex, const QString& title, const QString& avatar) override;
    void InitShowEnd() override;
    rt::Long CheckSendBuff() override;
    void GetSendBuff(ui::Picture& picture, QString& text, QByteArray& frame, rt::Integer& itemType,
                     std::vector<rt::Long>& layout, std::vector<rt::Long>& params) override;
    rt::Integer GetScoreInfo(rt::Array<QString, 0, 3>& texts, rt::Array<double, 0, 3>& amounts,
                             ScoreTypes& types) override;
    void InitShowNext(bool flag) override;
    void ShowGif(rt::Integer effect, bool on) override;
    void SetKeyDown(rt::Integer keyCode) override;
    void FixBuffPos() override;
    void UpdataMyProp(bool flag) override;
    void setbankstate(rt::Integer state) override;

private:
    PluvetObject* m_object;
};

// A picture handed over by the plug-in, decoded from memory; a null picture when
// there is none, or it is not a picture, or it is larger than the client takes.
ui::Picture decodePluginPicture(const PluvetPicture& picture);

} // namespace props
