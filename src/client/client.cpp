#include "client/client.h"

Client::Client(const platform::Services& services)
    : m_services(services), shell(*this), table(*this), dispatch(*this), chat(*this), props(*this),
      MainForm(*this) {}

Client::~Client() = default;
