#pragma once
// The module's data module: the connection "Data_Base" adopted from the host, the connection
// parameters the host handed over, the active language and the toolkit translation file.
#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>
#include <memory>

class QTranslator;
class QSqlDatabase;

class TDataModule_Library {
public:
    TDataModule_Library();
    ~TDataModule_Library();

    db::Connection& Database1() { return db::Connection::dataBase(); }

    // Loads "traducaodevexpress.ini" beside the host's program when it exists.
    void DataModuleCreate();
    bool localizerActive() const { return m_localizer != nullptr; }

    // Adopts the host's session, takes its hand-over parameters and sets the language.
    void Sync(const QSqlDatabase& host);
    // Lets go of the host's session without closing it.
    void Release();

    // Makes a company the session's current company.
    void SetEmpresa(double codigoEmpresa);

    int activeLanguage() const { return m_language; }

    // Folder of the host's program (the translation file is looked for there).
    static QString hostProgramFolder();

private:
    int m_language = 1;
    std::unique_ptr<QTranslator> m_localizer;
};
