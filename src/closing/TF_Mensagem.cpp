#include "TF_Mensagem.h"

#include <QCoreApplication>
#include <QVBoxLayout>

TF_Mensagem::TF_Mensagem(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
{
    setObjectName("F_Mensagem");
    auto* l = new QVBoxLayout(this);
    lblMensagem = new QLabel(tr("Aguarde..."), this);
    lblMensagem->setObjectName("lblMensagem");
    QFont f = lblMensagem->font();
    f.setBold(true);
    lblMensagem->setFont(f);
    lblMensagem2 = new QLabel(this);
    lblMensagem2->setObjectName("lblMensagem2");
    l->addWidget(lblMensagem);
    l->addWidget(lblMensagem2);
    setFixedSize(320, 90);
}

void TF_Mensagem::mostraMensagem(bool ativa, const QString& tipoArquivo)
{
    setWindowTitle(QString::fromUtf8("Apuração Contábil"));
    if (ativa) {
        lblMensagem2->setText(tr("Gerando arquivo ") + tipoArquivo + "...");
        show();
        raise();
        QCoreApplication::processEvents();
    } else if (isVisible()) {
        hide();
    }
}
