/*
 * Lays out the About dialog and wires its buttons. The contact buttons carry the report address
 * and form location as captions, and a click passes the caption to onMail or onForm, which the
 * caller sets after construction. Close ends the dialog with result 1.
 */
#include "app/ktaboutdlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "foundation/apptexts.h"
#include "foundation/sysutil.h"

CKTAboutDlg::CKTAboutDlg(QWidget* parent, std::string reportAddress, std::string reportForm) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About"));
    auto* top = new QHBoxLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    top->addLayout(column);
    column->addWidget(new QLabel(QStringLiteral("Kestrova"), this));
    version_ = new QLabel(this);
    // The numeric id serves as the object name, so the label can be looked up as "1075".
    version_->setObjectName(QString::number(kVersionLine));
    std::string format = LoadAppString(kVersionText);
    version_->setText(QString::fromStdString(FormatStringN(256, format.c_str(), 6, 42)));
    column->addWidget(version_);
    column->addWidget(new QLabel(QStringLiteral("Please send bug reports to :"), this));
    mail_ = new QPushButton(QString::fromStdString(reportAddress), this);
    mail_->setObjectName(QString::number(kMailButton));
    // Buttons in a QDialog are auto-default, so Enter with the focus here would start a mail;
    // without it, Enter goes to Close.
    mail_->setAutoDefault(false);
    column->addWidget(mail_);
    column->addWidget(new QLabel(QStringLiteral("or fill online form at :"), this));
    form_ = new QPushButton(QString::fromStdString(reportForm), this);
    form_->setObjectName(QString::number(kFormButton));
    form_->setAutoDefault(false);
    column->addWidget(form_);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("1"));
    close->setDefault(true);
    column->addWidget(close, 0, Qt::AlignRight);

    connect(close, &QPushButton::clicked, this, [this] { done(1); });
    // A callback left unset makes the click do nothing. The caption is read at the click, not at
    // construction.
    connect(mail_, &QPushButton::clicked, this, [this] {
        if (onMail) onMail(mail_->text().toStdString());
    });
    connect(form_, &QPushButton::clicked, this, [this] {
        if (onForm) onForm(form_->text().toStdString());
    });
}
