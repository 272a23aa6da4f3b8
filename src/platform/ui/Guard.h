#pragma once
// Exceptions never cross Qt's event loop. Every action of a window (button, menu entry, key,
// focus change, dataset handler started by the user) runs inside ui::guard, which
//  - lets db::Abort end the action silently (its message was already shown),
//  - hands any other exception to the process-wide ui::ExceptionHandler (the error window once
//    the module installed it at DBSync; a plain error box before that).
//
//   ui::onClick(B_Novo, this, [this] { B_NovoClick(); });
//   ui::connectGuarded(grid, &QTableView::doubleClicked, this, [this](const QModelIndex&) { ... });
#include <QAbstractButton>
#include <QAction>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>

namespace ui {

class ExceptionHandler {
public:
    using Handler = std::function<void(QObject* sender, const std::exception& e)>;
    // Installs the handler; an empty one puts the plain error box back.
    static void install(Handler h);
    static bool installed();
    // Shows an exception through the handler. Never throws.
    static void handle(QObject* sender, const std::exception& e);
};

// Runs an action; false when it ended with an exception (already handled) or an abort.
template <typename F>
bool guard(QObject* sender, F&& action) noexcept;

// Connects a signal to an action that runs guarded.
template <typename Sender, typename Signal, typename F>
QMetaObject::Connection connectGuarded(Sender* sender, Signal signal, QObject* context, F action)
{
    return QObject::connect(sender, signal, context, [sender, action](auto&&... args) {
        guard(sender, [&] { action(args...); });
    });
}

// A button's click and a menu entry's trigger, guarded.
QMetaObject::Connection onClick(QAbstractButton* b, QObject* context, std::function<void()> action);
QMetaObject::Connection onTrigger(QAction* a, QObject* context, std::function<void()> action);

namespace detail {
void handleUnknown(QObject* sender) noexcept;
}

} // namespace ui

#include "platform/db/Error.h"

template <typename F>
bool ui::guard(QObject* sender, F&& action) noexcept
{
    try {
        action();
        return true;
    } catch (const db::Abort&) {
        // silent: the refusal was shown already
    } catch (const std::exception& e) {
        ExceptionHandler::handle(sender, e);
    } catch (...) {
        detail::handleUnknown(sender);
    }
    return false;
}
