#include "client/client.h"

Client::Client(const platform::Services& services) : shell(*this), m_services(services) {}

Client::~Client() = default;
