// The onlooker view: watching a table instead of playing at it.
#pragma once

class Client;

namespace onlooker {

class Onlooker {
public:
    explicit Onlooker(Client& client);

    // Seats the four watched players from the four stored user-information frames
    // (completed by the onlooker view's work).
    void LoadTableUsers();

private:
    [[maybe_unused]] Client& m_client;
};

} // namespace onlooker
