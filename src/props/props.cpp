#include "props/props.h"

namespace props {

Props::Props(Client& client) : m_client(client) {}

void Props::EndTreasureBoxes() {}

void Props::Rec_MSG(protocol::CommandFrame& frame) {
    if (Prop_GameDllState > 0 && Prop_Obj) Prop_Obj->Rec_MSG(frame);
}

void Props::InitProps() {}
bool Props::StartTreasureBoxes() { return false; }
void Props::OpenTreasureBox(rt::Integer) {}
void Props::ShowPropBanner(const QString&, const std::vector<rt::Long>&, const std::vector<rt::Long>&) {}

void Props::ExitProps(rt::Integer how) {
    if (Prop_GameDllState <= 0) return;
    if (Prop_Obj) Prop_Obj->InitExit(how);
    // The object stays: later profiles may still offer it a user (it is released
    // when the client ends).
    Prop_GameDllState = 0;
    Prop_PumpOn = 0;
}

void Props::clearScores() {
    Prop_Score.fill(0);
    Prop_ScoreText.fill(QString());
    Prop_ScoreType.fill(QString());
}

} // namespace props
