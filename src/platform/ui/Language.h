#pragma once
// The language of the module's windows: 1 Portuguese (the texts as written), 2 Spanish, 3 English.
// Setting it installs the translation of the base windows and dialogs; every open window switches
// its captions, hints and messages at once (Qt's LanguageChange).
namespace ui {

class Language {
public:
    enum { Portuguese = 1, Spanish = 2, English = 3 };
    // Any other number is Portuguese.
    static void set(int language);
    static int current();
};

} // namespace ui
