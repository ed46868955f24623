#include "platform/qt/qt_web_pages.h"

#include "ui/controls.h"
#include "ui/qt/qt_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QOpenGLContext>
#include <QTimer>
#include <QUrl>

#include <cstdio>

#include <dlfcn.h>

// Qt GUI's global share context, which the web engine reads (exported by Qt GUI).
QOpenGLContext* qt_gl_global_share_context();
void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace platform {

namespace {

// The engine checks, as its library is loaded, for the share context that
// Qt::AA_ShareOpenGLContexts would make at start-up (and warns without it). It is
// made here instead, just before that load: a start-up without banners pays nothing.
void makeShareContext() {
    if (qt_gl_global_share_context()) return;
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->create();
    qt_gl_set_global_share_context(context);
}

} // namespace

// One page area: its view is made at the area's first web address and lives as
// long as the area's navigator does.
struct QtWebPages::Area {
    ui::WebBrowser* area = nullptr;
    std::unique_ptr<webview::View> view;
};

QtWebPages::QtWebPages(QString libraryPath) : m_libraryPath(std::move(libraryPath)) {}

QtWebPages::~QtWebPages() = default;

QString QtWebPages::besideProgram() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/liborvane_webview.so");
}

void QtWebPages::attach(ui::WebBrowser& area) {
    auto state = std::make_shared<Area>();
    state->area = &area;
    area.navigator = [this, state](const QString& url) { navigate(state, url); };
}

void QtWebPages::navigate(const std::shared_ptr<Area>& state, const QString& url) {
    const QUrl address(url, QUrl::StrictMode);
    // The rule holds for every address, also once the area's view is made.
    if (!isWebAddress(address)) return reportNotShown(state, url);
    if (!state->view) makeView(state);
    if (!state->view) return reportNotShown(state, url);
    // The area's window is made when its form is shown; until then the page loads off screen.
    state->view->setHost(ui::qt::widgetOf(*state->area));
    state->view->load(address.toString());
}

bool QtWebPages::isWebAddress(const QUrl& address) {
    return address.isValid() && !address.host().isEmpty() &&
           (address.scheme() == QLatin1String("http") || address.scheme() == QLatin1String("https")) &&
           address.toEncoded().size() <= kMaxAddressBytes;
}

void QtWebPages::makeView(const std::shared_ptr<Area>& state) {
    webview::Engine* pages = engine();
    if (!pages) return;
    state->view = pages->createView();
    if (!state->view) return;
    Area* a = state.get();
    state->view->onLoaded = [a](const QString& shown) {
        if (a->area->DownloadComplete) a->area->DownloadComplete();
        if (a->area->DocumentComplete) a->area->DocumentComplete(shown);
    };
    state->view->onFailed = [a](const QString& failed, int status) {
        if (a->area->NavigateError) a->area->NavigateError(failed, status);
    };
}

void QtWebPages::reportNotShown(const std::shared_ptr<Area>& state, const QString& url) {
    std::weak_ptr<Area> alive = state;
    QTimer::singleShot(0, &m_context, [alive, url] {
        const std::shared_ptr<Area> a = alive.lock();
        if (a && a->area->NavigateError) a->area->NavigateError(url, kPageNotShown);
    });
}

webview::Engine* QtWebPages::engine() {
    if (m_tried) return m_engine;
    m_tried = true;
    m_engine = loadEngine();
    if (!m_engine) std::fprintf(stderr, "orvane: web banners are off (%s)\n", qPrintable(m_error));
    return m_engine;
}

webview::Engine* QtWebPages::loadEngine() {
    if (!QDir::isAbsolutePath(m_libraryPath)) {
        m_error = QStringLiteral("%1 is not an absolute path").arg(m_libraryPath);
        return nullptr;
    }
    makeShareContext();
    void* handle = dlopen(QFile::encodeName(m_libraryPath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        m_error = QString::fromLocal8Bit(dlerror());
        return nullptr;
    }
    auto create = reinterpret_cast<webview::CreateEngineFunction>(dlsym(handle, webview::kFactorySymbol));
    if (!create) {
        m_error = QStringLiteral("%1 has no %2").arg(m_libraryPath, QLatin1String(webview::kFactorySymbol));
        return nullptr;
    }
    // The library stays loaded for the process's life: the engine must outlive every page.
    webview::Engine* engine = create(webview::kInterfaceVersion, &m_error);
    if (!engine && m_error.isEmpty()) m_error = QStringLiteral("the engine did not start");
    return engine;
}

} // namespace platform
