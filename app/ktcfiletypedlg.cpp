/*
 * Three dialogs that edit the table linking file types to programs. CKTFileTypesDlg works on a
 * private copy of the table and opens CKTFileTypeDlg for one entry; the result is merged into that
 * copy, and only OK assigns the copy back. CKTFileTypeDlg and CKTBrowseDlg take presets between
 * construction and first showing, load them into their controls on that showing, and read the
 * controls back on OK. All controls are owned by their dialog through Qt's parent links.
 */
#include "app/ktcfiletypedlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ktapp.h"
#include "foundation/apphooks.h"
#include "foundation/apptexts.h"
#include "foundation/sysutil.h"

namespace {

constexpr int kProgramFilter = 10034;

// Fallback for a dialog built without a table. It can still be null when there is no application
// object, so users of table_ test it.
KTCAssocTable* ApplicationTable() {
    CKTApp* app = CKTApp::GetApp();
    return app ? &app->GetAssocTable() : nullptr;
}

// Returns the OK button so that a dialog can enable it only while its input is usable. Connecting
// to the virtual accept and reject means the overrides in the derived dialogs run, which is where
// results are read back.
QPushButton* AddOkCancel(QDialog* dialog, QBoxLayout* layout) {
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(box);
    return box->button(QDialogButtonBox::Ok);
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Turns name and pattern pairs into Qt's form. For example, "Scripts|*.sh;*.py|All|*.*||" splits
// into six parts and gives "Scripts (*.sh *.py);;All (*)"; the empty fifth part, left by the
// closing bars, ends the loop. A name without a pattern part after it is dropped.
QString FileDialogFilter(const std::string& resourceFilter) {
    QStringList parts = Q(resourceFilter).split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i].trimmed();
        if (name.isEmpty()) break;
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // "*.*" means every file here, also those without a dot.
        patterns.replace(QStringLiteral("*.*"), QStringLiteral("*"));
        filters << name + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

std::string ChooseProgramFile(QWidget* parent) {
    QString file = QFileDialog::getOpenFileName(parent, QString(), QString(),
                                                FileDialogFilter(LoadAppString(kProgramFilter)), nullptr,
                                                QFileDialog::ReadOnly);
    // A cancelled chooser gives a null string, which becomes the empty result the Browse handlers
    // test for.
    return file.toStdString();
}

// ---- File type content ----

CKTFileTypeDlg::CKTFileTypeDlg(const KTCAssocTable* table, QWidget* parent)
    : QDialog(parent), table_(table ? table : ApplicationTable()) {
    setWindowTitle(QStringLiteral("File type content"));
    auto* column = new QVBoxLayout(this);
    auto* form = new QGridLayout;
    column->addLayout(form);
    typeBox_ = new QComboBox(this);
    typeBox_->setEditable(true);
    // Without this, pressing Enter in the box would add the typed text to the list of known types.
    typeBox_->setInsertPolicy(QComboBox::NoInsert);
    typeBox_->setObjectName(QString::number(kTypeBox));
    form->addWidget(new QLabel(QStringLiteral("Type / Subtype :"), this), 0, 0);
    form->addWidget(typeBox_, 0, 1, 1, 2);
    applicationEdit_ = new QLineEdit(this);
    applicationEdit_->setObjectName(QString::number(kApplicationEdit));
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
    browse->setObjectName(QString::number(kBrowseButton));
    // Keeps Enter in a text field from pressing Browse; push buttons in a dialog are auto-default
    // otherwise.
    browse->setAutoDefault(false);
    form->addWidget(new QLabel(QStringLiteral("Application :"), this), 1, 0);
    form->addWidget(applicationEdit_, 1, 1);
    form->addWidget(browse, 1, 2);
    extensionsEdit_ = new QLineEdit(this);
    extensionsEdit_->setObjectName(QString::number(kExtensionsEdit));
    form->addWidget(new QLabel(QStringLiteral("Extensions :"), this), 2, 0);
    form->addWidget(extensionsEdit_, 2, 1, 1, 2);
    ok_ = AddOkCancel(this, column);

    // Choosing the entry already shown changes no text, so editTextChanged alone would leave OK
    // disabled in that case.
    connect(typeBox_, &QComboBox::activated, this, [this](int) { ok_->setEnabled(true); });
    connect(typeBox_, &QComboBox::editTextChanged, this, [this](const QString&) {
        // Refreshes all three members, not just the type, so they may hold edited values even if
        // the dialog is then cancelled. Callers must check the result before using them.
        ReadControls();
        ok_->setEnabled(!typeText_.empty());
    });
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
}

void CKTFileTypeDlg::showEvent(QShowEvent* event) {
    // Filling waits for the first showing because the presets are set after construction. The flag
    // keeps a later showing from overwriting what the user has typed.
    if (!initialised_) OnInitDialog();
    QDialog::showEvent(event);
}

// Selects the first key, in sorted order, that begins with the preset, ignoring case. With
// image/gif, image/png and text/plain, the preset "text" selects index 2. An empty preset matches
// every key, so it selects the first one; with no keys at all, nothing is selected.
void CKTFileTypeDlg::OnInitDialog() {
    initialised_ = true;
    QStringList keys;
    if (table_)
        for (int i = 0; i < table_->GetCount(); ++i) keys << Q(table_->GetAt(i)->GetKeyText());
    keys.sort(Qt::CaseInsensitive);
    QString preset = Q(typeText_);
    int found = -1;
    for (int i = 0; i < keys.size() && found < 0; ++i)
        if (keys[i].startsWith(preset, Qt::CaseInsensitive)) found = i;
    {
        // Changing the box would otherwise emit editTextChanged, whose handler calls ReadControls
        // and would replace the application and extensions presets with the still empty fields
        // before they are shown below.
        QSignalBlocker block(typeBox_);
        typeBox_->clear();
        typeBox_->addItems(keys);
        typeBox_->setCurrentIndex(found);
        if (found < 0) typeBox_->setEditText(preset);
    }
    applicationEdit_->setText(Q(application_));
    extensionsEdit_->setText(Q(extensions_));
    // A preset that matches no key leaves OK disabled until the user edits the type or picks one.
    ok_->setEnabled(found >= 0);
}

void CKTFileTypeDlg::ReadControls() {
    typeText_ = typeBox_->currentText().toStdString();
    application_ = applicationEdit_->text().toStdString();
    extensions_ = extensionsEdit_->text().toStdString();
}

void CKTFileTypeDlg::OnBrowse() {
    std::string program = ChooseProgram();
    if (program.empty()) return;
    application_ = program;
    applicationEdit_->setText(Q(program));
}

void CKTFileTypeDlg::accept() {
    // The members must be current before the dialog closes, since the caller reads them and not
    // the controls.
    ReadControls();
    QDialog::accept();
}

// ---- Edit file types ----

CKTFileTypesDlg::CKTFileTypesDlg(KTCAssocTable* table, QWidget* parent)
    : QDialog(parent), table_(table ? table : ApplicationTable()) {
    setWindowTitle(QStringLiteral("Edit file types"));
    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    column->addLayout(row);
    list_ = new QListWidget(this);
    list_->setObjectName(QString::number(kTypeList));
    // Rows move as they are added, so a row index does not identify an entry. Handlers go by the
    // row's text, which is the entry's key.
    list_->setSortingEnabled(true);
    row->addWidget(list_, 1);
    auto* buttons = new QVBoxLayout;
    row->addLayout(buttons);
    auto* add = new QPushButton(QStringLiteral("&New Type..."), this);
    add->setObjectName(QString::number(kNewButton));
    remove_ = new QPushButton(QStringLiteral("&Remove..."), this);
    remove_->setObjectName(QString::number(kRemoveButton));
    edit_ = new QPushButton(QStringLiteral("&Edit..."), this);
    edit_->setObjectName(QString::number(kEditButton));
    for (QPushButton* b : {add, remove_, edit_}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    auto* details = new QFormLayout;
    column->addLayout(details);
    applicationText_ = new QLabel(this);
    applicationText_->setObjectName(QString::number(kApplicationText));
    extensionsText_ = new QLabel(this);
    extensionsText_->setObjectName(QString::number(kExtensionsText));
    details->addRow(QStringLiteral("Application :"), applicationText_);
    details->addRow(QStringLiteral("Extenstions :"), extensionsText_);
    AddOkCancel(this, column);

    // All edits go to this copy, so Cancel has nothing to undo. With no table the list starts
    // empty.
    if (table_) copy_.Assign(*table_);
    for (int i = 0; i < copy_.GetCount(); ++i) list_->addItem(Q(copy_.GetAt(i)->GetKeyText()));
    // The signals are connected only below, so the details and button states are set here by a
    // direct call.
    OnSelectionChanged();

    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { OnEdit(); });
    connect(add, &QPushButton::clicked, this, [this] { OnNewType(); });
    connect(remove_, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(edit_, &QPushButton::clicked, this, [this] { OnEdit(); });
}

void CKTFileTypesDlg::OnSelectionChanged() {
    applicationText_->clear();
    extensionsText_->clear();
    QListWidgetItem* item = list_->currentItem();
    // A list can have a current row that is not selected; both are required before Remove and Edit
    // are offered.
    bool selected = item && item->isSelected();
    if (selected) {
        std::string type, subtype;
        SplitTypeSubtype(item->text().toStdString(), type, subtype);
        // The lookup goes to the copy, so the details show edits not yet confirmed with OK.
        if (const KTCFileAssoc* e = copy_.LookupByType(type, subtype)) {
            applicationText_->setText(Q(e->GetApplication()));
            extensionsText_->setText(Q(e->GetExtensions()));
        }
    }
    remove_->setEnabled(selected);
    edit_->setEnabled(selected);
}

// Shared last step of New Type and Edit: builds an entry from the dialog's results, puts it in the
// copy and brings the list into line with it.
void CKTFileTypesDlg::AddEntryFrom(const CKTFileTypeDlg& dialog) {
    std::string type, subtype;
    SplitTypeSubtype(dialog.GetTypeText(), type, subtype);
    auto entry = std::make_unique<KTCFileAssoc>(copy_.GetIconForType(type), type, subtype, dialog.GetApplication(),
                                                dialog.GetExtensions());
    // Taken before the entry is moved into the table, after which this pointer is null.
    QString text = Q(entry->GetKeyText());
    copy_.Add(std::move(entry));
    // The entry replaced one of the same key: one row per key.
    for (int i = list_->count() - 1; i >= 0; --i)
        if (list_->item(i)->text().compare(text, Qt::CaseInsensitive) == 0) delete list_->takeItem(i);
    // Sorting decides where the new row lands, so it is selected by its text and not by an index.
    list_->addItem(text);
    SelectText(text);
}

void CKTFileTypesDlg::SelectText(const QString& text) {
    QList<QListWidgetItem*> found = list_->findItems(text, Qt::MatchExactly);
    if (!found.isEmpty()) list_->setCurrentItem(found.front());
    // Called directly because selecting a row that is already selected emits no signal, while its
    // application or extensions may have changed.
    OnSelectionChanged();
}

void CKTFileTypesDlg::OnNewType() {
    // The type dialog gets the working copy, so types added since this window opened are offered
    // too.
    CKTFileTypeDlg dialog(&copy_, this);
    if (RunTypeDialog(dialog) != IDOK) return;
    AddEntryFrom(dialog);
}

void CKTFileTypesDlg::OnRemove() {
    QListWidgetItem* item = list_->currentItem();
    if (!item || !item->isSelected()) return;
    if (ShowAppMessageId(kRemoveQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    std::string type, subtype;
    // The key is read from the row before the row is deleted below.
    SplitTypeSubtype(item->text().toStdString(), type, subtype);
    copy_.RemoveByType(type, subtype);
    int row = list_->row(item);
    delete list_->takeItem(row);
    // Selects the row that moved up into the gap, or the new last row. Removing row 2 of three
    // leaves two rows, so row 1 is chosen; removing row 0 selects row 0 again.
    if (list_->count() > 0) list_->setCurrentRow(row < list_->count() ? row : list_->count() - 1);
    OnSelectionChanged();
}

void CKTFileTypesDlg::OnEdit() {
    QListWidgetItem* item = list_->currentItem();
    if (!item || !item->isSelected()) return;
    std::string type, subtype;
    SplitTypeSubtype(item->text().toStdString(), type, subtype);
    CKTFileTypeDlg dialog(&copy_, this);
    if (const KTCFileAssoc* e = copy_.LookupByType(type, subtype)) {
        dialog.SetTypeText(e->GetKeyText());
        dialog.SetApplication(e->GetApplication());
        dialog.SetExtensions(e->GetExtensions());
    }
    if (RunTypeDialog(dialog) != IDOK) return;
    // The old entry goes first, under the key read before the dialog ran. If the user changed the
    // type, adding the new entry alone would leave the old one beside it. Cancel has already
    // returned, so both the copy and the list are then unchanged.
    copy_.RemoveByType(type, subtype);
    delete list_->takeItem(list_->row(item));
    AddEntryFrom(dialog);
}

void CKTFileTypesDlg::accept() {
    // The only place where the caller's table is changed, as a whole and before the dialog closes.
    if (table_) table_->Assign(copy_);
    QDialog::accept();
}

// ---- Browse ----

CKTBrowseDlg::CKTBrowseDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Browse"));
    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    column->addLayout(row);
    row->addWidget(new QLabel(QStringLiteral("Command line :"), this));
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QString::number(kCommandEdit));
    row->addWidget(edit_, 1);
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
    browse->setObjectName(QString::number(kBrowseButton));
    browse->setAutoDefault(false);
    row->addWidget(browse);
    ok_ = AddOkCancel(this, column);
    // Tracks typing and Browse alike, since both change the field's text.
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& t) { ok_->setEnabled(!t.isEmpty()); });
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
}

void CKTBrowseDlg::showEvent(QShowEvent* event) {
    if (!initialised_) OnInitDialog();
    QDialog::showEvent(event);
}

void CKTBrowseDlg::OnInitDialog() {
    initialised_ = true;
    if (!caption_.empty()) setWindowTitle(Q(caption_));
    edit_->setText(Q(commandLine_));
    // Set explicitly because loading an empty command line into an empty field emits no
    // textChanged.
    ok_->setEnabled(!commandLine_.empty());
}

void CKTBrowseDlg::OnBrowse() {
    std::string program = ChooseProgram();
    // The chosen program replaces the whole line, including any arguments. Cancel keeps the line;
    // either way the focus returns to the field so that typing can go on.
    if (!program.empty()) edit_->setText(Q(program));
    edit_->setFocus();
}

void CKTBrowseDlg::accept() {
    // The stored line changes only here, so after Cancel it is still the preset.
    commandLine_ = edit_->text().toStdString();
    QDialog::accept();
}
