#include "Guard.h"

#include "Dialogs.h"

#include <QDebug>

namespace ui {

namespace {
ExceptionHandler::Handler& handler()
{
    static ExceptionHandler::Handler h;
    return h;
}
bool& handling()
{
    static bool busy = false;
    return busy;
}
} // namespace

void ExceptionHandler::install(Handler h) { handler() = std::move(h); }

bool ExceptionHandler::installed() { return bool(handler()); }

void ExceptionHandler::handle(QObject* sender, const std::exception& e)
{
    const QString text = db::exceptionText(e);
    // A failure inside the handler itself is shown plainly, never handled again.
    if (handler() && !handling()) {
        handling() = true;
        try {
            handler()(sender, e);
            handling() = false;
            return;
        } catch (const std::exception& inner) {
            handling() = false;
            qWarning() << "exception handler failed:" << db::exceptionText(inner);
        } catch (...) {
            handling() = false;
        }
    }
    try {
        Dialogs::error(text);
    } catch (...) {
        qWarning() << "unhandled error:" << text;
    }
}

namespace detail {
void handleUnknown(QObject* sender) noexcept
{
    ExceptionHandler::handle(sender, db::Error(QStringLiteral("Erro desconhecido.")));
}
} // namespace detail

QMetaObject::Connection onClick(QAbstractButton* b, QObject* context, std::function<void()> action)
{
    return QObject::connect(b, &QAbstractButton::clicked, context,
                            [b, action] { guard(b, action); });
}

QMetaObject::Connection onTrigger(QAction* a, QObject* context, std::function<void()> action)
{
    return QObject::connect(a, &QAction::triggered, context, [a, action] { guard(a, action); });
}

} // namespace ui
