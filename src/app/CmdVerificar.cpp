// apuracao verificar ARQUIVO [--tipo ECD|ECF] [--versao V]: checks an ECD or ECF file (ours or
// not) against its layout and the book's own arithmetic. Problems go to standard output as they
// are found, one per line, then the summary. Exit 0 without errors (warnings allowed), 1 with
// errors, 2 when the file cannot be read as a SPED file or the command line is wrong.
#include "Commands.h"

#include "check/Checker.h"

#include <cstdio>

namespace app {

int cmdVerificar(const QStringList& args)
{
    QCommandLineParser p;
    const QCommandLineOption tipo("tipo", "ECD ou ECF (sem ela: o registro 0000)", "ECD|ECF"),
        versao("versao", "versão do leiaute (sem ela: I010 ou 0000)", "V");
    p.addPositionalArgument("ARQUIVO", "arquivo do SPED ECD ou ECF");
    // The file is the one positional argument: take it out before the common parser, which
    // refuses stray arguments.
    QStringList rest;
    QString file;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a.startsWith('-')) {
            rest << a;
            if (!a.contains('=') && i + 1 < args.size() && (a == "--tipo" || a == "--versao" || a == "-tipo" ||
                                                             a == "-versao"))
                rest << args[++i];
        } else if (file.isEmpty()) {
            file = a;
        } else {
            rest << a;
        }
    }
    if (!parseOptions(p, "verificar", rest, {tipo, versao}))
        return 2;
    if (file.isEmpty()) {
        std::fprintf(stderr, "Informe o arquivo: apuracao verificar ARQUIVO [--tipo ECD|ECF] [--versao V]\n");
        return 2;
    }
    check::Options options;
    if (p.isSet(tipo)) {
        const QString t = p.value(tipo).toUpper();
        if (t != "ECD" && t != "ECF") {
            std::fprintf(stderr, "--tipo deve ser ECD ou ECF.\n");
            return 2;
        }
        options.book = t == "ECD" ? sped::Book::ECD : sped::Book::ECF;
    }
    options.version = p.value(versao);
    options.onProblem = [](const check::Problem& problem) {
        std::printf("%s\n", check::problemLine(problem).toLocal8Bit().constData());
    };
    const check::Report r = check::checkFile(file, options);
    if (!r.readable) {
        std::fprintf(stderr, "%s\n", check::summary(r).toLocal8Bit().constData());
        return 2;
    }
    for (auto it = r.notKept.cbegin(); it != r.notKept.cend(); ++it)
        std::printf("... e mais %d problemas da regra %s\n", it.value(), it.key().toLocal8Bit().constData());
    std::printf("%s\n", check::summary(r).toLocal8Bit().constData());
    return r.errors > 0 ? 1 : 0;
}

} // namespace app
