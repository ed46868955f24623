// The tests' props plug-in at the demo table over loopback, with props on: its
// greeting in the system box, its frame at the server, its lines on the sheet.
#include "client/client.h"
#include "plugin_folder.h"
#include "protocol/command_catalogue.h"
#include "servers/demo_table.h"
#include "support/loopback_client.h"

#include <gtest/gtest.h>

namespace {

class PropsAtTheDemoTable : public ::testing::Test, public support::LoopbackClient {
protected:
    PropsAtTheDemoTable() : LoopbackClient({.realLimitMs = 60000}) {}
};

bool sheetShown(Client& client) {
    results::ScoreForm* sheet = client.results.Score.peek();
    return sheet != nullptr && sheet->Visible();
}

TEST_F(PropsAtTheDemoTable, ThePlugInGreetsSendsAndSettlesTheHand) {
    props_test::installPlugin(platform.programFolder.path(), ORVANE_TEST_PLUGIN_WORKING);
    demotable::DemoOptions options;
    options.seed = 3;
    options.turnSeconds = 1;
    options.props = true;
    // The lobby line with the props switch (field 14) on.
    startDemo(options, true, QStringLiteral("演示桌$0$$0$$$0$$$1$0$"));
    ASSERT_TRUE(tickUntil([&] { return client->props.Prop_GameDllState == 1; }, 400));
    ASSERT_TRUE(tickUntil([&] { return sent(protocol::CmdPropsMessage) == 1; }, 400));
    // The system box's line also lands in the chat history.
    const ui::ListBox& history = client->chat.Talk().Text1;
    bool greeted = false;
    for (int i = 0; i < history.ListCount(); ++i)
        greeted |= history.List(i).contains(QStringLiteral("测试道具插件已启动"));
    EXPECT_TRUE(greeted);
    client->MainForm.Bank_MouseMove(0, 0, 0, 0);
    save(QStringLiteral("props_warehouse_button.png"));
    client->MainForm.Bank_Click();
    EXPECT_TRUE(props_test::PluginHandles(platform.programFolder.path()).callLines().contains("setbankstate 0"));

    readyAtDemo();
    ASSERT_TRUE(tickUntil([&] { return table->handsPlayed() == 1; }, 20000)) << "phase " << int(table->phase());
    ASSERT_TRUE(tickUntil([&] { return sheetShown(*client); }, 400));
    const ui::ListBox& ownColumn = client->results.Score->State[0];
    QStringList lines;
    for (int i = 0; i < ownColumn.ListCount(); ++i) lines << ownColumn.List(i);
    EXPECT_TRUE(lines.contains(QStringLiteral("测试道具 鲜花x1"))) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("测试金币 +20"))) << lines.join('\n').toStdString();
    save(QStringLiteral("props_result_sheet.png"), client->results.Score.peek());
    EXPECT_TRUE(errorLines.empty()) << errorLines.front().toStdString();
    EXPECT_FALSE(platform.terminator.ended);
}

} // namespace
