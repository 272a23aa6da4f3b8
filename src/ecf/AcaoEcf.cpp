#include "AcaoEcf.h"

#include "GeradoresEcf.h"
#include "platform/db/Cursor.h"
#include "platform/db/Query.h"
#include "platform/hostdb/Routines.h"
#include "platform/hostdb/SharedRoutines.h"
#include "sped/GenerationRun.h"
#include "sped/Layouts.h"

#include <QScopeGuard>
#include <optional>

namespace ecf {

namespace {

struct Apuracao {
    bool existe = false;
    bool fechada = false;
    qlonglong empresa = 0;
    QDate dataInicial;
    int situacaoEspecial = 0;
};

Apuracao leApuracao(db::Connection& c, double id)
{
    db::Query q("SELECT CODIGO_EMPRESA, DATA_INICIAL, ECF_SIT_ESPECIAL, USUARIO_FECHAMENTO, DATA_FECHAMENTO\n"
                "  FROM APURACAO_CONTABIL WHERE ID_APURACAO_CONTABIL = :ID",
                c);
    q.bind("ID", qlonglong(id));
    Apuracao a;
    if (!q.open())
        return a;
    a.existe = true;
    a.empresa = q.value("CODIGO_EMPRESA").toLongLong();
    a.dataInicial = q.value("DATA_INICIAL").toDate();
    a.situacaoEspecial = q.value("ECF_SIT_ESPECIAL").toInt();
    a.fechada = !q.value("USUARIO_FECHAMENTO").isNull() && !q.value("DATA_FECHAMENTO").isNull();
    return a;
}

// "0001" to "0009".
bool versaoConhecida(const QString& v)
{
    return v.size() == 4 && v.startsWith(QLatin1String("000")) && v.at(3) >= QLatin1Char('1')
           && v.at(3) <= QLatin1Char('9');
}

} // namespace

QString AcaoEcf::MensagemVersaoForaDaFaixa(const QString& versao)
{
    return QString("Nenhum arquivo gerado: a versão do leiaute do SPED ECF do período (\"%1\") não está entre "
                   "0001 e 0009.")
        .arg(versao);
}

QString AcaoEcf::versaoDoPeriodo(double idApuracao)
{
    const Apuracao a = leApuracao(m_conn, idApuracao);
    if (!a.existe)
        return QString();
    return hostdb::Routines::call("ORVEX_FIS.PKG_APURACAO_CONTABIL.BUSCAVERSAOECF", {a.dataInicial, a.situacaoEspecial},
                                  m_conn)
        .toString();
}

bool AcaoEcf::exportar(double idApuracao, const QString& caminho)
{
    if (caminho.trimmed().isEmpty())
        throw RecusaEcf(RecusaEcf::Motivo::SemCaminho, QString::fromUtf8(MsgSemCaminho));
    if (!sped::hasStoredBook(m_conn, qint64(idApuracao), sped::Book::ECF))
        return false;
    // Never over the open database, a device or a folder.
    sped::checkOutputPath(m_conn, caminho);
    // The stored file already ends with its line break; it is written back unchanged.
    return sped::exportBook(m_conn, qint64(idApuracao), sped::Book::ECF, caminho);
}

AcaoEcf::Resultado AcaoEcf::gerar(double idApuracao, const QString& caminho, const Janela& janela)
{
    Resultado r;
    const Apuracao antes = leApuracao(m_conn, idApuracao);
    if (!antes.existe)
        throw RecusaEcf(RecusaEcf::Motivo::SemApuracao,
                        QString("Apuração contábil %1 não encontrada.").arg(qlonglong(idApuracao)));
    if (!antes.fechada)
        throw RecusaEcf(RecusaEcf::Motivo::NaoFechada, QString::fromUtf8(MsgNaoFechada));
    if (caminho.trimmed().isEmpty())
        throw RecusaEcf(RecusaEcf::Motivo::SemCaminho, QString::fromUtf8(MsgSemCaminho));
    // The login may generate this company's book and stamp the closing.
    try {
        sped::checkGenerationRights(m_conn, antes.empresa);
    } catch (const db::Error& e) {
        throw RecusaEcf(RecusaEcf::Motivo::NaoPermitida, e.message());
    }

    if (janela.gravaRegistro)
        janela.gravaRegistro();
    const Apuracao a = leApuracao(m_conn, idApuracao);
    r.versao = versaoDoPeriodo(idApuracao);

    if (janela.mostraMensagem)
        janela.mostraMensagem(true);
    auto esconde = qScopeGuard([&] {
        if (janela.mostraMensagem)
            janela.mostraMensagem(false);
    });

    if (!versaoConhecida(r.versao))
        return r;
    // The layout registry says which layouts are generated; the window's table (or GeradorEcf)
    // gives the generator of each.
    std::unique_ptr<TF_ExportacaoECF_9> gerador;
    if (sped::generatedLayout(sped::Book::ECF, r.versao))
        gerador = janela.criaGerador ? janela.criaGerador(r.versao) : GeradorEcf(r.versao, m_conn);
    if (!gerador)
        throw RecusaEcf(RecusaEcf::Motivo::VersaoIndisponivel,
                        QString("A geração do SPED ECF no leiaute %1 não está disponível. Este sistema gera os "
                                "leiautes %2.")
                            .arg(r.versao, sped::generatedVersions(sped::Book::ECF).join(", ")));

    // One run of the closing's ECF at a time; the output checked; the file written under a working
    // name, from one snapshot of the database; stored with the stamps; then put in place.
    std::optional<sped::GenerationRun> run;
    try {
        run.emplace(m_conn, sped::Book::ECF, qint64(idApuracao), caminho);
    } catch (const db::Error& e) {
        throw RecusaEcf(RecusaEcf::Motivo::NaoPermitida, e.message());
    }
    const QString trabalho = run->workingFile();
    if (janela.progresso)
        gerador->setProgresso(janela.progresso);
    {
        // The run reads much of the database once: a small page cache (which also bounds the
        // memory of SQLite's sorts before they spill to disk) keeps its memory flat, as in the ECD.
        const db::PageCacheLimit cache(m_conn, 8192);
        db::inReadSnapshot(m_conn, [&] { gerador->GerarArquivoECF(idApuracao, double(a.empresa), trabalho); });
    }
    r.linhas = gerador->totalLinhas();

    // The complete file replaces the closing's stored copy and the closing is stamped with the
    // database user and the server date, in one transaction, before the file takes its name.
    // The new file is checked while it is stored and put in place (both only read it).
    check::Options options;
    options.book = sped::Book::ECF;
    options.version = r.versao;
    r.verificacao = check::checkFileAlongside(trabalho, options, [&] {
        run->finish(trabalho, [&](const QString& arquivo) {
            db::inTransaction(m_conn, [&] {
                r.usuario = UsuarioBanco(m_conn);
                r.data = DataServidor(m_conn).date();
                db::Query::run("UPDATE APURACAO_CONTABIL SET USUARIO_ECF = :USUARIO, ULTIMA_DATA_GERACAO_ECF = :DATA\n"
                               " WHERE ID_APURACAO_CONTABIL = :ID",
                               {{"USUARIO", r.usuario}, {"DATA", r.data}, {"ID", qlonglong(idApuracao)}}, m_conn);
                sped::storeBookFile(m_conn, qint64(idApuracao), sped::Book::ECF, arquivo);
            });
        });
    });
    r.situacao = Situacao::Gerado;

    esconde.dismiss();
    if (janela.mostraMensagem)
        janela.mostraMensagem(false);
    // The plain success, or how many problems the check of the new file found.
    const QString problemas = check::afterGenerationMessage(QStringLiteral("ECF"), r.verificacao);
    if (problemas.isEmpty()) {
        if (janela.informa)
            janela.informa(QString::fromUtf8(MsgSucesso));
    } else if (janela.verificacao) {
        janela.verificacao(problemas, r.verificacao);
    } else if (janela.informa) {
        janela.informa(problemas);
    }
    return r;
}

} // namespace ecf
