// The two web banners of the main window on the real browser engine (the web view
// library as built) against a web server on 127.0.0.1: the advert banner shows
// once its document completes and hides for the run after a navigation error; the
// seat-change page hides without that flag; the pages' context menu never opens.
// The table with each banner is saved as a PNG.
#include "platform/qt/qt_web_pages.h"
#include "servers/web_server.h"
#include "support/screen.h"
#include "support/web_addresses.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

namespace server = protocol::server;

// Runs events until `done` holds or `limitMs` have passed; the final answer of `done`.
template <typename Pred> bool runEventsUntil(Pred done, int limitMs = 15000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A port of 127.0.0.1 on which nothing listens.
quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

QByteArray page(const char* colour, const char* text) {
    return QByteArray("<!doctype html><html><body style=\"margin:0;background:") + colour +
           ";color:white;font:bold 16px sans-serif\"><p style=\"margin:8px\">" + text + "</p></body></html>";
}

class WebBanners : public support::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(web.listen());
        // The demo table's pages and pictures.
        ASSERT_TRUE(web.serveAdvertPages(QStringLiteral(ORVANE_WEB_PAGES)));
        web.serve("/slow", {"text/html; charset=utf-8", page("#b03020", "慢"), 600});
        webPages = &pages;
        start(support::sampleCommandLine(QStringLiteral("ann")));
        platform.gameSocket.state = platform::TcpSocket::Connected;
        // Counts the advert's completed documents behind the window's own handler.
        auto shown = client->MainForm.WebBrowser1.DocumentComplete;
        client->MainForm.WebBrowser1.DocumentComplete = [this, shown](const QString& url) {
            ++documents;
            shown(url);
        };
    }

    shell::MainForm& form() { return client->MainForm; }

    // No popup menu opens within a short while after a right click on the area's page.
    void expectNoContextMenu(const ui::Control& area) {
        QWidget* host = ui::qt::widgetOf(area);
        ASSERT_NE(host, nullptr);
        QWidget* target = host;
        for (QWidget* child : host->findChildren<QWidget*>())
            if (child->focusProxy()) target = child->focusProxy();
        const QPoint at(20, 20);
        QTest::mouseClick(target, Qt::RightButton, {}, at);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &menu);
        runEventsUntil([] { return QApplication::activePopupWidget() != nullptr; }, 500);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        for (QMenu* m : host->findChildren<QMenu*>()) EXPECT_FALSE(m->isVisible());
    }

    loopback::WebServer web;
    platform::QtWebPages pages{QStringLiteral(ORVANE_WEBVIEW_LIBRARY)};
    int documents = 0;
};

TEST_F(WebBanners, TheAdvertShowsOverTheLogoOnceItsDocumentCompletes) {
    form().WebBrowser1.Navigate(web.url(QStringLiteral("/slow")));
    EXPECT_TRUE(pages.engineError().isEmpty()) << pages.engineError().toStdString();
    // The slow page answers after 600 ms: until then the banner stays hidden.
    runEventsUntil([] { return false; }, 300);
    EXPECT_FALSE(form().WebBrowser1.Visible());
    ASSERT_TRUE(runEventsUntil([&] { return form().WebBrowser1.Visible(); }));
    EXPECT_EQ(documents, 1);
    EXPECT_EQ(QPointF(form().WebBrowser1.Left(), form().WebBrowser1.Top()),
              QPointF(form().Bird.Left() + 2, form().Bird.Top() + 2));
    EXPECT_EQ(form().M_Dom1, web.url(QStringLiteral("/slow")));
    EXPECT_EQ(client->shell.g_bBannerFailed, 0);
    expectNoContextMenu(form().WebBrowser1);
}

TEST_F(WebBanners, AFailedAdvertHidesForTheRestOfTheRun) {
    const quint16 refused = closedPort();
    for (const QString& bad :
         {web.url(QStringLiteral("/missing")), QStringLiteral("http://127.0.0.1:%1/advert").arg(refused)}) {
        SCOPED_TRACE(bad.toStdString());
        client->shell.g_bBannerFailed = 0;
        form().WebBrowser1.setVisible(true);
        form().WebBrowser1.Navigate(bad);
        ASSERT_TRUE(runEventsUntil([&] { return client->shell.g_bBannerFailed == -1; }));
        EXPECT_FALSE(form().WebBrowser1.Visible());
        EXPECT_EQ(documents, 0);
    }
    // A page that loads later leaves the banner hidden.
    form().WebBrowser1.Navigate(web.url(QStringLiteral("/advert")));
    ASSERT_TRUE(runEventsUntil([&] { return documents == 1; }));
    EXPECT_FALSE(form().WebBrowser1.Visible());
}

// Once a page has been shown, every refused address is still a navigation error
// ("not shown"): none reaches the engine, none is reported as a page shown.
TEST_F(WebBanners, AfterAPageHasLoadedOtherAddressesAreStillRefused) {
    form().WebBrowser1.Navigate(web.url(QStringLiteral("/advert")));
    ASSERT_TRUE(runEventsUntil([&] { return documents == 1; }));
    QStringList failed;
    QList<int> statuses;
    form().WebBrowser1.NavigateError = [&](const QString& url, int status) {
        failed << url;
        statuses << status;
    };
    const QStringList refused = support::refusedWebAddresses();
    for (const QString& url : refused) form().WebBrowser1.Navigate(url);
    ASSERT_TRUE(runEventsUntil([&] { return failed.size() == refused.size(); }));
    EXPECT_EQ(failed, refused);
    EXPECT_EQ(statuses, QList<int>(refused.size(), platform::QtWebPages::kPageNotShown));
    // Nothing else arrives later.
    runEventsUntil([] { return false; }, 1000);
    EXPECT_EQ(documents, 1);
    EXPECT_EQ(failed.size(), refused.size());

    // A web page still loads after them.
    form().WebBrowser1.Navigate(web.url(QStringLiteral("/slow")));
    ASSERT_TRUE(runEventsUntil([&] { return documents == 2; }));
    EXPECT_EQ(failed.size(), refused.size());
}

TEST_F(WebBanners, TheSeatChangePageHidesOnAnErrorWithoutTheFlag) {
    form().WebBrowser2.setVisible(true);
    form().WebBrowser2.Navigate(web.url(QStringLiteral("/advert.gamead.missing")));
    ASSERT_TRUE(runEventsUntil([&] { return !form().WebBrowser2.Visible(); }));
    EXPECT_EQ(client->shell.g_bBannerFailed, 0);
}

// The table as the enter-table result and the seat change open the banners.
TEST_F(WebBanners, TheTableWithTheAdvertAndTheSeatChangePage) {
    seatThroughFrames(support::sampleProfiles());
    receive(server::enterTableResult(protocol::EnterAccepted, 8, 0, web.url(QStringLiteral("/advert"))));
    EXPECT_EQ(client->shell.g_sAdPage, web.url(QStringLiteral("/advert.gamead")));
    ASSERT_TRUE(runEventsUntil([&] { return documents == 1; }));
    EXPECT_TRUE(form().WebBrowser1.Visible());
    // The page paints a moment after its document completes.
    runEventsUntil([] { return false; }, 1000);
    save(grab(form()), QStringLiteral("web_banner_advert.png"));

    // A table that shuffles seats asks to continue; the ready click starts the seat change.
    server::ContinueFields fields;
    fields.byte11 = 1;
    receive(server::continueRequest(protocol::ContinueAsk, fields));
    // Between hands the ready button answers the click.
    client->input.g_bAnNiuLocked[2] = 0;
    form().AnNiu[2].fireClick();
    ASSERT_TRUE(form().WebBrowser2.Visible());
    ASSERT_TRUE(runEventsUntil([&] { return web.requests("/advert.gamead") == 1; }));
    // The page paints a moment after its answer arrives.
    runEventsUntil([] { return false; }, 1500);
    EXPECT_TRUE(form().WebBrowser2.Visible());
    expectNoContextMenu(form().WebBrowser2);
    save(grab(form()), QStringLiteral("web_banner_seat_change.png"));
}

} // namespace
