#pragma once

#include "platform/userprompts.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Answers the program's dialogs from a script and records what was asked. Installed for its
// lifetime. Unscripted questions answer with their default button (else No), unscripted
// directory, file and text dialogs are cancelled, and unscripted dialogs of the program's own
// are closed by their window's close button.
class ScriptedPrompts : public platform::UserPrompts
{
public:
    struct Prompt
    {
        QString kind; // "message", "directory", "openFile", "saveFile", "text", "item", "dialog", "about", "menu"
        Icon icon = Icon::Information;
        QString title; // a dialog's window title; a menu's title
        QString text; // message text, input label or start directory; a dialog's class name
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        QStringList items; // the choices of an item dialog; a menu's entry texts, "-" for a separator
        QString filter; // a file dialog's name filter
        QString initial; // a text dialog's starting text
    };

    // How a dialog of the program's own is ended.
    enum class DialogAnswer { Accept, Cancel, Close };

    ScriptedPrompts();
    ~ScriptedPrompts() override;

    QList<QMessageBox::StandardButton> buttonAnswers;
    QStringList textAnswers; // directory, file, text and item dialogs, in order; "" cancels
    // The filter each save dialog ends on, in order; without one it ends on the first of its list.
    QStringList filterAnswers;
    QList<DialogAnswer> dialogAnswers;
    // Menus, in order: the text of the entry to choose; "" (or no answer left) dismisses the menu.
    // An answer naming no enabled entry dismisses it too.
    QStringList menuAnswers;
    // Runs on each dialog of the program's own once it is shown, before its answer: a test can press
    // the dialog's buttons here.
    std::function<void(QDialog*)> onDialog;
    QList<Prompt> asked;

    QMessageBox::StandardButton message(Icon icon, QWidget* parent, const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override;
    QString existingDirectory(QWidget* parent, const QString& title, const QString& startDir) override;
    QString openFileName(QWidget* parent, const QString& title, const QString& dir, const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& title, const QString& dir, const QString& filter,
                         QString* selectedFilter = nullptr) override;
    QString text(QWidget* parent, const QString& title, const QString& label, const QString& initial,
                 bool* ok) override;
    QString item(QWidget* parent, const QString& title, const QString& label, const QStringList& items,
                 int current, bool editable, bool* ok) override;
    int runDialog(QDialog* dialog) override;
    QAction* runMenu(QMenu* menu, const QPoint& globalPos) override;
    void aboutBox(QWidget* parent, const QString& title, const QString& text) override;

private:
    QString nextText(const QString& kind, const QString& title, const QString& text);
};
