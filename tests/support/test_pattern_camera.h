// The capture control's camera is the video library's moving test pattern while
// an object of this class lives (tests, machines without a camera).
#pragma once

#include "ocumo/frame_sources.h"

#include <QtGlobal>

namespace support {

class TestPatternCamera {
public:
    TestPatternCamera() { qputenv(OcumoShow::kCameraVariable, OcumoShow::kTestPatternName); }
    ~TestPatternCamera() { qunsetenv(OcumoShow::kCameraVariable); }
    TestPatternCamera(const TestPatternCamera&) = delete;
    TestPatternCamera& operator=(const TestPatternCamera&) = delete;
};

} // namespace support
