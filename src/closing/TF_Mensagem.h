#pragma once
// The progress window of the generations: a small non-modal window captioned "Apuração Contábil"
// with "Aguarde..." and the file being generated.
#include <QLabel>
#include <QWidget>

class TF_Mensagem : public QWidget {
    Q_OBJECT
public:
    explicit TF_Mensagem(QWidget* parent = nullptr);
    QLabel* lblMensagem;
    QLabel* lblMensagem2;
    // Shows "Gerando arquivo <tipoArquivo>..." (ativa) or hides the window.
    void mostraMensagem(bool ativa, const QString& tipoArquivo);
};
