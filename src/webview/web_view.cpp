// The web view library: page areas on the browser engine, in the safe form the
// banners need. Only http and https are loaded (main pages, frames and every
// request of theirs); no downloads, no new windows, no access to local files, no
// permissions, no context menu; an off-the-record profile keeps nothing on disk.
// The engine's own code is not built with ASan: it trips the new-delete-type-mismatch
// check and leaves allocations at exit, so the one test program that starts it
// (test_webview) runs with those two checks off (tests/CMakeLists.txt).
#include "platform/qt/web_view_library.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <QWidget>

#include <unistd.h>

namespace {

bool isWebAddress(const QUrl& url) {
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// Every request of every page (frames, pictures, scripts) goes to http or https only.
class WebOnly : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        if (!isWebAddress(info.requestUrl())) info.block(true);
    }
};

class SafePage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override { return isWebAddress(url); }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    // A page's console is not ours to print.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
};

// Appends a switch to the engine's command line unless it is there already.
void addEngineSwitch(const char* name) {
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.contains(name)) return;
    if (!flags.isEmpty()) flags += ' ';
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + name);
}

// The engine's switches for this machine, set before it starts: its sandbox
// cannot run as root (CI runs as root). It draws in software: the program makes
// no GL context at start-up (that would cost every start, banner or not), so the
// window has none to share the GPU with; the offscreen platform has no GPU anyway.
void configureEngine() {
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    addEngineSwitch("--disable-gpu");
    // The engine's report of its graphics set-up is not for the player's terminal.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
}

class EngineView : public webview::View {
public:
    explicit EngineView(QWebEngineProfile* profile) : m_view(new QWebEngineView) {
        m_view->setPage(new SafePage(profile, m_view));
        m_view->setContextMenuPolicy(Qt::NoContextMenu);
        m_view->setAcceptDrops(false);
        QWebEnginePage* page = m_view->page();
        QObject::connect(page, &QWebEnginePage::loadingChanged, m_view,
                         [this](const QWebEngineLoadingInfo& info) { loadingChanged(info); });
        QObject::connect(page, &QWebEnginePage::featurePermissionRequested, m_view,
                         [page](const QUrl& origin, QWebEnginePage::Feature feature) {
                             page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                         });
        QObject::connect(page, &QWebEnginePage::renderProcessTerminated, m_view, [this] {
            if (onFailed) onFailed(m_view->url().toString(), kNotLoaded);
        });
    }

    ~EngineView() override { delete m_view.data(); }

    void setHost(QWidget* host) override {
        if (!m_view || m_view->parentWidget() == host) return;
        m_view->setParent(host);
        if (!host) return;
        if (!host->layout()) {
            auto* layout = new QVBoxLayout(host);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        host->layout()->addWidget(m_view);
        m_view->show();
    }

    void load(const QString& url) override {
        if (m_view) m_view->load(QUrl(url));
    }

private:
    void loadingChanged(const QWebEngineLoadingInfo& info) {
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus ||
            info.status() == QWebEngineLoadingInfo::LoadStoppedStatus)
            return;
        const QString url = info.url().toString();
        // An error answer of the server counts as a page that was not shown.
        const bool httpError =
            info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain && info.errorCode() >= 400;
        if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus && !httpError) {
            if (onLoaded) onLoaded(url);
        } else if (onFailed) {
            onFailed(url, httpError ? info.errorCode() : kNotLoaded);
        }
    }

    QPointer<QWebEngineView> m_view;
};

class EngineImpl : public webview::Engine {
public:
    EngineImpl() : m_profile(new QWebEngineProfile(QCoreApplication::instance())) {
        m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        m_profile->setUrlRequestInterceptor(new WebOnly(m_profile));
        QObject::connect(m_profile, &QWebEngineProfile::downloadRequested,
                         [](QWebEngineDownloadRequest* download) { download->cancel(); });
        QWebEngineSettings* s = m_profile->settings();
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
        s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
        s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
        s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
        s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
        s->setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, false);
        s->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    }

    std::unique_ptr<webview::View> createView() override {
        if (!m_profile) return nullptr;
        return std::make_unique<EngineView>(m_profile);
    }

private:
    QPointer<QWebEngineProfile> m_profile;
};

} // namespace

extern "C" __attribute__((visibility("default"))) webview::Engine* orvane_webview_engine(int version, QString* error) {
    if (version != webview::kInterfaceVersion) {
        if (error) *error = QStringLiteral("the library speaks interface version %1").arg(webview::kInterfaceVersion);
        return nullptr;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        if (error) *error = QStringLiteral("no application with widgets");
        return nullptr;
    }
    static EngineImpl* engine = [] {
        configureEngine();
        return new EngineImpl;
    }();
    return engine;
}
