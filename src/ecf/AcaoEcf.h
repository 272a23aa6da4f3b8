#pragma once
// The closing's ECF action ("Gerar" of the "ECF" group): checks, layout version of the period,
// generation, stored copy of the file in the closing and the generation stamps. The closing
// detail window and the command line ("apuracao ecf") run the same code; the window supplies its
// record save, its progress notice and its message box through AcaoEcf::Janela.
#include "check/Checker.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"

#include <QDate>
#include <QString>
#include <functional>
#include <memory>

namespace ecf {

class TF_ExportacaoECF_9;

// A refused generation, with the system's message; nothing was generated, stored or stamped.
class RecusaEcf : public db::Error {
public:
    enum class Motivo {
        NaoFechada,          // the closing is not closed
        SemCaminho,          // no output path (the window puts the focus on the path box)
        VersaoIndisponivel,  // a layout 0001 to 0008: this system generates 0009 only
        SemApuracao,         // no such closing
        CadastroIncompleto,  // the closing's company lacks what record 0000 needs
        NaoPermitida,        // the login may not, another run of the closing goes on, or the output may not be written
    };
    RecusaEcf(Motivo motivo, const QString& mensagem) : db::Error(mensagem), m_motivo(motivo) {}
    Motivo motivo() const { return m_motivo; }

private:
    Motivo m_motivo;
};

class AcaoEcf {
public:
    // What the closing window lends the action; every hook is optional.
    struct Janela {
        std::function<void()> gravaRegistro;            // save the record being edited, back to edit state
        std::function<void(bool ativa)> mostraMensagem;  // progress notice "Gerando arquivo ECF"
        std::function<void(const QString&)> informa;     // information box of a successful run
        // Instead of `informa` when the check of the new file found problems: the message and the
        // report (a window lists them with a way to save the list).
        std::function<void(const QString&, const check::Report&)> verificacao;
        std::function<void(const QString&)> progresso;   // step of the generation ("Bloco K")
        // The generator of the period's layout (the closing window's table of generator classes);
        // without it the generator comes from GeradorEcf (GeradoresEcf.h).
        std::function<std::unique_ptr<TF_ExportacaoECF_9>(const QString& versao)> criaGerador;
    };

    enum class Situacao {
        Gerado,          // file written, stored in the closing, closing stamped
        VersaoForaDaFaixa,  // the period's version is outside "0001".."0009": nothing done
    };
    struct Resultado {
        Situacao situacao = Situacao::VersaoForaDaFaixa;
        QString versao;   // BUSCAVERSAOECF of the period
        QString usuario;  // USUARIO_ECF stamped
        QDate data;       // ULTIMA_DATA_GERACAO_ECF stamped (server date)
        int linhas = 0;   // lines of the file
        // The check of the new file (src/check): a book with problems is still written and stored.
        check::Report verificacao;
    };

    static constexpr const char* MsgNaoFechada =
        "A Apuração Contábil precisa estar fechada para gerar o arquivo do SPED ECF!";
    static constexpr const char* MsgSemCaminho = "É necessário informar o Caminho! Por favor, verifique!";
    static constexpr const char* MsgSucesso = "O arquivo do SPED ECF foi gerado com sucesso!";
    static constexpr const char* MsgSemArquivo = "Não foi encontrado o arquivo gerado para a transmissão do SPED ECF!";
    static constexpr const char* MsgExportado = "Arquivo Exportado com sucesso!";
    // A period whose layout version is outside "0001".."0009": nothing is generated.
    static QString MensagemVersaoForaDaFaixa(const QString& versao);

    explicit AcaoEcf(db::Connection& c = db::Connection::dataBase()) : m_conn(c) {}

    // Generates the ECF of closing `idApuracao` into `caminho`. Refusals raise RecusaEcf; a
    // failed generation raises its error and leaves an earlier file at the path, the closing's
    // stored copy and its stamps untouched.
    Resultado gerar(double idApuracao, const QString& caminho, const Janela& janela = {});

    // Export of the stored file ("Exportar"): writes the closing's stored ECF (sped::exportBook) to
    // `caminho` byte for byte, replacing the file only when complete. False when nothing is stored
    // (the window warns with MsgSemArquivo); RecusaEcf SemCaminho for a blank path.
    bool exportar(double idApuracao, const QString& caminho);

    // The layout version of a closing's period (start date and special situation).
    QString versaoDoPeriodo(double idApuracao);

private:
    db::Connection& m_conn;
};

} // namespace ecf
