#pragma once
// The error window: the application's exception handler. It shows the database's wording of an
// error (PKG_ERRO.MENSAGEM_ERRO) and keeps the raw text for "Copiar informações técnicas". Errors
// of the online accounting posting ("CTB_ONLINE" in the text) go to the inconsistency list instead.
//
//   F_Erro = new TF_Erro();
//   F_Erro->Instala();          // at DBSync: every uncaught error of a window action comes here
#include <QDialog>
#include <QString>
#include <exception>

class QAction;
class QMenu;
class QPlainTextEdit;
class QToolButton;

class TF_Erro : public QDialog {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget* parent = nullptr);
    ~TF_Erro() override;

    // The exception handler: shows the error's wording (or routes an online-posting error).
    void Translate(QObject* Sender, const std::exception& E);
    // Makes Translate the process-wide exception handler (ui::ExceptionHandler).
    void Instala();

    QPlainTextEdit* Memo1;
    QToolButton* SpeedButton1;
    QMenu* PopupMenu1;
    QAction* Copiarinformaestcnicas1;
    QAction* Fechar1;
    QString sMensagemTecnica;

    // "Copiar informações técnicas": both texts on the clipboard under their headings.
    void CopiarInformacoesTecnicas();
    // The text that goes to the clipboard.
    QString InformacoesTecnicas() const;

protected:
    void changeEvent(QEvent* e) override;

private:
    void inconsistenciaContabil();
    void applyTexts();
    bool m_installed = false;
};
