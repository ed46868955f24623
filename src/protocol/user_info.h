// A user's profile as the server sends it in the user information frame (command 20).
#pragma once

#include "protocol/command_frame.h"
#include "runtime/runtime.h"

#include <QString>

namespace protocol {

struct UserInfo {
    QString Nickname;
    QString Avatar;
    rt::Byte Sex = 0;
    QString Location;
    double Points = 0;
    double Credit = 0;
    double Gold = 0;
    double Extra40 = 0;
    QString LevelName;
    double Extra52 = 0;
    double Extra60 = 0;
    double Extra68 = 0;
    rt::Long LoginCount = 0;
    rt::Long DropCount = 0;
    rt::Long Wins = 0;
    rt::Long Losses = 0;
    QString Account;
    QString Title;
    QString VoiceGroup;
    QString VoiceNo;
    rt::Byte VoiceKind = 0;
    rt::Integer ShowHand = 0;
    double UserId = 0;
};

// Fills `user` from a user information frame. VoiceKind and ShowHand are left as they were.
void DecodeUserInfo(UserInfo& user, const CommandFrame& frame);

// Text of bytes [first, first + count) taken one character per byte, up to the first 0 byte.
QString bytesAsChars(const CommandFrame& frame, int first, int count);

} // namespace protocol
