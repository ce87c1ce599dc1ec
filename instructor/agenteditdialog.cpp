/*
 * A small form that collects a host, a port and an optional label. The widgets are the only
 * storage: setters write into them, for instance to prefill the form before it is shown, and
 * getters read them back at the time of the call. Cancelling does not restore earlier values, so a
 * caller has to look at the dialog's result before using them.
 */
#include "instructor/agenteditdialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

AgentEditDialog::AgentEditDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("添加 Agent"));
    auto* form = new QFormLayout(this);

    m_hostEdit = new QLineEdit(QStringLiteral("127.0.0.1"), this);
    m_hostEdit->setObjectName(QStringLiteral("hostEdit"));
    form->addRow(tr("主机:"), m_hostEdit);

    m_portSpin = new QSpinBox(this);
    m_portSpin->setObjectName(QStringLiteral("portSpin"));
    // The range has to precede the value: a spin box stops at 99 by default and would cut 19999
    // down to that.
    m_portSpin->setRange(1, 65535);
    m_portSpin->setValue(19999);
    form->addRow(tr("端口:"), m_portSpin);

    m_labelEdit = new QLineEdit(this);
    m_labelEdit->setObjectName(QStringLiteral("labelEdit"));
    m_labelEdit->setPlaceholderText(tr("可选标签（如：学员1-XP12）"));
    form->addRow(tr("标签:"), m_labelEdit);

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(tr("确定"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    auto* cancel = new QPushButton(tr("取消"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    form->addRow(buttons);
    // Accepts without checking the fields, so host() and label() can both be empty afterwards.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString AgentEditDialog::host() const
{
    return m_hostEdit->text().trimmed();
}

int AgentEditDialog::port() const
{
    return m_portSpin->value();
}

QString AgentEditDialog::label() const
{
    return m_labelEdit->text().trimmed();
}

void AgentEditDialog::setHost(const QString& host)
{
    m_hostEdit->setText(host);
}

// The spin box clamps to its range: 0 becomes 1 and 70000 becomes 65535.
void AgentEditDialog::setPort(int port)
{
    m_portSpin->setValue(port);
}

void AgentEditDialog::setLabel(const QString& label)
{
    m_labelEdit->setText(label);
}
