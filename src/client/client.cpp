#include "client/client.h"

Client::Client(const platform::Services& services) : m_services(services), shell(*this), MainForm(*this) {}

Client::~Client() = default;
