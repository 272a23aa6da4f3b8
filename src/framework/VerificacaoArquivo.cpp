#include "VerificacaoArquivo.h"

#include "platform/ui/Dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

void MostraVerificacao(const QString& mensagem, const QString& relatorio, QWidget* parent)
{
    QDialog d(parent);
    d.setObjectName("F_VerificacaoArquivo");
    d.setWindowTitle(QString::fromUtf8("Verificação do arquivo"));
    auto* layout = new QVBoxLayout(&d);
    auto* texto = new QLabel(mensagem, &d);
    texto->setWordWrap(true);
    layout->addWidget(texto);
    auto* lista = new QPlainTextEdit(relatorio, &d);
    lista->setObjectName("lstProblemas");
    lista->setReadOnly(true);
    lista->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(lista, 1);
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Ok, &d);
    QPushButton* salvar = botoes->addButton(QString::fromUtf8("Salvar lista..."), QDialogButtonBox::ActionRole);
    salvar->setObjectName("btnSalvarLista");
    layout->addWidget(botoes);
    QObject::connect(botoes, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(salvar, &QPushButton::clicked, &d, [&] {
        const QString nome = ui::Dialogs::saveFile(QString::fromUtf8("Salvar lista de problemas"),
                                                   QString::fromUtf8("Texto (*.txt)|*.txt"), "txt");
        if (nome.isEmpty())
            return;
        QSaveFile f(nome);
        if (!f.open(QIODevice::WriteOnly) || f.write(relatorio.toUtf8()) < 0 || !f.commit())
            ui::Dialogs::error(QString::fromUtf8("Não foi possível gravar o arquivo \"%1\": %2").arg(nome, f.errorString()));
    });
    d.resize(900, 480);
    ui::Dialogs::runModal(d);
}
