/*
 * Carries the program's prompts to whichever UserPrompts object is installed, by default one that
 * opens real Qt dialogs. The static shorthands look up instance() on each call and forward to a
 * virtual method, so a replacement takes effect from the next prompt on. runDialog() and runMenu()
 * have working bodies in the base class, so a replacement that does not override them still opens
 * the dialog or menu modally.
 */
#include "platform/userprompts.h"

#include "platform/replaceable.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>

namespace platform {

namespace {

QMessageBox::Icon boxIcon(UserPrompts::Icon icon)
{
    switch (icon) {
    case UserPrompts::Icon::Information: return QMessageBox::Information;
    case UserPrompts::Icon::Question: return QMessageBox::Question;
    case UserPrompts::Icon::Warning: return QMessageBox::Warning;
    // Leaves the switch for the return below, so a value outside the enumeration also gets the
    // critical icon.
    case UserPrompts::Icon::Critical: break;
    }
    return QMessageBox::Critical;
}

class DialogPrompts : public UserPrompts
{
public:
    QMessageBox::StandardButton message(Icon icon, QWidget* parent, const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override
    {
        QMessageBox box(boxIcon(icon), title, text, buttons, parent);
        // Without this Qt guesses the format, and a path or name that looks like markup would be
        // rendered instead of shown literally.
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(defaultButton);
        box.exec();
        // Null when the box ended without any button being clicked; the caller then gets NoButton,
        // so it should test for the answer it wants rather than for the absence of No.
        QAbstractButton* clicked = box.clickedButton();
        return clicked ? box.standardButton(clicked) : QMessageBox::NoButton;
    }

    void aboutBox(QWidget* parent, const QString& title, const QString& text) override
    {
        QMessageBox::about(parent, title, text);
    }

    QString existingDirectory(QWidget* parent, const QString& title, const QString& startDir) override
    {
        return QFileDialog::getExistingDirectory(parent, title, startDir, QFileDialog::ShowDirsOnly);
    }

    QString openFileName(QWidget* parent, const QString& title, const QString& dir, const QString& filter) override
    {
        return QFileDialog::getOpenFileName(parent, title, dir, filter);
    }

    QString saveFileName(QWidget* parent, const QString& title, const QString& dir, const QString& filter,
                         QString* selectedFilter) override
    {
        return QFileDialog::getSaveFileName(parent, title, dir, filter, selectedFilter);
    }

    QString text(QWidget* parent, const QString& title, const QString& label, const QString& initial,
                 bool* ok) override
    {
        return QInputDialog::getText(parent, title, label, QLineEdit::Normal, initial, ok);
    }

    QString item(QWidget* parent, const QString& title, const QString& label, const QStringList& items,
                 int current, bool editable, bool* ok) override
    {
        return QInputDialog::getItem(parent, title, label, items, current, editable, ok);
    }
};

Replaceable<UserPrompts>& prompts()
{
    // Declared before the slot that points to it: function-local statics are destroyed in reverse
    // order, so the dialogs outlive the slot.
    static DialogPrompts dialogs;
    static Replaceable<UserPrompts> slot(&dialogs);
    return slot;
}

} // namespace

int UserPrompts::runDialog(QDialog* dialog)
{
    // A null dialog counts as rejected, the same result as the user closing it.
    return dialog ? dialog->exec() : int(QDialog::Rejected);
}

QAction* UserPrompts::runMenu(QMenu* menu, const QPoint& globalPos)
{
    return menu ? menu->exec(globalPos) : nullptr;
}

UserPrompts* UserPrompts::instance()
{
    return prompts().get();
}

// The replacement must stay alive while it is installed, because only its pointer is handed on.
void UserPrompts::setInstance(UserPrompts* replacement)
{
    prompts().install(replacement);
}

QMessageBox::StandardButton UserPrompts::question(QWidget* parent, const QString& title, const QString& text,
                                                  QMessageBox::StandardButtons buttons,
                                                  QMessageBox::StandardButton defaultButton)
{
    return instance()->message(Icon::Question, parent, title, text, buttons, defaultButton);
}

void UserPrompts::information(QWidget* parent, const QString& title, const QString& text)
{
    // With a single button the answer carries no information and is dropped. NoButton as the
    // default leaves the choice of default button to Qt.
    instance()->message(Icon::Information, parent, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

void UserPrompts::warning(QWidget* parent, const QString& title, const QString& text)
{
    instance()->message(Icon::Warning, parent, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

void UserPrompts::critical(QWidget* parent, const QString& title, const QString& text)
{
    instance()->message(Icon::Critical, parent, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

int UserPrompts::exec(QDialog* dialog)
{
    // Goes through the virtual method rather than dialog->exec(), so that a replacement can answer
    // without a modal loop.
    return instance()->runDialog(dialog);
}

QAction* UserPrompts::execMenu(QMenu* menu, const QPoint& globalPos)
{
    return instance()->runMenu(menu, globalPos);
}

void UserPrompts::about(QWidget* parent, const QString& title, const QString& text)
{
    instance()->aboutBox(parent, title, text);
}

} // namespace platform
