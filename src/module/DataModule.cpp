#include "DataModule.h"

#include "platform/db/Query.h"
#include "platform/ui/Language.h"
#include "platform/db/Error.h"
#include "platform/hostdb/Routines.h"
#include "platform/hostdb/Schema.h"
#include "platform/hostdb/SharedRoutines.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QSqlDatabase>
#include <QTranslator>

namespace {

// Translations of the toolkit's own texts read from an INI file: one group per language; the
// second group of the file is the one in use.
class IniTranslator : public QTranslator {
public:
    explicit IniTranslator(const QString& file)
    {
        QSettings ini(file, QSettings::IniFormat);
        const QStringList groups = ini.childGroups();
        if (groups.size() < 2)
            return;
        ini.beginGroup(groups.at(1));
        for (const QString& key : ini.childKeys())
            m_texts.insert(key, ini.value(key).toString());
        ini.endGroup();
    }
    bool isEmpty() const override { return m_texts.isEmpty(); }
    QString translate(const char*, const char* sourceText, const char*, int) const override
    {
        return m_texts.value(QString::fromUtf8(sourceText));
    }

private:
    QHash<QString, QString> m_texts;
};

} // namespace

TDataModule_Library::TDataModule_Library() { DataModuleCreate(); }

TDataModule_Library::~TDataModule_Library()
{
    if (m_localizer && QCoreApplication::instance())
        QCoreApplication::removeTranslator(m_localizer.get());
}

QString TDataModule_Library::hostProgramFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

void TDataModule_Library::DataModuleCreate()
{
    const QString path = QDir(hostProgramFolder()).filePath("traducaodevexpress.ini");
    if (!QFileInfo::exists(path))
        return;
    auto t = std::make_unique<IniTranslator>(path);
    if (t->isEmpty() || !QCoreApplication::instance())
        return;
    QCoreApplication::installTranslator(t.get());
    m_localizer = std::move(t);
}

void TDataModule_Library::Sync(const QSqlDatabase& host)
{
    db::Connection& c = Database1();
    // Let go of a previous handle; the host's session itself stays open.
    c.release();
    if (!host.isValid() || !host.isOpen())
        throw db::Error("A conexão do programa hospedeiro não está aberta.");
    c.adopt(host);
    hostdb::prepareSession(c);
    const QString linhas = LeParametrosSessao(c);
    c.parameters() = linhas.isEmpty() ? QStringList() : linhas.split('\n');

    // On SQLite, which has no users, the login handed over is the session's user.
    const QString login = c.parameter("USER NAME");
    if (!login.isEmpty() && c.kind() == db::Kind::SQLite)
        db::Query::run("UPDATE SESSAO_ORVEX SET USUARIO = :USUARIO WHERE ID = 1", {{"USUARIO", login.toUpper()}}, c);

    bool ok = false;
    int lang = c.parameter("LANGUAGE").trimmed().toInt(&ok);
    if (!ok || lang < 1 || lang > 3)
        lang = 1;
    m_language = lang;
    ui::Language::set(lang);
}

void TDataModule_Library::Release()
{
    Database1().release();
}

void TDataModule_Library::SetEmpresa(double codigoEmpresa)
{
    hostdb::Routines::call("ORVEX.PKG_ORVEX.SET_EMPRESA", {codigoEmpresa}, Database1());
}
