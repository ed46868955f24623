// Arbitrary 272-byte frames through DecodeUserInfo.
#include "shell/user_info.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < static_cast<std::size_t>(shell::kFrameSize)) return 0;
    shell::CommandFrame frame;
    for (int i = 0; i < shell::kFrameSize; ++i) frame[i] = data[i];
    shell::UserInfo user;
    shell::DecodeUserInfo(user, frame);
    (void)user.Nickname.size();
    return 0;
}
