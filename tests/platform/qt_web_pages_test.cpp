// The banners' page loader without its engine: refused addresses and a missing web
// view library are navigation errors, reported after Navigate returns. The pages
// on the engine itself are tested with the main window (tests/webview/web_banners_test.cpp).
#include "platform/qt/qt_web_pages.h"
#include "support/web_addresses.h"
#include "ui/controls.h"
#include "ui/form.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

// Runs pending events until `done` holds or `limitMs` have passed.
template <typename Pred> void runEventsUntil(Pred done, int limitMs = 2000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

struct Errors {
    QStringList urls;
    QList<int> statuses;
    void watch(ui::WebBrowser& area) {
        area.NavigateError = [this](const QString& url, int code) {
            urls << url;
            statuses << code;
        };
    }
};

TEST(QtWebPages, AddressesOtherThanWebPagesAreRefusedWithoutStartingTheEngine) {
    platform::QtWebPages pages{QStringLiteral(ORVANE_WEBVIEW_LIBRARY)};
    ui::Form form(ui::Toolkit{}, "Banner");
    ui::WebBrowser area(form, "WebBrowser2");
    pages.attach(area);
    Errors errors;
    errors.watch(area);
    const QStringList refused = support::refusedWebAddresses();
    for (const QString& url : refused) area.Navigate(url);
    EXPECT_TRUE(errors.urls.isEmpty()) << "the errors must not arrive inside Navigate";
    runEventsUntil([&] { return errors.urls.size() == refused.size(); });
    EXPECT_EQ(errors.urls, refused);
    EXPECT_EQ(errors.statuses, QList<int>(refused.size(), platform::QtWebPages::kPageNotShown));
    EXPECT_FALSE(pages.engineTried());
}

TEST(QtWebPages, WithoutTheLibraryEveryPageIsANavigationErrorSaidOnce) {
    platform::QtWebPages pages{QStringLiteral("/nonexistent/liborvane_webview.so")};
    ui::Form form(ui::Toolkit{}, "Banner");
    ui::WebBrowser area(form, "WebBrowser1");
    pages.attach(area);
    Errors errors;
    errors.watch(area);
    testing::internal::CaptureStderr();
    area.Navigate("http://127.0.0.1:9/advert.html");
    area.Navigate("http://127.0.0.1:9/advert.html.gamead");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(errors.urls.isEmpty()) << "the error must not arrive inside Navigate";
    runEventsUntil([&] { return errors.urls.size() == 2; });
    EXPECT_EQ(errors.urls, QStringList({"http://127.0.0.1:9/advert.html", "http://127.0.0.1:9/advert.html.gamead"}));
    EXPECT_EQ(errors.statuses, QList<int>(2, platform::QtWebPages::kPageNotShown));
    EXPECT_TRUE(pages.engineTried());
    EXPECT_FALSE(pages.engineError().isEmpty());
    EXPECT_NE(said.find("web banners are off"), std::string::npos) << said;
    EXPECT_EQ(said.find("web banners are off"), said.rfind("web banners are off")) << "said once: " << said;
}

TEST(QtWebPages, AReportForAnAreaThatIsGoneIsDropped) {
    platform::QtWebPages pages{QStringLiteral("/nonexistent/liborvane_webview.so")};
    int reports = 0;
    {
        ui::Form form(ui::Toolkit{}, "Banner");
        ui::WebBrowser area(form, "WebBrowser2");
        pages.attach(area);
        area.NavigateError = [&reports](const QString&, int) { ++reports; };
        area.Navigate("http://127.0.0.1:9/seat-change.html");
    }
    // Let the queued report run: it must not touch the destroyed area.
    runEventsUntil([] { return false; }, 200);
    EXPECT_EQ(reports, 0);
}

} // namespace
