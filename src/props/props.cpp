// The plug-in's life cycle: loading it from the program folder, its start-up,
// its exit, the frame feed and a member that fails. Unavailable for the run (-1): no
// library or a broken one, a client not seated, a refused profile or one without
// props (ExitForTheRun), a member that fails (one line on standard error). Not
// loaded (0): Initdll answering false (the object released) or ExitProps (the
// object kept for the next Initdll). No plug-in ends the program.
#include "props/props.h"

#include "client/client.h"
#include "platform/props_library.h"
#include "props/loaded_plugin.h"

#include <cstdio>

namespace props {

namespace {

// Initdll's fixed arguments: the caller's kind and the game's name.
const QString kCallerKind = QStringLiteral("DLL");
const QString kGameName = QStringLiteral("newqxp");
// Initdll's scale: the full-size table, or the scaled layout.
constexpr rt::Integer kFullSize = 1;
constexpr rt::Integer kScaled = 2;

QString failureText(const PluginFailed& failure) {
    return QStringLiteral("props plug-in: %1 failed (error %2)")
        .arg(QLatin1String(failure.member()))
        .arg(failure.number());
}

void tellStandardError(const QString& line) {
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

void Props::Rec_MSG(protocol::CommandFrame& frame) {
    callPlugin([&frame](Plugin& p) { p.Rec_MSG(frame); });
}

bool Props::callPlugin(const std::function<void(Plugin&)>& call) {
    if (!loaded()) return true;
    try {
        call(*Prop_Obj);
    } catch (const PluginFailed& failure) {
        dropPlugin(failure);
        return false;
    }
    return true;
}

bool Props::createPlugin() {
    const QString path = platform::PropsLibrary::pathIn(m_client.services().programFolder->installedFolder());
    platform::PropsLibrary library(path);
    if (PluvetObject* object = library.takeObject()) {
        Prop_Obj = std::make_unique<LoadedPlugin>(object);
        return true;
    }
    // No plug-in installed is the usual case and goes unsaid; a broken one is told.
    if (library.outcome() != platform::PropsLibrary::Outcome::Absent)
        tellStandardError(QStringLiteral("props plug-in not loaded: ") + library.error());
    return false;
}

bool Props::InitProps() {
    shell::Shell& s = m_client.shell;
    shell::MainForm& form = m_client.MainForm;
    try {
        form.Bank.setVisible(true);
        form.Bank.ZOrder(0);
        // The main window's key handler hands F1..F6 to the plug-in.
        form.setKeyPreview(true);

        // Loaded once: a missing or broken library leaves the plug-in unavailable for the run.
        if (!Prop_Obj && (!s.g_bInGame || !createPlugin())) {
            Prop_GameDllState = -1;
            return false;
        }
        if (!Prop_Obj || !s.g_bInGame) {
            Prop_GameDllState = -1;
            return false;
        }

        Prop_GameDllState = -1;
        const rt::Integer scale = s.g_fScaleY == 1.0f ? kFullSize : kScaled;
        if (!Prop_Obj->Initdll(Prop_Account, Prop_Credential, kCallerKind, kGameName, scale, Prop_LaunchArg)) {
            Prop_PumpOn = 0;
            Prop_GameDllState = 0;
            Prop_Obj.reset();
            return false;
        }
        const bool boxRound =
            Prop_Obj->GetBaoInfo(Prop_BoxPlaces, Prop_FlyPoint, Prop_SeatTargets, Prop_BannerCentre, Prop_EffectTiming,
                                 Prop_ClosedPicture, Prop_ClosedSize, Prop_OpenedPicture, Prop_OpenedSize);
        Prop_GameDllState = boxRound ? 2 : 1;

        form.ImgProp[0].setVisible(false);
        form.ImgProp[0].setEnabled(false);
        for (int i = 1; i <= static_cast<int>(BoxPlaces::upper); ++i) {
            ui::Image& box = form.ImgProp.exists(i) ? form.ImgProp[i] : form.ImgProp.Load(i);
            box.setVisible(false);
            box.setEnabled(false);
        }
        Prop_PumpOn = -1;
        return true;
    } catch (const PluginFailed& failure) {
        dropPlugin(failure);
        return false;
    } catch (const rt::RuntimeError&) { return false; }
}

void Props::ExitProps(rt::Integer how) {
    if (Prop_GameDllState <= 0) return;
    // The plug-in stops all the same when InitExit fails, and stays unavailable.
    callPlugin([how](Plugin& p) { p.InitExit(how); });
    // The object stays: a later profile starts it again with Initdll (it is
    // released when the client ends).
    if (Prop_GameDllState > 0) Prop_GameDllState = 0;
    Prop_PumpOn = 0;
    // A box flight stops in the middle; the round does not go on.
    ClearRoundFromTable();
    unloadBoxes();
}

void Props::ExitForTheRun() {
    ExitPropsShowingOwedSheet();
    Prop_GameDllState = -1;
}

void Props::ExitPropsShowingOwedSheet() {
    // A hand that ended before the plug-in stopped (its settlement or its box round
    // still under way) still gets its sheet, once, without the props lines.
    const bool sheetOwed = Prop_PumpOn && (Prop_ResultPending || sheetAwaitsBoxes());
    // The round stops here: its countdown, effect and flights would show the sheet again.
    ExitPropsAndClearRound();
    if (!sheetOwed) return;
    Prop_ResultPending = 0;
    showSheet();
}

void Props::ExitPropsAndClearRound() {
    if (Prop_GameDllState > 0)
        ExitProps(0);
    else
        ClearRoundFromTable();
}

void Props::dropPlugin(const PluginFailed& failure) {
    tellStandardError(failureText(failure) + QStringLiteral("; props are off for this run"));
    // The pump stays on, so a hand already ended still shows its sheet (once: the
    // dispatcher leaves the settlement of later hands to itself).
    Prop_GameDllState = -1;
}

void Props::clearScores() {
    Prop_Score.fill(0);
    Prop_ScoreText.fill(QString());
    for (auto& row : Prop_ScoreType) row.fill(QString());
}

} // namespace props
