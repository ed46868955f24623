// The main() of every test program: a QApplication on the offscreen platform
// (unless the environment chose another), then GoogleTest.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// Under the sanitizers: the leak checker's walk of the thread-local blocks of
// dynamically loaded libraries (the gconv and Qt plugins load that way) crashes
// on this glibc, so that interception is off. Leaks are still checked.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
