#include "platform/qt/placeholder_web_pages.h"
#include "ui/controls.h"
#include "ui/form.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs pending events until `done` holds or `limitMs` have passed.
template <typename Pred>
void runEventsUntil(Pred done, int limitMs = 2000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST(PlaceholderWebPages, ReportsANavigationErrorAfterNavigateReturns) {
    platform::PlaceholderWebPages pages;
    ui::Form form(ui::Toolkit{}, "Banner");
    ui::WebBrowser area(form, "WebBrowser1");
    pages.attach(area);
    QStringList errors;
    int status = 0;
    area.NavigateError = [&](const QString& url, int code) {
        errors << url;
        status = code;
    };
    area.Navigate("http://127.0.0.1:9/advert.html");
    EXPECT_TRUE(errors.isEmpty()) << "the error must not arrive inside Navigate";
    EXPECT_EQ(area.LocationURL(), "http://127.0.0.1:9/advert.html");
    runEventsUntil([&] { return !errors.isEmpty(); });
    ASSERT_EQ(errors, QStringList{"http://127.0.0.1:9/advert.html"});
    EXPECT_EQ(status, platform::PlaceholderWebPages::kPageNotShown);
}

TEST(PlaceholderWebPages, AReportForAnAreaThatIsGoneIsDropped) {
    platform::PlaceholderWebPages pages;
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
