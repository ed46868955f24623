// The Qt view of the toolkit: realises a form as a real top-level window that
// paints the model, keeps it in step with every change, and turns real mouse
// and key input into the model's events.
#pragma once

#include "ui/form.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>

class QEventLoop;
class QWidget;

namespace ui::qt {

struct MainWindow;

class QtViewFactory : public ViewFactory {
public:
    QtViewFactory();
    ~QtViewFactory() override;
    std::unique_ptr<FormObserver> realise(Form& form) override;
    // The windows of the other forms realised here are transient for the main
    // form's window.
    void setMainForm(const Form& form) override;
    // Receives a run-time error that an event handler let escape; the event loop goes on.
    std::function<void(const QString& message)> onUnhandledError;

private:
    // Shared with every view made here: a view may outlive the factory's use of it.
    std::shared_ptr<MainWindow> m_main;
};

// Show 1: a nested event loop, the window application-modal, until the form hides or unloads.
class QtModalLoop : public ModalLoop {
public:
    void runModal(Form& form) override;
    void endModal(Form& form) override;

private:
    std::map<Form*, QEventLoop*> m_loops;
};

// The top-level window of a form realised by the Qt view; nullptr otherwise.
QWidget* windowOf(const Form& form);
// The widget of a windowed control (picture box, list box, text box, button, frame); nullptr otherwise.
QWidget* widgetOf(const Control& control);

} // namespace ui::qt
