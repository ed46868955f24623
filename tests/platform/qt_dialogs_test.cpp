// Message boxes: real modal boxes under the offscreen platform, answered by clicking.
#include "platform/qt/qt_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

using platform::Dialogs;
using platform::QtDialogs;

namespace {

struct SeenBox {
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QMessageBox::StandardButton> buttons;
    QStringList buttonTexts; // as shown, the mnemonic's "&" left out
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Waits (bounded) for the modal box, records it and lets `act` close it.
void whenBoxShows(SeenBox& seen, std::function<void(QMessageBox*)> act) {
    auto* poll = new QTimer;
    auto turns = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [=, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box && ++*turns < 500) return;
        poll->stop();
        poll->deleteLater();
        if (!box) return;
        seen.text = box->text();
        seen.title = box->windowTitle();
        seen.icon = box->icon();
        for (QAbstractButton* b : box->buttons()) {
            seen.buttons << box->standardButton(b);
            seen.buttonTexts << b->text().remove(u'&');
        }
        if (box->defaultButton()) seen.defaultButton = box->standardButton(box->defaultButton());
        act(box);
    });
    poll->start(10);
}

struct AnswerCase {
    int buttons;
    QMessageBox::StandardButton click; // NoButton: closed with the window's close request
    int expected;
};

class QtDialogsAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(QtDialogsAnswerTest, ClickGivesTheRuntimeAnswerCode) {
    const AnswerCase c = GetParam();
    SeenBox seen;
    whenBoxShows(seen, [&](QMessageBox* box) {
        if (c.click == QMessageBox::NoButton)
            box->close();
        else
            box->button(c.click)->click();
    });
    QtDialogs dialogs;
    EXPECT_EQ(dialogs.messageBox(QStringLiteral("继续吗？"), c.buttons), c.expected);
    EXPECT_EQ(seen.text, QStringLiteral("继续吗？"));
}

INSTANTIATE_TEST_SUITE_P(Buttons, QtDialogsAnswerTest,
                         ::testing::Values(AnswerCase{Dialogs::Ok, QMessageBox::Ok, Dialogs::AnswerOk},
                                           AnswerCase{Dialogs::Ok, QMessageBox::NoButton, Dialogs::AnswerOk},
                                           AnswerCase{Dialogs::OkCancel, QMessageBox::Ok, Dialogs::AnswerOk},
                                           AnswerCase{Dialogs::OkCancel, QMessageBox::Cancel, Dialogs::AnswerCancel},
                                           AnswerCase{Dialogs::OkCancel, QMessageBox::NoButton, Dialogs::AnswerCancel},
                                           AnswerCase{Dialogs::YesNo, QMessageBox::Yes, Dialogs::AnswerYes},
                                           AnswerCase{Dialogs::YesNo, QMessageBox::No, Dialogs::AnswerNo},
                                           AnswerCase{Dialogs::YesNo, QMessageBox::NoButton, Dialogs::AnswerNo}),
                         [](const testing::TestParamInfo<AnswerCase>& info) {
                             return "buttons_" + std::to_string(info.param.buttons) +
                                    (info.param.click == QMessageBox::NoButton
                                         ? std::string("_closed")
                                         : "_clicked_" + std::to_string(static_cast<int>(info.param.click)));
                         });

TEST(QtDialogsTest, BoxShowsTitleIconButtonsAndDefault) {
    struct Case {
        int buttons, icon;
        QString title, expectedTitle;
        QMessageBox::Icon expectedIcon;
        QList<QMessageBox::StandardButton> expectedButtons;
        QMessageBox::StandardButton expectedDefault;
    };
    const QString appName = QCoreApplication::applicationName();
    const Case cases[] = {
        {Dialogs::Ok,
         Dialogs::NoIcon,
         QStringLiteral("警告"),
         QStringLiteral("警告"),
         QMessageBox::NoIcon,
         {QMessageBox::Ok},
         QMessageBox::Ok},
        {Dialogs::OkCancel,
         Dialogs::Exclamation,
         QString(),
         appName,
         QMessageBox::Warning,
         {QMessageBox::Ok, QMessageBox::Cancel},
         QMessageBox::Ok},
        {Dialogs::YesNo,
         Dialogs::Question,
         QStringLiteral("Wexo山庄提示"),
         QStringLiteral("Wexo山庄提示"),
         QMessageBox::Question,
         {QMessageBox::Yes, QMessageBox::No},
         QMessageBox::Yes},
        {Dialogs::Ok, Dialogs::Critical, QString(), appName, QMessageBox::Critical, {QMessageBox::Ok}, QMessageBox::Ok},
        {Dialogs::Ok,
         Dialogs::Information,
         QString(),
         appName,
         QMessageBox::Information,
         {QMessageBox::Ok},
         QMessageBox::Ok},
    };
    QtDialogs dialogs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedTitle.toStdString());
        SeenBox seen;
        whenBoxShows(seen, [](QMessageBox* box) { box->defaultButton()->click(); });
        dialogs.messageBox(QStringLiteral("本游戏需从游戏大厅中启动！"), c.buttons, c.icon, c.title);
        EXPECT_EQ(seen.title, c.expectedTitle);
        EXPECT_EQ(seen.icon, c.expectedIcon);
        QList<QMessageBox::StandardButton> sortedSeen = seen.buttons, sortedExpected = c.expectedButtons;
        std::sort(sortedSeen.begin(), sortedSeen.end());
        std::sort(sortedExpected.begin(), sortedExpected.end());
        EXPECT_EQ(sortedSeen, sortedExpected);
        EXPECT_EQ(seen.defaultButton, c.expectedDefault);
    }
}

// With Qt's own Chinese translation installed (as the program installs it at
// start-up), the standard buttons read as the rest of the program.
TEST(QtDialogsTest, QtsTranslationGivesTheStandardButtonsChineseTexts) {
    QTranslator translator;
    ASSERT_TRUE(platform::installQtTranslation(translator)) << "scripts/setup.sh installs Qt's translations";
    const struct {
        int buttons;
        QStringList texts;
    } cases[] = {
        {Dialogs::Ok, {QStringLiteral("确定")}},
        {Dialogs::OkCancel, {QStringLiteral("确定"), QStringLiteral("取消")}},
        {Dialogs::YesNo, {QStringLiteral("是(Y)"), QStringLiteral("否(N)")}},
    };
    QtDialogs dialogs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buttons);
        SeenBox seen;
        whenBoxShows(seen, [](QMessageBox* box) { box->defaultButton()->click(); });
        dialogs.messageBox(QStringLiteral("音乐插件安装不完整"), c.buttons, Dialogs::Question);
        QStringList sortedSeen = seen.buttonTexts, sortedExpected = c.texts;
        sortedSeen.sort();
        sortedExpected.sort();
        EXPECT_EQ(sortedSeen, sortedExpected) << seen.buttonTexts.join(u' ').toStdString();
    }
    QCoreApplication::removeTranslator(&translator);
}

} // namespace
