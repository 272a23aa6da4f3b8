#include "Language.h"

#include <QCoreApplication>
#include <QTranslator>
#include <memory>

namespace ui {

namespace {
int g_language = Language::Portuguese;
std::unique_ptr<QTranslator>& translator()
{
    static std::unique_ptr<QTranslator> t;
    return t;
}
} // namespace

void Language::set(int language)
{
    if (language != Spanish && language != English)
        language = Portuguese;
    if (translator()) {
        QCoreApplication::removeTranslator(translator().get());   // the windows go back to Portuguese
        translator().reset();
    }
    g_language = language;
    if (language != Portuguese) {
        auto t = std::make_unique<QTranslator>();
        // Compiled from src/framework/translations into the resources.
        const QString file = language == Spanish ? ":/i18n/apuracao_es.qm" : ":/i18n/apuracao_en.qm";
        if (t->load(file)) {
            QCoreApplication::installTranslator(t.get());
            translator() = std::move(t);
        }
    }
    // The windows are told at once, not at the next turn of the event loop.
    if (QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

int Language::current() { return g_language; }

} // namespace ui
