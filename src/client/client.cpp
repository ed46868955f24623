#include "client/client.h"

Client::Client(const platform::Services& services)
    : m_services(services), shell(*this), table(*this), dispatch(*this), input(*this), chat(*this), props(*this),
      results(*this), video(*this), onlooker(*this), MainForm(*this),
      frmReconnect([this] { return std::make_unique<shell::ReconnectForm>(*this); }),
      frmOtherExit([this] { return std::make_unique<shell::OtherExitForm>(*this); }),
      frmExit([this] { return std::make_unique<shell::ExitForm>(*this); }) {
    // The table window owns every other window the client shows.
    if (m_services.views) m_services.views->setMainForm(MainForm);
}

Client::~Client() = default;
