// Video chat, the client side: the peer links of a hand and the video panes.
#pragma once

class Client;

namespace video {

class Video {
public:
    explicit Video(Client& client);

    // Tears the hand's video links down at the end of a hand (the first of the four
    // hand-end frames; the others return at once).
    void StopVideoChat();

private:
    [[maybe_unused]] Client& m_client;
};

} // namespace video
