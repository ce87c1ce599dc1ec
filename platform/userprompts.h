#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class QPoint;
class QWidget;

namespace platform {

// Every question, message and file, folder or text dialog the program shows goes through here,
// so that tests can answer them without a modal loop.
class UserPrompts
{
public:
    enum class Icon { Information, Question, Warning, Critical };

    virtual ~UserPrompts() = default;

    // A message box showing its text as plain text (it may carry paths and names from outside);
    // returns the button that closed it.
    virtual QMessageBox::StandardButton message(Icon icon, QWidget* parent, const QString& title,
                                                const QString& text, QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton) = 0;
    // Directory chooser showing directories only; empty when cancelled.
    virtual QString existingDirectory(QWidget* parent, const QString& title, const QString& startDir) = 0;
    // File choosers; empty when cancelled. A save dialog names the filter the user left chosen in
    // `selectedFilter` when one is given.
    virtual QString openFileName(QWidget* parent, const QString& title, const QString& dir,
                                 const QString& filter) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& title, const QString& dir,
                                 const QString& filter, QString* selectedFilter = nullptr) = 0;
    // A one-line text input with normal echo; `ok` tells whether it was accepted.
    virtual QString text(QWidget* parent, const QString& title, const QString& label,
                         const QString& initial, bool* ok) = 0;
    // A choice from a list; `ok` tells whether it was accepted.
    virtual QString item(QWidget* parent, const QString& title, const QString& label,
                         const QStringList& items, int current, bool editable, bool* ok) = 0;
    // Runs one of the program's own dialogs modally; returns how it ended (QDialog::Accepted or
    // QDialog::Rejected, closing the window counts as rejected). The caller keeps the dialog.
    virtual int runDialog(QDialog* dialog);
    // Shows a popup menu modally at a screen position; returns the chosen action (already
    // triggered), or null when the menu was dismissed. The caller keeps the menu.
    virtual QAction* runMenu(QMenu* menu, const QPoint& globalPos);
    // The program's about box: a title and a text, one OK button.
    virtual void aboutBox(QWidget* parent, const QString& title, const QString& text) = 0;

    // The installed prompts: the ones given to setInstance, else the real dialogs.
    static UserPrompts* instance();
    // Does not take ownership; nullptr brings back the real dialogs.
    static void setInstance(UserPrompts* prompts);

    // Shorthands for the common boxes.
    static QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                                QMessageBox::StandardButtons buttons
                                                = QMessageBox::Yes | QMessageBox::No,
                                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static void information(QWidget* parent, const QString& title, const QString& text);
    static void warning(QWidget* parent, const QString& title, const QString& text);
    static void critical(QWidget* parent, const QString& title, const QString& text);
    static int exec(QDialog* dialog);
    static QAction* execMenu(QMenu* menu, const QPoint& globalPos);
    static void about(QWidget* parent, const QString& title, const QString& text);
};

} // namespace platform
