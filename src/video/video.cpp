#include "video/video.h"

namespace video {

Video::Video(Client& client) : m_client(client) {}

void Video::StopVideoChat() {
    // The video links of a hand come with the video chat; until then there is nothing to stop.
}

} // namespace video
