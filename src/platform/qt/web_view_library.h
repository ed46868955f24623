// The interface of the web view library (liborvane_webview.so): the browser
// engine lives in a shared library of its own, loaded at the first page a banner
// asks for, so that the program neither links the engine nor pays for it at
// start-up. Header-only: the program and the library both build against it.
#pragma once

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace webview {

// Bumped whenever this interface changes: a library of another version is not used.
inline constexpr int kInterfaceVersion = 1;

// One page area of the engine. Events arrive from the event loop, never inside load().
class View {
public:
    virtual ~View() = default;
    // Shows the view inside `host` (filling it and following its size), or off
    // screen when `host` is null.
    virtual void setHost(QWidget* host) = 0;
    // Starts loading an http or https address; the caller has checked the scheme.
    virtual void load(const QString& url) = 0;

    // The page and its frames have loaded: `url` is the address shown.
    std::function<void(const QString& url)> onLoaded;
    // The page could not be shown: `status` is the HTTP status of an error answer,
    // else kNotLoaded.
    std::function<void(const QString& url, int status)> onFailed;
    static constexpr int kNotLoaded = -1;
};

// The engine, made once per process; it stays for the process's life.
class Engine {
public:
    virtual ~Engine() = default;
    virtual std::unique_ptr<View> createView() = 0;
};

// The library's one export: the engine for interface `version`, or null with the
// reason in `error` (another version, or an engine that cannot start).
using CreateEngineFunction = Engine* (*)(int version, QString* error);
inline constexpr const char* kFactorySymbol = "orvane_webview_engine";

} // namespace webview
