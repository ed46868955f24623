// Loading the library and making its controls by name.
#include "ocumo/capture.h"
#include "ocumo/display.h"
#include "platform/video_library.h"
#include "test_host.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

TEST(VideoLibraryLoading, MakesItsThreeControlsByName) {
    platform::VideoLibrary library(QStringLiteral(ORVANE_OCUMO_LIBRARY));
    ASSERT_TRUE(library.loaded()) << library.error().toStdString();
    ocumo_test::TestHost host;
    for (const char* name : {"OcumoShow.ocumo", "OcumoShow.vshow", "OcumoShow.P2PSocket"}) {
        std::unique_ptr<OcumoShow::Control> control(library.factory()(name, OcumoShow::kInterfaceVersion, &host));
        ASSERT_TRUE(control) << name;
        EXPECT_STREQ(control->progId(), name);
    }
}

TEST(VideoLibraryLoading, RefusesUnknownNamesOtherVersionsAndAMissingHost) {
    platform::VideoLibrary library(QStringLiteral(ORVANE_OCUMO_LIBRARY));
    ASSERT_TRUE(library.loaded());
    ocumo_test::TestHost host;
    const auto factory = library.factory();
    EXPECT_EQ(factory("OcumoShow.LongTimer", OcumoShow::kInterfaceVersion, &host), nullptr);
    EXPECT_EQ(factory("OcumoShow.Ocumo", OcumoShow::kInterfaceVersion, &host), nullptr);
    EXPECT_EQ(factory(nullptr, OcumoShow::kInterfaceVersion, &host), nullptr);
    EXPECT_EQ(factory("OcumoShow.vshow", OcumoShow::kInterfaceVersion + 1, &host), nullptr);
    EXPECT_EQ(factory("OcumoShow.vshow", OcumoShow::kInterfaceVersion, nullptr), nullptr);
}

TEST(VideoLibraryLoading, ALibraryThatIsMissingOrNotGivenByAbsolutePathIsNotLoaded) {
    ocumo_test::TestHost host;
    platform::VideoLibrary missing(QDir::tempPath() + QStringLiteral("/no-such-folder/libocumo.so"));
    EXPECT_FALSE(missing.loaded());
    EXPECT_FALSE(missing.error().isEmpty());
    EXPECT_EQ(missing.create<OcumoShow::vshow>(host), nullptr);
    platform::VideoLibrary relative(QStringLiteral("libocumo.so"));
    EXPECT_FALSE(relative.loaded());
}

} // namespace
