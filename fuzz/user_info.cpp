// Arbitrary 272-byte frames through DecodeUserInfo.
#include "protocol/user_info.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < static_cast<std::size_t>(protocol::kFrameSize)) return 0;
    protocol::CommandFrame frame;
    for (int i = 0; i < protocol::kFrameSize; ++i) frame[i] = data[i];
    protocol::UserInfo user;
    protocol::DecodeUserInfo(user, frame);
    (void)user.Nickname.size();
    return 0;
}
