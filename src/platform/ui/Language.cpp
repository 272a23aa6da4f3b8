#include "Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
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
// Qt's own texts (file dialogs, standard buttons, context menus of the edits).
std::unique_ptr<QTranslator>& toolkitTranslator()
{
    static std::unique_ptr<QTranslator> t;
    return t;
}
} // namespace

QString Language::toolkitTranslationsFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

bool Language::toolkitTranslated() { return toolkitTranslator() != nullptr; }

void Language::set(int language)
{
    if (language != Spanish && language != English)
        language = Portuguese;
    for (std::unique_ptr<QTranslator>* t : {&translator(), &toolkitTranslator()})
        if (*t) {
            QCoreApplication::removeTranslator(t->get());   // the windows go back to Portuguese
            t->reset();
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
    // Qt's texts follow, English being Qt's own (Debian's qt6-translations-l10n holds the rest).
    if (language != English) {
        auto t = std::make_unique<QTranslator>();
        const QLocale locale(language == Spanish ? QStringLiteral("es_ES") : QStringLiteral("pt_BR"));
        if (t->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), toolkitTranslationsFolder())) {
            QCoreApplication::installTranslator(t.get());
            toolkitTranslator() = std::move(t);
        }
    }
    // The windows are told at once, not at the next turn of the event loop.
    if (QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

int Language::current() { return g_language; }

} // namespace ui
