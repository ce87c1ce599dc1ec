/*
 * Appends a closing button row to a picker dialog's layout and ties its clicks, and double clicks
 * in the list, to the dialog's outcome.
 */
#include "flightplan/pickerbuttons.h"

#include "flightplan/selectrunwaydialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

void pickers::addButtonRow(QDialog* dialog, QVBoxLayout* layout, QListWidget* list)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    // Both captions are looked up in SelectRunwayDialog's translation context, since this free
    // function has none.
    auto* ok = new QPushButton(SelectRunwayDialog::tr("确定"), dialog);
    auto* cancel = new QPushButton(SelectRunwayDialog::tr("取消"), dialog);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, dialog, &QDialog::accept);
}
