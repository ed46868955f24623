// The web pages of the banners on the browser engine of the web view library
// (liborvane_webview.so), loaded from one fixed path at the first page asked for.
// Only http and https addresses with a host are loaded, before and after the
// first page; any other address, and every page while the library or its engine
// is missing, is reported as a navigation error (the banner hides itself), and
// the missing engine is said once on standard error ("orvane: web banners are off
// (...)"). Page events always arrive after Navigate has returned: a loaded page raises
// DownloadComplete then DocumentComplete; a page that cannot be loaded, an HTTP status
// of 400 or more (carried as the status) or a refused connection raises NavigateError
// (status kPageNotShown, -1, when no HTTP status applies). An area's view is made at its
// first web address and placed inside the area's widget, off screen while its form has
// none. Just before the library loads, the loader makes the global GL share context that
// the engine needs (Qt::AA_ShareOpenGLContexts would make one at every start).
#pragma once

#include "platform/platform.h"
#include "platform/qt/web_view_library.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

namespace platform {

class QtWebPages : public WebPages {
public:
    // The status that a navigation error carries when no HTTP status applies.
    static constexpr int kPageNotShown = webview::View::kNotLoaded;

    // The longest address the engine loads (longer ones it drops without any event).
    static constexpr qsizetype kMaxAddressBytes = 2 * 1024 * 1024;
    // An address that is loaded: valid, http or https, with a host, not too long.
    static bool isWebAddress(const QUrl& address);

    // `libraryPath`: the absolute path of the web view library.
    explicit QtWebPages(QString libraryPath);
    ~QtWebPages() override;
    QtWebPages(const QtWebPages&) = delete;
    QtWebPages& operator=(const QtWebPages&) = delete;

    // liborvane_webview.so in the folder of the running program.
    static QString besideProgram();

    void attach(ui::WebBrowser& area) override;

    // Whether the engine was asked for yet (it is not before the first web address).
    bool engineTried() const { return m_tried; }
    // Why there is no engine; empty while there is one or none was asked for.
    const QString& engineError() const { return m_error; }

private:
    struct Area;
    void navigate(const std::shared_ptr<Area>& area, const QString& url);
    // Makes the area's view at its first web address; none without the engine.
    void makeView(const std::shared_ptr<Area>& area);
    void reportNotShown(const std::shared_ptr<Area>& area, const QString& url);
    webview::Engine* engine();
    // Loads the engine library and starts its engine; null with m_error set when it cannot.
    webview::Engine* loadEngine();

    QString m_libraryPath;
    bool m_tried = false;
    webview::Engine* m_engine = nullptr;
    QString m_error;
    // Owner of the queued reports: they are dropped when the loader goes away.
    QObject m_context;
};

} // namespace platform
