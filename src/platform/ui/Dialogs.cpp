/*
 * Puts message boxes, file and folder pickers, the printer choice and modal windows behind one
 * replaceable service. The free functions in Dialogs pack their arguments into a request and pass
 * it to whatever service the shared pointer in current() holds. QtDialogs opens real Qt dialogs
 * and blocks until the user closes them, while ScriptedDialogs takes answers from queues, records
 * each request and returns without waiting for input. ScopedScriptedDialogs swaps the scripted
 * service in and restores the earlier one on destruction, so nested scopes must end in reverse
 * order.
 */
#include "Dialogs.h"

#include "FileIcons.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace ui {

// ---------------------------------------------------------------------------------------------
// Qt's dialogs

Answer QtDialogs::message(const Message& m)
{
    QMessageBox box(QApplication::activeWindow());
    switch (m.kind) {
    case MsgKind::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgKind::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgKind::Information: box.setIcon(QMessageBox::Information); break;
    case MsgKind::Confirmation: box.setIcon(QMessageBox::Question); break;
    }
    box.setWindowTitle(m.caption.isEmpty() ? Dialogs::defaultCaption(m.kind) : m.caption);
    box.setText(m.text);
    struct B { Answer a; QMessageBox::StandardButton s; const char* text; };
    const B all[] = {{Answer::Yes, QMessageBox::Yes, QT_TRANSLATE_NOOP("ui::Dialogs", "&Sim")},
                     {Answer::No, QMessageBox::No, QT_TRANSLATE_NOOP("ui::Dialogs", "&Não")},
                     {Answer::Ok, QMessageBox::Ok, QT_TRANSLATE_NOOP("ui::Dialogs", "OK")},
                     {Answer::Cancel, QMessageBox::Cancel, QT_TRANSLATE_NOOP("ui::Dialogs", "Cancelar")}};
    // Buttons are added in table order, whatever order the caller combined the flags in, and Qt's
    // own label is replaced by the translated text from the table.
    for (const B& b : all)
        if (m.buttons.testFlag(b.a))
            box.addButton(b.s)->setText(QCoreApplication::translate("ui::Dialogs", b.text));
    // With no flags set the box still gets an OK button, and the lookup below then returns
    // Answer::Ok.
    if (m.buttons == Buttons())
        box.addButton(QMessageBox::Ok);
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (const B& b : all)
        if (clicked == b.s)
            return b.a;
    // Reached when the clicked button matches no row of the table; Cancel is reported only if the
    // caller offered it.
    return m.buttons.testFlag(Answer::Cancel) ? Answer::Cancel : Answer::None;
}

namespace {

// While alive, every file dialog of the process, also one Qt opens by itself (the print dialog's
// "print to file" browser), is Qt's widget dialog with the name-only icon provider.
class NameOnlyFileDialogs : public QObject {
public:
    // The old attribute value is read before the constructor body overwrites it, so the destructor
    // can restore exactly what was set before.
    NameOnlyFileDialogs() : m_nonNativeBefore(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs))
    {
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
        qApp->installEventFilter(this);
    }
    ~NameOnlyFileDialogs() override
    {
        qApp->removeEventFilter(this);
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, m_nonNativeBefore);
    }

    // Polish comes before a dialog's first display and Show covers one that was polished earlier.
    // The provider is compared first so that it is set once per dialog, and returning false lets
    // the event go on to its receiver.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // The dialog's model asks the provider about the folder's entries only when the event
        // loop hands it the listing, after the dialog is shown.
        if (e->type() == QEvent::Polish || e->type() == QEvent::Show)
            if (auto* d = qobject_cast<QFileDialog*>(o); d && d->iconProvider() != &m_icons)
                d->setIconProvider(&m_icons);
        return false;
    }

private:
    NameOnlyFileIcons m_icons;
    bool m_nonNativeBefore;
};

} // namespace

QString QtDialogs::file(const FileRequest& r)
{
    // Qt's widget dialog with our icon provider, never the platform's native one: both the native
    // dialogs and Qt's default provider read every listed file to guess its type, which gives up
    // SQLite's locks when the folder holds the open database (see FileIcons.h).
    NameOnlyFileIcons icons;   // outlives the dialog
    QFileDialog d(QApplication::activeWindow(), r.title, r.directory, Dialogs::qtFilter(r.filter));
    d.setOption(QFileDialog::DontUseNativeDialog, true);
    d.setIconProvider(&icons);
    switch (r.mode) {
    case FileRequest::Open:
        d.setAcceptMode(QFileDialog::AcceptOpen);
        d.setFileMode(QFileDialog::ExistingFile);
        break;
    case FileRequest::Folder:
        d.setAcceptMode(QFileDialog::AcceptOpen);
        d.setFileMode(QFileDialog::Directory);
        d.setOption(QFileDialog::ShowDirsOnly, true);
        break;
    case FileRequest::Save:
        d.setAcceptMode(QFileDialog::AcceptSave);
        // The caller asks about replacing an existing file itself.
        d.setOption(QFileDialog::DontConfirmOverwrite, true);
        if (!r.defaultSuffix.isEmpty())
            d.setDefaultSuffix(r.defaultSuffix);
        break;
    }
    // Cancelling and an empty selection both come back as an empty string, so callers need only
    // one test.
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return QString();
    return d.selectedFiles().first();
}

int QtDialogs::runModal(QDialog& d) { return d.exec(); }

bool QtDialogs::choosePrinter(QPrinter& p, QWidget* parent)
{
    // Declared before the print dialog so that it is destroyed after it; the filter and its icon
    // provider stay in place for as long as a file browser can be open.
    NameOnlyFileDialogs fileDialogs;   // the "print to file" browser
    QPrintDialog d(&p, parent);
    d.setOption(QAbstractPrintDialog::PrintPageRange, true);
    return d.exec() == QDialog::Accepted;
}

// ---------------------------------------------------------------------------------------------
// Scripted answers for tests

Answer ScriptedDialogs::message(const Message& m)
{
    // A copy is recorded with the caption resolved, so a test sees the same title a user would.
    Message rec = m;
    if (rec.caption.isEmpty())
        rec.caption = Dialogs::defaultCaption(m.kind);
    shown.push_back(rec);
    // Queued answers are used first, for OK-only boxes too, and are returned without checking that
    // the box offers that button.
    if (!answers.empty()) {
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    if (m.buttons == Buttons(Answer::Ok) || m.buttons == Buttons())
        return Answer::Ok;
    ++unanswered;
    return m.buttons.testFlag(Answer::Cancel) ? Answer::Cancel : Answer::No;
}

QString ScriptedDialogs::file(const FileRequest& r)
{
    fileRequests.push_back(r);
    if (files.empty())
        return QString();
    const QString f = files.front();
    files.pop_front();
    return f;
}

void ScriptedDialogs::onModal(const QString& objectName, ModalHandler h)
{
    m_modal.emplace_back(objectName, std::move(h));
}

// Uses show() instead of exec(), so no nested event loop runs: the handler is called directly and
// must do all its work before it returns.
int ScriptedDialogs::runModal(QDialog& d)
{
    modalWindows << d.objectName();
    QPointer<QWidget> previous = QApplication::activeWindow();
    // The handler may delete the window; the guard then turns null and the result stays Rejected.
    QPointer<QDialog> guard(&d);
    // Clears a result left by an earlier run of the same dialog object.
    d.setResult(QDialog::Rejected);
    d.show();
    d.activateWindow();
    QApplication::setActiveWindow(&d);
    ModalHandler handler;
    // Searched from the newest registration back, so later handlers win. With "" registered first
    // and "search" second, a window named "search" gets the second handler; registered the other
    // way round, "" takes every window.
    for (auto it = m_modal.rbegin(); it != m_modal.rend(); ++it)
        if (it->first.isEmpty() || it->first == d.objectName()) {
            // Copied out of the list, since a handler may call onModal() itself and make the
            // vector reallocate.
            handler = it->second;
            break;
        }
    if (handler)
        handler(d);
    int result = QDialog::Rejected;
    if (guard) {
        // A window still visible was not closed by the handler and counts as rejected, even if a
        // result was set on it; one closed by accept() is already hidden and yields Accepted.
        if (d.isVisible())
            d.hide();
        else
            result = d.result();
    }
    if (previous && previous->isVisible())
        QApplication::setActiveWindow(previous);
    return result;
}

bool ScriptedDialogs::choosePrinter(QPrinter& p, QWidget*)
{
    ++printRequests;
    if (printToPdf.isEmpty())
        return false;
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(printToPdf);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The service in use

namespace {
// A function-local static is built at first use, so the service exists even when called during
// static initialization elsewhere.
std::shared_ptr<DialogService>& current()
{
    static std::shared_ptr<DialogService> s = std::make_shared<QtDialogs>();
    return s;
}
} // namespace

namespace Dialogs {

// The reference does not keep the service alive; it is valid only while that service stays
// installed or someone else owns it.
DialogService& service() { return *current(); }

std::shared_ptr<DialogService> install(std::shared_ptr<DialogService> s)
{
    auto previous = current();
    // A null pointer installs a fresh QtDialogs, so current() is never empty.
    current() = s ? std::move(s) : std::make_shared<QtDialogs>();
    return previous;
}

Answer message(MsgKind kind, const QString& text, Buttons buttons, const QString& caption)
{
    // The braces follow the member order of Message, caption before text, unlike this function's
    // parameters. Both are strings, so a swap would still compile.
    return service().message({kind, caption, text, buttons});
}

QString openFile(const QString& title, const QString& filter, const QString& dir)
{
    return service().file({FileRequest::Open, title, filter, {}, dir});
}

QString saveFile(const QString& title, const QString& filter, const QString& suffix, const QString& dir)
{
    return service().file({FileRequest::Save, title, filter, suffix, dir});
}

QString folder(const QString& title, const QString& dir)
{
    return service().file({FileRequest::Folder, title, {}, {}, dir});
}

int runModal(QDialog& d) { return service().runModal(d); }

bool choosePrinter(QPrinter& p, QWidget* parent) { return service().choosePrinter(p, parent); }

QString defaultCaption(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Warning: return QCoreApplication::translate("ui::Dialogs", "Aviso");
    case MsgKind::Error: return QCoreApplication::translate("ui::Dialogs", "Erro");
    case MsgKind::Information: return QCoreApplication::translate("ui::Dialogs", "Informação");
    case MsgKind::Confirmation: return QCoreApplication::translate("ui::Dialogs", "Confirmação");
    }
    return QString();
}

QString qtFilter(const QString& filter)
{
    if (!filter.contains('|'))
        return filter;
    const QStringList parts = filter.split('|');
    QStringList out;
    // Walks name and pattern pairs; a last name without a pattern is dropped. "Excel XLSX
    // (*.xlsx)|*.XLSX|Excel XLS (*.xls)|*.XLS" becomes "Excel XLSX (*.xlsx);;Excel XLS (*.xls)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        // Qt reads the patterns from the parentheses, so they are added when the name has none:
        // "Texto|*.TXT;*.CSV" gives "Texto (*.txt *.csv)". A name that already has them keeps its
        // own and the pattern part is ignored.
        if (!name.contains('('))
            name += " (" + parts[i + 1].toLower().replace(';', ' ') + ")";
        out << name;
    }
    return out.join(";;");
}

} // namespace Dialogs

ScopedScriptedDialogs::ScopedScriptedDialogs() : m_s(std::make_shared<ScriptedDialogs>())
{
    m_previous = Dialogs::install(m_s);
}

ScopedScriptedDialogs::~ScopedScriptedDialogs() { Dialogs::install(m_previous); }

} // namespace ui
