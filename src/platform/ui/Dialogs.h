#pragma once
// The one way the module shows a dialog: message boxes (kind, caption, text, buttons), file and
// folder pickers, the printer choice and every modal window (the search window included). The
// production service shows Qt's dialogs; a test installs ui::ScriptedDialogs, which answers from
// a script and records what was shown.
#include <QFlags>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QDialog;
class QPrinter;
class QWidget;

namespace ui {

enum class MsgKind { Warning, Error, Information, Confirmation };

enum class Answer { None = 0, Ok = 1, Cancel = 2, Yes = 4, No = 8 };
Q_DECLARE_FLAGS(Buttons, Answer)
Q_DECLARE_OPERATORS_FOR_FLAGS(Buttons)

struct Message {
    MsgKind kind = MsgKind::Information;
    QString caption;        // empty: the kind's usual caption
    QString text;
    Buttons buttons = Answer::Ok;
};

struct FileRequest {
    enum Mode { Open, Save, Folder } mode = Open;
    QString title;
    QString filter;         // "Excel XLSX (*.xlsx)|*.XLSX|Excel XLS (*.xls)|*.XLS" or Qt's own form
    QString defaultSuffix;
    QString directory;
};

class DialogService {
public:
    virtual ~DialogService() = default;
    virtual Answer message(const Message& m) = 0;
    // Empty text when cancelled.
    virtual QString file(const FileRequest& r) = 0;
    // Runs a window modally; returns its result (QDialog::Accepted / Rejected).
    virtual int runModal(QDialog& d) = 0;
    // Lets the user choose and set up a printer; false when cancelled.
    virtual bool choosePrinter(QPrinter& p, QWidget* parent) = 0;
};

// Shows Qt's dialogs.
class QtDialogs : public DialogService {
public:
    Answer message(const Message& m) override;
    QString file(const FileRequest& r) override;
    int runModal(QDialog& d) override;
    bool choosePrinter(QPrinter& p, QWidget* parent) override;
};

// Answers from a script and records what was shown. Modal windows are shown, handed to the
// handler registered for their object name (which may type, click and close them), and then
// closed with "rejected" when still open.
class ScriptedDialogs : public DialogService {
public:
    Answer message(const Message& m) override;
    QString file(const FileRequest& r) override;
    int runModal(QDialog& d) override;
    bool choosePrinter(QPrinter& p, QWidget* parent) override;

    // Next answers, in order. Without one, a box with only OK is answered OK; any other box is
    // answered with its escape button (Cancel, else No) and counted in `unanswered`.
    void answer(Answer a) { answers.push_back(a); }
    void answerFile(const QString& path) { files.push_back(path); }
    using ModalHandler = std::function<void(QDialog&)>;
    // The handler for windows with that object name ("" = any window).
    void onModal(const QString& objectName, ModalHandler h);
    // Printing goes to this PDF file; empty: the printer choice is cancelled.
    QString printToPdf;

    std::vector<Message> shown;
    std::vector<FileRequest> fileRequests;
    QStringList modalWindows;   // object names, in order
    std::deque<Answer> answers;
    std::deque<QString> files;
    int unanswered = 0;
    int printRequests = 0;
    // Last message text (empty when none).
    QString lastText() const { return shown.empty() ? QString() : shown.back().text; }

private:
    std::vector<std::pair<QString, ModalHandler>> m_modal;
};

// The service in use (Qt's unless a test installed another) and the shortcuts everyone calls.
namespace Dialogs {
DialogService& service();
// Installs a service and returns the previous one (tests restore it).
std::shared_ptr<DialogService> install(std::shared_ptr<DialogService> s);

Answer message(MsgKind kind, const QString& text, Buttons buttons = Answer::Ok, const QString& caption = {});
inline Answer warning(const QString& text, Buttons b = Answer::Ok, const QString& caption = {})
{
    return message(MsgKind::Warning, text, b, caption);
}
inline Answer error(const QString& text, Buttons b = Answer::Ok, const QString& caption = {})
{
    return message(MsgKind::Error, text, b, caption);
}
inline Answer information(const QString& text, Buttons b = Answer::Ok, const QString& caption = {})
{
    return message(MsgKind::Information, text, b, caption);
}
inline Answer confirmation(const QString& text, Buttons b = Answer::Yes | Answer::No,
                           const QString& caption = {})
{
    return message(MsgKind::Confirmation, text, b, caption);
}
QString openFile(const QString& title, const QString& filter = {}, const QString& dir = {});
QString saveFile(const QString& title, const QString& filter = {}, const QString& suffix = {},
                 const QString& dir = {});
QString folder(const QString& title, const QString& dir = {});
int runModal(QDialog& d);
bool choosePrinter(QPrinter& p, QWidget* parent = nullptr);

// The usual caption of a kind ("Aviso", "Erro", "Informação", "Confirmação"), in the current
// language.
QString defaultCaption(MsgKind kind);
// A filter of the host's form "Name (*.x)|*.X|..." turned into Qt's "Name (*.x);;...".
QString qtFilter(const QString& filter);
} // namespace Dialogs

// Installs a scripted service for the lifetime of a test and puts the previous one back.
class ScopedScriptedDialogs {
public:
    ScopedScriptedDialogs();
    ~ScopedScriptedDialogs();
    ScriptedDialogs* operator->() { return m_s.get(); }
    ScriptedDialogs& operator*() { return *m_s; }

private:
    std::shared_ptr<ScriptedDialogs> m_s;
    std::shared_ptr<DialogService> m_previous;
};

} // namespace ui
