// Calls that block their thread (a lobby send waits for its answer without
// running events) made from a thread of their own, while this thread's event
// loop keeps running so that an endpoint living here can answer them.
#pragma once

#include <QTest>

#include <chrono>
#include <future>

namespace support {

// Runs fn on another thread and returns its result; this thread's events run
// meanwhile (at most 10 s).
template <typename Fn> auto callFromOtherThread(Fn fn) {
    auto result = std::async(std::launch::async, fn);
    (void)QTest::qWaitFor([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000);
    return result.get();
}

} // namespace support
