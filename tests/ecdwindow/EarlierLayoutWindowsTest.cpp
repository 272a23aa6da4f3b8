// The ECD windows of the earlier layouts, opened from the "Gerar" of a closing of their year: the
// closing's layout picks the window, the window writes and stores the book in its layout, and the
// windows of 4.00, 3.00 and 1.00 carry what only they give (finality, hash, institution).
#include "closing/ClosingWindowTest.h"

#include "closing/GrupoECD.h"
#include "closing/TF_ApuracaoContabilDetalhe.h"
#include "ecd/TF_ExportacaoECD_Anteriores.h"
#include "platform/hostdb/Demo.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QFile>
#include <QTemporaryDir>

using namespace closingtest;
namespace demo = hostdb::demo;

namespace {

QByteArray lines(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray record(const QByteArray& book, const QByteArray& reg)
{
    const qsizetype at = book.indexOf("|" + reg + "|");
    return at < 0 ? QByteArray() : book.mid(at, book.indexOf('\r', at) - at);
}

closing::GrupoECD& grupoEcd(TF_ApuracaoContabilDetalhe& d) { return *d.findChild<closing::GrupoECD*>("GrupoECD"); }

} // namespace

class EarlierLayoutWindows : public closingtest::ClosingWindowTest {
protected:
    QTemporaryDir m_folder;
};

TEST_P(EarlierLayoutWindows, EachClosingOpensTheWindowOfItsLayout)
{
    const struct {
        int year;
        const char* window;
        const char* title;
        const char* version;
        bool finality;     // the four finalities with the hash of the replaced book
        bool hidesFinality;
    } cases[] = {
        {2019, "F_ExportacaoECD_80", "Escrituração Contábil Digital Versão 8.0", "8.00", false, false},
        {2016, "F_ExportacaoECD_50", "Escrituração Contábil Digital Versão 5.0", "5.00", false, false},
        {2015, "F_ExportacaoECD_40", "Escrituração Contábil Digital Versão 4.0", "4.00", true, false},
        {2012, "F_exportacaoECD", "Escrituração Contábil Digital", "1.00", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        const int id = demo::apuracaoConsultoria(c.year);
        const QString path = m_folder.filePath(QString("ECD_%1.txt").arg(c.year));
        naApuracao(demo::EmpresaConsultoria, id, [&](TF_ApuracaoContabilDetalhe& d) {
            EXPECT_EQ(d.txtVersaoECD->text(), c.version);
            d.edtCaminhoECD->setText(path);
            bool shown = false;
            dialogo().onModal(c.window, [&](QDialog& dlg) {
                shown = true;
                auto& w = static_cast<TF_ExportacaoECD_90&>(dlg);
                QApplication::processEvents();
                EXPECT_EQ(w.windowTitle(), t(c.title));
                EXPECT_EQ(w.DBLookupComboBox1->keyValue().toInt(), demo::EmpresaConsultoria);
                EXPECT_EQ(w.cxDateEdit1->date(), QDate(c.year, 1, 1));
                EXPECT_TRUE(w.MemoFilial->toPlainText().split('\n').contains("0"));
                EXPECT_EQ(w.rdgFinalidade->isHidden(), c.hidesFinality);
                if (c.finality) {
                    auto& w40 = static_cast<TF_ExportacaoECD_40&>(dlg);
                    EXPECT_EQ(w40.ComboBox2->currentIndex(), 0);
                    EXPECT_EQ(w40.cxRadioGroup2->itemIndex(), 0);
                    w.rdgFinalidade->setItemIndex(3);
                    EXPECT_TRUE(w.edtHash->isEnabled());
                    EXPECT_TRUE(w.edtHash->text().isEmpty());
                    w.edtHash->setText("ABCDEF0123456789ABCDEF0123456789ABCDEF01");
                }
                w.Edit2->setText("3");
                w.B_Visualiza->click();
                EXPECT_EQ(mensagens().count(t("Processamento Concluído!")), 1)
                    << mensagens().join(" / ").toStdString() << dialogo().modalWindows.join(",").toStdString();
                dialogo().shown.clear();
                w.B_Sair->click();
            });
            grupoEcd(d).btnGerarECD->click();
            EXPECT_TRUE(shown);
        });
        const QByteArray book = lines(path);
        EXPECT_EQ(record(book, "I010"), "|I010|G|" + QByteArray(c.version) + "|");
        EXPECT_TRUE(record(book, "I030").contains("|TERMO DE ABERTURA|3|"));
        if (c.finality) {
            EXPECT_TRUE(record(book, "0000").contains("|3|ABCDEF0123456789ABCDEF0123456789ABCDEF01|")) << record(book, "0000").toStdString();
        }
        EXPECT_EQ(storedBook(id, sped::Book::ECD).toByteArray(), book);
    }
}

// A book the check of its new file finds problems in is still written and stored; the window lists
// the problems and saves the list where the user says.
TEST_P(EarlierLayoutWindows, ProblemsOfTheNewBookAreListedAndTheListCanBeSaved)
{
    const int id = demo::apuracaoConsultoria(2015);
    const QString path = m_folder.filePath("ECD_2015.txt"), list = m_folder.filePath("problemas.txt");
    QString shownList;
    naApuracao(demo::EmpresaConsultoria, id, [&](TF_ApuracaoContabilDetalhe& d) {
        d.edtCaminhoECD->setText(path);
        dialogo().onModal("F_ExportacaoECD_40", [&](QDialog& dlg) {
            auto& w = static_cast<TF_ExportacaoECD_90&>(dlg);
            QApplication::processEvents();
            w.rdgFinalidade->setItemIndex(1);
            w.edtHash->setText("ABC");   // a hash is forty hexadecimal digits
            w.Edit2->setText("1");
            w.B_Visualiza->click();
            w.B_Sair->click();
        });
        dialogo().onModal("F_VerificacaoArquivo", [&](QDialog& dlg) {
            shownList = dlg.findChild<QPlainTextEdit*>("lstProblemas")->toPlainText();
            dialogo().answerFile(list);
            dlg.findChild<QPushButton*>("btnSalvarLista")->click();
        });
        grupoEcd(d).btnGerarECD->click();
    });
    EXPECT_TRUE(shownList.contains("COD_HASH_SUB")) << shownList.toStdString();
    EXPECT_FALSE(mensagens().contains(t("Processamento Concluído!")));
    EXPECT_EQ(QString::fromUtf8(lines(list)), shownList);
    const QByteArray book = lines(path);
    EXPECT_TRUE(record(book, "0000").contains("|1|ABC|"));
    EXPECT_EQ(storedBook(id, sped::Book::ECD).toByteArray(), book);
}

APURACAO_DB_TESTS(EarlierLayoutWindows);
