// Qt's own texts (file dialogs, standard buttons) follow the module's language, and the program's
// icon is there for windows that have none of their own. No database is involved.
#include "support/TestDb.h"

#include "platform/ui/Language.h"
#include "platform/ui/ProgramIcon.h"

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QDialogButtonBox>
#include <gtest/gtest.h>

namespace {

struct VoltaAoPortugues {
    ~VoltaAoPortugues() { ui::Language::set(ui::Language::Portuguese); }
};

} // namespace

TEST(ToolkitLanguage, QtsDialogsSpeakTheModulesLanguage)
{
    testsupport::ensureApplication();
    VoltaAoPortugues volta;
    struct Caso {
        int idioma;
        const char* cancelar;   // the standard "Cancel" button
        bool traduzido;         // Qt's translation installed
    };
    for (const Caso& c : {Caso{ui::Language::Spanish, "Cancelar", true}, Caso{ui::Language::English, "Cancel", false},
                          Caso{ui::Language::Portuguese, "Cancelar", true}}) {
        SCOPED_TRACE(c.idioma);
        ui::Language::set(c.idioma);
        EXPECT_EQ(ui::Language::toolkitTranslated(), c.traduzido) << ui::Language::toolkitTranslationsFolder().toStdString();
        QDialogButtonBox botoes(QDialogButtonBox::Cancel);
        EXPECT_EQ(botoes.button(QDialogButtonBox::Cancel)->text().remove('&'), QString::fromUtf8(c.cancelar));
        // The file dialog's own labels.
        const QString olhar = QFileDialog::tr("Look in:");
        EXPECT_EQ(olhar == "Look in:", !c.traduzido) << olhar.toStdString();
    }
}

TEST(ToolkitLanguage, TheProgramHasAnIconOfItsOwn)
{
    testsupport::ensureApplication();
    const QIcon icone = ui::programIcon();
    ASSERT_FALSE(icone.isNull());
    for (int lado : {16, 32, 64})
        EXPECT_EQ(icone.pixmap(lado, lado).size(), QSize(lado, lado));
    ui::useProgramIcon();
    EXPECT_FALSE(QApplication::windowIcon().isNull());
}
