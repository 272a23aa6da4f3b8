#pragma once
// The language of the module's windows: 1 Portuguese (the texts as written), 2 Spanish, 3 English.
// Setting it installs the translation of the base windows and dialogs, and Qt's own translation of
// the toolkit's texts (file dialogs, standard buttons) for Portuguese and Spanish; every open window
// switches its captions, hints and messages at once (Qt's LanguageChange).
#include <QString>

namespace ui {

class Language {
public:
    enum { Portuguese = 1, Spanish = 2, English = 3 };
    // Any other number is Portuguese.
    static void set(int language);
    static int current();
    // Where Qt's translations are read (Qt's own folder).
    static QString toolkitTranslationsFolder();
    // Qt's translation for the current language is installed (false for English, and when the
    // translations are not installed).
    static bool toolkitTranslated();
};

} // namespace ui
