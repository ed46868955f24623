#include "client/client.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

TEST(Client, IsBuiltOnTheServicesItIsGiven) {
    fakes::FakePlatform platform;
    Client client(platform.services());
    EXPECT_EQ(client.services().terminator, &platform.terminator);
}
