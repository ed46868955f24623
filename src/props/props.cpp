#include "props/props.h"

namespace props {

Props::Props(Client& client) : m_client(client) {}

void Props::Rec_MSG(shell::CommandFrame& frame) {
    if (Prop_GameDllState > 0 && Prop_Obj) Prop_Obj->Rec_MSG(frame);
}

void Props::ExitProps(rt::Integer /*how*/) {
    // The plug-in's own exit call comes with its life cycle; until then it is dropped.
    Prop_GameDllState = 0;
    Prop_Obj.reset();
}

void Props::clearScores() {
    Prop_Score.fill(0);
    Prop_ScoreText.fill(QString());
    Prop_ScoreType.fill(QString());
}

} // namespace props
