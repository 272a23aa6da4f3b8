#pragma once
// The closing's ECD action ("Gerar" of the "ECD" group) without a window: the checks before the
// generation, the layout version of the period, the generation of a layout 9.00 book, the stored
// copy of the file in the closing (GravaArquivoECD) and the generation stamps. The command line
// ("apuracao ecd") runs it whole; the closing window runs the same steps with its own generator
// window collecting the branches, book natures and order number.
#include "EcdGenerator90.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <set>

namespace ecd {

// A refused generation, with the system's message; nothing was generated, stored or stamped.
class RecusaEcd : public db::Error {
public:
    enum class Motivo {
        SemApuracao,         // no such closing
        NaoFechada,          // the closing is not closed
        SemCaminho,          // no output path (the window puts the focus on the path box)
        SemTermo,            // a substitute book without its term of verification
        VersaoIndisponivel,  // the period's layout is not 9.00
    };
    RecusaEcd(Motivo motivo, const QString& mensagem) : db::Error(mensagem), m_motivo(motivo) {}
    Motivo motivo() const { return m_motivo; }

private:
    Motivo m_motivo;
};

class AcaoEcd {
public:
    // What the generator window collects.
    struct Entradas {
        std::optional<QStringList> filiais;  // branch codes; default: those the window lists for the company
        std::set<int> naturezas;             // book natures 1..12; default none
        QString ordem = "1";                 // order number of the book
        EcdProgress progresso;
    };
    struct Resultado {
        QString versao;       // BUSCAVERSAOECD of the period
        QString usuario;      // USUARIO_ECD stamped
        QDate data;           // ULTIMA_DATA_GERACAO_ECD stamped (server date)
        EcdResult arquivo;
    };

    static constexpr const char* MsgNaoFechada =
        "Operação não permitida! Não existe apuração fechada no período informado.";
    static constexpr const char* MsgSemCaminho = "Operação não permitida! Informar o caminho do arquivo ECD.";
    static constexpr const char* MsgSemTermo =
        "Operação não permitida!\rÉ necessário Informar o Termo de Verificação quando a Finalidade da Escrituração "
        "for Substituta.";

    explicit AcaoEcd(db::Connection& c = db::Connection::dataBase()) : m_conn(c) {}

    // The checks before a generator opens, in the window's order (closed, path, term); answers the
    // period's layout version. Raises RecusaEcd.
    QString verifica(double idApuracao, const QString& caminho);

    // Checks, generates the layout 9.00 book into `caminho`, stores it in the closing and stamps
    // user and server date, all or nothing: a refusal raises RecusaEcd; a login without the right
    // to generate the company's book, and a failed generation, raise their error (EcdGenerator90.h)
    // and leave an earlier file at the path, the stored copy and the stamps untouched.
    Resultado gerar(double idApuracao, const QString& caminho, const Entradas& entradas);
    Resultado gerar(double idApuracao, const QString& caminho) { return gerar(idApuracao, caminho, Entradas()); }

    // Stores a generated book in the closing and stamps the closing with the database user and
    // the server date, in one transaction: both change or neither does. Answers the stamps.
    struct Carimbo {
        QString usuario;
        QDate data;
    };
    Carimbo gravaLivroGerado(double idApuracao, const QString& arquivo);

    // Stores the file as the closing's ECD (sped::storeBook, in the caller's transaction, if any);
    // db::Error when the file cannot be read, and the stored copy stays as it was.
    void GravaArquivoECD(double idApuracao, const QString& caminho);

private:
    db::Connection& m_conn;
};

} // namespace ecd
