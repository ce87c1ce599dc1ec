/*
 * Stands in for the user at the program's prompts: a call is first recorded in asked, then
 * answered from the front of a queue. Directories, file names, typed texts and chosen items share
 * one queue through nextText, so their answers must be scripted in the order the prompts come up,
 * whatever their kind. Details that nextText does not take are added to the newest record
 * afterwards. The object registers itself as the prompt instance on construction and leaves none
 * registered on destruction.
 */
#include "support/scriptedprompts.h"

#include <QAction>
#include <QMenu>

ScriptedPrompts::ScriptedPrompts()
{
    platform::UserPrompts::setInstance(this);
}

ScriptedPrompts::~ScriptedPrompts()
{
    platform::UserPrompts::setInstance(nullptr);
}

QMessageBox::StandardButton ScriptedPrompts::message(Icon icon, QWidget*, const QString& title, const QString& text,
                                                     QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton defaultButton)
{
    asked.append({QStringLiteral("message"), icon, title, text, buttons, defaultButton, {}, {}, {}});
    if (!buttonAnswers.isEmpty())
        return buttonAnswers.takeFirst();
    if (defaultButton != QMessageBox::NoButton)
        return defaultButton;
    // With neither a script nor a default, Yes|No gives No, while a box without a No button gives
    // Ok.
    return buttons.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
}

QString ScriptedPrompts::nextText(const QString& kind, const QString& title, const QString& text)
{
    asked.append({kind, Icon::Question, title, text, {}, QMessageBox::NoButton, {}, {}, {}});
    return textAnswers.isEmpty() ? QString() : textAnswers.takeFirst();
}

QString ScriptedPrompts::existingDirectory(QWidget*, const QString& title, const QString& startDir)
{
    return nextText(QStringLiteral("directory"), title, startDir);
}

QString ScriptedPrompts::openFileName(QWidget*, const QString& title, const QString& dir, const QString& filter)
{
    const QString answer = nextText(QStringLiteral("openFile"), title, dir);
    // nextText has just appended this prompt, so the last record is its own.
    asked.last().filter = filter;
    return answer;
}

QString ScriptedPrompts::saveFileName(QWidget*, const QString& title, const QString& dir, const QString& filter,
                                     QString* selectedFilter)
{
    const QString answer = nextText(QStringLiteral("saveFile"), title, dir);
    asked.last().filter = filter;
    // An answer is taken here even when the file name came back empty, so a cancelled save uses
    // one up too. Unscripted, "A (*.a);;B (*.b)" gives "A (*.a)".
    const QString chosen = filterAnswers.isEmpty() ? filter.section(QStringLiteral(";;"), 0, 0)
                                                   : filterAnswers.takeFirst();
    if (selectedFilter)
        *selectedFilter = chosen;
    return answer;
}

QString ScriptedPrompts::text(QWidget*, const QString& title, const QString& label, const QString& initial,
                              bool* ok)
{
    const QString answer = nextText(QStringLiteral("text"), title, label);
    asked.last().initial = initial;
    // An empty answer means cancelled, so a script cannot accept an empty text.
    if (ok)
        *ok = !answer.isEmpty();
    return answer;
}

QString ScriptedPrompts::item(QWidget*, const QString& title, const QString& label, const QStringList& items, int,
                              bool, bool* ok)
{
    const QString answer = nextText(QStringLiteral("item"), title, label);
    asked.last().items = items;
    if (ok)
        *ok = !answer.isEmpty();
    return answer;
}

// The dialog is shown, so its layout and buttons exist as the user would meet them, and ended
// the way the script says: "Accept" and "Cancel" press its accept or reject path, "Close" closes
// its window.
int ScriptedPrompts::runDialog(QDialog* dialog)
{
    if (!dialog)
        return QDialog::Rejected;
    asked.append({QStringLiteral("dialog"), Icon::Information, dialog->windowTitle(),
                  QString::fromLatin1(dialog->metaObject()->className()), {}, QMessageBox::NoButton, {}, {}, {}});
    // Taken before onDialog runs, so it is used up even when the hook ends the dialog, and a
    // dialog opened inside the hook gets the next answer.
    const DialogAnswer answer = dialogAnswers.isEmpty() ? DialogAnswer::Close : dialogAnswers.takeFirst();
    dialog->show();
    if (onDialog)
        onDialog(dialog);
    // The hook may have ended the dialog by pressing a button; ending it again could replace that
    // result.
    if (!dialog->isVisible())
        return dialog->result();
    switch (answer) {
    case DialogAnswer::Accept: dialog->accept(); break;
    case DialogAnswer::Cancel: dialog->reject(); break;
    // Goes through the close event, which QDialog turns into a reject unless the dialog handles it
    // differently.
    case DialogAnswer::Close: dialog->close(); break;
    }
    return dialog->result();
}

void ScriptedPrompts::aboutBox(QWidget*, const QString& title, const QString& text)
{
    asked.append({QStringLiteral("about"), Icon::Information, title, text, QMessageBox::Ok, QMessageBox::NoButton, {}, {}, {}});
}

// The entry is chosen as a click would: it is triggered, and returned as QMenu::exec returns it.
QAction* ScriptedPrompts::runMenu(QMenu* menu, const QPoint&)
{
    if (!menu)
        return nullptr;
    Prompt prompt{QStringLiteral("menu"), Icon::Information, menu->title(), {}, {}, QMessageBox::NoButton, {}, {}, {}};
    for (const QAction* action : menu->actions())
        prompt.items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    // Recorded before the entry is triggered, so prompts raised by its action come after the menu
    // in asked.
    asked.append(prompt);
    const QString answer = menuAnswers.isEmpty() ? QString() : menuAnswers.takeFirst();
    if (answer.isEmpty())
        return nullptr;
    for (QAction* action : menu->actions()) {
        // The text must match exactly, including any "&" that marks a shortcut key, and the first
        // match wins.
        if (!action->isSeparator() && action->isEnabled() && action->text() == answer) {
            action->trigger();
            return action;
        }
    }
    return nullptr;
}
