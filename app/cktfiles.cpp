/*
 * Lists the offered files in a grid and runs the dialogs for sending and receiving them. files_
 * keeps the records in order of arrival while the grid may be sorted, so the file id stored in
 * each name cell links a row to its record. Double-clicks and menu choices only post command ids
 * through postCommand; the selected row tells which file is meant. For a transfer AskSaveFile asks
 * for the target path and clears it, and OpenReceivedFile finds the file's type, asks before
 * opening a program and passes the path on to be opened.
 */
#include "app/cktfiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/base/ktcassoctable.h"
#include "app/ktapp.h"
#include "app/ktcfiletypedlg.h"
#include "foundation/apphooks.h"
#include "foundation/sysutil.h"
#include "app/base/wiretext.h"
#include "protocol/client/pfilelist.h"
#include "protocol/client/puser.h"
#include "widgets/wgbitmap.h"
#include "widgets/wggrid.h"

namespace {

// These two stand for a file whose extension the table does not know, and preset the Send dialog.
const char* const kDefaultType = "Application";
const char* const kDefaultSubtype = "Octet-stream";

const KTCAssocTable* AppTable() {
    const CKTApp* app = CKTApp::GetApp();
    return app ? &app->GetAssocTable() : nullptr;
}

// Type texts from another member become a table entry and a profile key
// only when they are short, printable and cannot break the profile's form.
bool SafeTableText(const std::string& text) {
    // Sixty-four bytes pass and 65 do not; an empty text is refused as well.
    if (text.empty() || text.size() > 64) return false;
    // Unsigned, so that code-page letters from 0x80 up count as large values and pass; as negative
    // chars they would fall under 0x20 and be refused.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f || c == '=' || c == '[' || c == ']') return false;
    return true;
}

// The extension with its dot, or empty.
std::string ExtensionOf(const std::string& path) {
    // Both separators end a directory part, so the dot in "a.b/c" is not taken for an extension.
    const std::string name = path.substr(path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1);
    // The last dot counts: "a.tar.gz" gives ".gz". A dot at the very front belongs to the name, so
    // ".profile" gives nothing.
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
}

// The execute permission alone is enough for a yes; otherwise the MIME type decides, and
// inherits() also catches types derived from the listed ones. OpenReceived asks the user when this
// is true.
bool IsProgramFile(const std::string& path) {
    const QString file = QString::fromStdString(path);
    if (QFileInfo(file).isExecutable()) return true;
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(file);
    for (const char* kind : {"application/x-executable", "application/x-sharedlib", "application/x-shellscript",
                             "application/x-desktop", "application/x-ms-dos-executable", "application/x-msdownload",
                             "application/x-perl", "text/x-python", "application/javascript"})
        if (mime.inherits(QLatin1String(kind))) return true;
    return false;
}

// The file-type icons: a page with a folded corner and a mark of the kind.
QImage FileTypeIcon(int id) {
    QImage image(16, 16, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; the fill clears them and leaves everything outside the
    // page see-through.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygon({QPoint(2, 0), QPoint(10, 0), QPoint(13, 3), QPoint(13, 15), QPoint(2, 15)}));
    p.drawLine(10, 0, 10, 3);
    p.drawLine(10, 3, 13, 3);
    switch (id) {
        case KTCAssocTable::kIconApplication:
            p.fillRect(4, 6, 7, 6, QColor(0, 0, 160));
            p.fillRect(5, 7, 5, 1, Qt::white);
            break;
        case KTCAssocTable::kIconAudio:
            p.fillRect(5, 10, 3, 3, QColor(128, 0, 128));
            p.drawLine(7, 5, 7, 11);
            p.drawLine(7, 5, 10, 6);
            break;
        case KTCAssocTable::kIconImage:
            p.fillRect(4, 5, 7, 8, QColor(0, 160, 224));
            p.setBrush(QColor(0, 128, 0));
            p.setPen(QColor(0, 128, 0));
            p.drawPolygon(QPolygon({QPoint(4, 12), QPoint(7, 8), QPoint(10, 12)}));
            break;
        case KTCAssocTable::kIconText:
            for (int y = 5; y <= 12; y += 2) p.drawLine(4, y, 11, y);
            break;
        case KTCAssocTable::kIconVideo:
            p.fillRect(4, 5, 7, 8, Qt::black);
            for (int y = 6; y <= 11; y += 2) {
                p.fillRect(4, y, 1, 1, Qt::white);
                p.fillRect(10, y, 1, 1, Qt::white);
            }
            break;
        default:
            break;
    }
    return image;
}

void RegisterFileTypeIcons() {
    // Needs the ids from kIconApplication to kIconOther to be consecutive. A bitmap already
    // present under an id is kept, so a second pane registers nothing new.
    for (int id = KTCAssocTable::kIconApplication; id <= KTCAssocTable::kIconOther; ++id)
        if (wgLoadResourceBitmap(id).isNull()) wgRegisterBitmap(id, FileTypeIcon(id));
}

}  // namespace

// ---- Send

CKTSendFileDlg::CKTSendFileDlg(const KTCAssocTable* table, QWidget* owner)
    : IdDialog(117, QStringLiteral("Send"), owner), table_(table ? table : AppTable()) {
    // table_ may still be null here, after the fallback to the application's table; the type list
    // then stays empty and the default type is proposed for every file.
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    grid->addWidget(new QLabel(QStringLiteral("Type / Subtype :"), this), 0, 0);
    typeBox_ = new QComboBox(this);
    typeBox_->setEditable(true);
    typeBox_->setInsertPolicy(QComboBox::NoInsert);
    grid->addWidget(typeBox_, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Select file :"), this), 1, 0);
    path_ = new QLineEdit(this);
    grid->addWidget(path_, 1, 1);
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
    browse->setAutoDefault(false);
    grid->addWidget(browse, 1, 2);
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    ok_ = new QPushButton(QStringLiteral("&Send"), this);
    ok_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setAutoDefault(false);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    SetDlgItem(kTypeBox, typeBox_);
    SetDlgItem(kPath, path_);
    SetDlgItem(kBrowse, browse);
    SetDlgItem(IDOK, ok_);
    SetDlgItem(IDCANCEL, cancel);
    connect(browse, &QPushButton::clicked, this, &CKTSendFileDlg::OnBrowse);
    connect(ok_, &QPushButton::clicked, this, &CKTSendFileDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CKTSendFileDlg::reject);
}

void CKTSendFileDlg::OnInitDialog() {
    typeBox_->clear();
    for (int i = 0; table_ && i < table_->GetCount(); ++i) typeBox_->addItem(FromWire(table_->GetAt(i)->GetKeyText()));
    // The default type is set at each opening, whatever typeSubtype held before. Send stays
    // disabled, even with a path preset, until an edit or Browse checks the file.
    typeSubtype = FromWire(JoinTypeSubtype(kDefaultType, kDefaultSubtype));
    typeBox_->setEditText(typeSubtype);
    path_->setText(path);
    ok_->setEnabled(false);
    connect(typeBox_, &QComboBox::editTextChanged, this, &CKTSendFileDlg::OnEdited, Qt::UniqueConnection);
    connect(path_, &QLineEdit::textChanged, this, &CKTSendFileDlg::OnEdited, Qt::UniqueConnection);
}

void CKTSendFileDlg::UpdateData() {
    typeSubtype = typeBox_->currentText();
    path = path_->text();
}

void CKTSendFileDlg::OnEdited() {
    UpdateData();
    const QFileInfo file(path);
    ok_->setEnabled(!path.isEmpty() && file.isFile() && file.isReadable() && !typeSubtype.isEmpty());
}

QString CKTSendFileDlg::ChooseFile(const QString& start, const QString& filter) {
    return QFileDialog::getOpenFileName(this, QString(), start, filter);
}

void CKTSendFileDlg::OnBrowse() {
    UpdateData();
    std::string type, subtype;
    GetTypeSubtype(type, subtype);
    std::string filter;
    // The current type's own patterns come first if the table knows it, then all files. Text and
    // pattern alternate, each closed by a bar: an entry with key text K and extensions "*.gif"
    // gives "K|*.gif|All Files (*.*)|*.*||".
    if (const KTCFileAssoc* entry = table_ ? table_->LookupByType(type, subtype) : nullptr)
        filter = entry->GetKeyText() + "|" + entry->GetExtensions() + "|";
    filter += "All Files (*.*)|*.*||";  // 61442
    const QString chosen = ChooseFile(path, FileDialogFilter(filter));
    if (chosen.isEmpty()) return;
    const KTCFileAssoc* found = table_ ? table_->FindByExtension(ToWire(chosen)) : nullptr;
    const QString proposed = FromWire(found ? JoinTypeSubtype(found->GetType(), found->GetSubtype())
                                      : JoinTypeSubtype(kDefaultType, kDefaultSubtype));
    // Each control's change handler reads both back.
    path_->setText(chosen);
    typeBox_->setEditText(proposed);
    UpdateData();
    path_->setFocus();
    path_->selectAll();
    ok_->setEnabled(IsFile(ToWire(path)));
}

void CKTSendFileDlg::GetTypeSubtype(std::string& type, std::string& subtype) const {
    // Splits the text last read, not the box itself, so UpdateData must have run since the last
    // change.
    SplitTypeSubtype(ToWire(typeSubtype), type, subtype);
}

void CKTSendFileDlg::accept() {
    UpdateData();
    EndDialog(IDOK);
}

// ---- Receive

namespace {
// Off at first: other members' files are opened only when asked for.
bool rememberedExecute = false;
}  // namespace

// One flag for the whole run, shared by every receive dialog: AskSaveFile presets the box from it
// and OnYes stores the answer.
bool CKTReceiveDlg::GetRememberedExecute() { return rememberedExecute; }
void CKTReceiveDlg::SetRememberedExecute(bool on) { rememberedExecute = on; }

CKTReceiveDlg::CKTReceiveDlg(QWidget* owner) : IdDialog(119, QStringLiteral("Receive"), owner) {
    auto* layout = new QVBoxLayout(this);
    prompt_ = new QLabel(this);
    prompt_->setAlignment(Qt::AlignCenter);
    prompt_->setWordWrap(true);
    layout->addWidget(prompt_);
    check_ = new QCheckBox(QStringLiteral("&Execute file after receiving"), this);
    layout->addWidget(check_);
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    auto* yes = new QPushButton(QStringLiteral("&Yes"), this);
    yes->setDefault(true);
    auto* no = new QPushButton(QStringLiteral("&No"), this);
    auto* saveAs = new QPushButton(QStringLiteral("&Save as..."), this);
    for (QPushButton* b : {no, saveAs}) b->setAutoDefault(false);
    buttons->addWidget(yes);
    buttons->addWidget(no);
    buttons->addWidget(saveAs);
    SetDlgItem(kPrompt, prompt_);
    SetDlgItem(kExecute, check_);
    SetDlgItem(IDYES, yes);
    SetDlgItem(IDNO, no);
    SetDlgItem(kSaveAs, saveAs);
    connect(yes, &QPushButton::clicked, this, &CKTReceiveDlg::OnYes);
    connect(no, &QPushButton::clicked, this, [this] { EndDialog(IDNO); });
    connect(saveAs, &QPushButton::clicked, this, &CKTReceiveDlg::OnSaveAs);
}

void CKTReceiveDlg::OnInitDialog() {
    prompt_->setText(prompt);
    FitOwnLines(prompt_);
    check_->setChecked(execute);
}

// Reached from Yes and from Save as, so a No leaves the remembered setting as it was.
void CKTReceiveDlg::OnYes() {
    execute = check_->isChecked();
    rememberedExecute = execute;
    EndDialog(IDYES);
}

std::string CKTReceiveDlg::ChooseSaveFile(const std::string& target) {
    return ToWire(QFileDialog::getSaveFileName(this, QString(), FromWire(target)));
}

void CKTReceiveDlg::OnSaveAs() {
    const std::string chosen = ChooseSaveFile(path);
    // Cancelling the file choice leaves this dialog open with its path unchanged; a chosen file
    // counts as Yes.
    if (chosen.empty()) return;
    path = chosen;
    OnYes();
}

// ---- The pane

CKTFiles::CKTFiles(QWidget* parent) : QWidget(parent) {
    // The icons must be registered before rows refer to their ids.
    RegisterFileTypeIcons();
    grid_ = new wgGrid(this);
    grid_->setObjectName(QString::number(kGridId));
    // eventFilter shows the menu on the right button's release, so Qt's own context menu handling
    // is turned off.
    grid_->setContextMenuPolicy(Qt::PreventContextMenu);
    // Without tracking, moves would come only while a button is held, and the link cursor would
    // not follow the pointer.
    grid_->viewport()->setMouseTracking(true);
    grid_->viewport()->installEventFilter(this);
    CreateColumns();
}

// The grid is a child and is destroyed after this body, so its events are detached while the pane
// is still whole.
CKTFiles::~CKTFiles() { grid_->viewport()->removeEventFilter(this); }

void CKTFiles::CreateColumns() {
    // A second call adds nothing. AddFileRow fills cells 0 to 5 in the order given below, so a
    // change of the column order must be made in both places.
    if (grid_->GetColumnCount() > 0) return;
    grid_->AddColumn(QStringLiteral("Name"), grid_->CharsToPixels(24) + 20, WGCF_SORTTEXT, TA_LEFT);
    grid_->AddColumn(QStringLiteral("Size"), grid_->CharsToPixels(10), WGCF_NOSELECT | WGCF_SORTNUMBER, TA_RIGHT);
    grid_->AddColumn(QStringLiteral("Author"), grid_->CharsToPixels(16), WGCF_NOSELECT | WGCF_SORTTEXT, TA_CENTER);
    grid_->AddColumn(QStringLiteral("Date"), grid_->CharsToPixels(12), WGCF_NOSELECT | WGCF_SORTTEXT, TA_CENTER);
    grid_->AddColumn(QStringLiteral("Type/Subtype"), grid_->CharsToPixels(40), WGCF_NOSELECT | WGCF_SORTTEXT,
                     TA_CENTER);
    progressColumn_ = grid_->AddColumn(QStringLiteral("Progress"), 120, WGCF_NOSELECT | WGCF_SORTNUMBER, TA_CENTER);
    grid_->SetFlags(wgGrid::WGGF_HLINES | wgGrid::WGGF_VLINES);
    grid_->CreateHeader(kHeaderCommand, 20);
}

// Rounds up: 0 bytes give 0KB, 1 gives 1KB, 1024 still 1KB and 1025 gives 2KB.
QString CKTFiles::SizeText(uint64_t size) { return QStringLiteral("%1KB").arg((size + 1023) / 1024); }

// Takes seconds since 1970 and gives day, month and year in local time; the text stays empty if
// the conversion fails.
QString CKTFiles::DateText(uint32_t date) {
    const std::time_t t = static_cast<std::time_t>(date);
    std::tm local{};
    char text[32] = "";
    if (localtime_r(&t, &local)) std::strftime(text, sizeof text, "%d.%m.%Y", &local);
    return QString::fromLatin1(text);
}

QString CKTFiles::TypeText(const std::string& type, const std::string& subtype) {
    // The slash appears only between two texts. With one empty the other stands alone, and two
    // empty ones give an empty text.
    if (!type.empty() && !subtype.empty()) return FromWire(type + "/" + subtype);
    return FromWire(type.empty() ? subtype : type);
}

namespace {

// An own offer is listed under its full path, in this system's bytes, as
// the client keeps it; every other name is the wire's. Both show only
// their reduced last part.
QString ListedName(const std::string& name) {
    const std::string shown = ReduceOfferedFileName(name);
    return !name.empty() && name.front() == '/' ? QFile::decodeName(shown.c_str()) : FromWire(shown);
}

}  // namespace

void CKTFiles::AddFileRow(const pFile& file) {
    // Without the application's table the built-in kinds still choose the icon.
    static const KTCAssocTable builtIn;
    const KTCAssocTable* table = GetAssocTable();
    const int icon = (table ? table : &builtIn)->GetIconForType(file.GetType());
    const int row = grid_->AddRow();
    wgItemImage name(icon, ListedName(file.GetName()));
    // The id, not the row number, identifies the file, because sorting moves the rows.
    name.data = file.GetId();
    grid_->SetCell(row, 0, name);
    grid_->SetCell(row, 1, wgItemText(SizeText(file.GetSize())));
    grid_->SetCell(row, 2, wgItemText(FromWire(file.GetAuthor())));
    grid_->SetCell(row, 3, wgItemText(DateText(file.GetDate())));
    grid_->SetCell(row, 4, wgItemText(TypeText(file.GetType(), file.GetSubType())));
    grid_->SetCell(row, 5, wgItemProgress(wgRect(0, 0, 100, 16)));
    files_.push_back({file.GetId(), file.GetName(), file.GetType(), file.GetSubType()});
}

// Takes a position in files_. With ids 7 and 9 and the grid sorted so that 9 is on top, index 0
// gives id 7 and so row 1. An index out of range or an id not in the grid gives -1.
int CKTFiles::RowOfIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(files_.size())) return -1;
    const uint32_t id = files_[static_cast<size_t>(index)].id;
    for (int row = 0; row < grid_->GetRowCount(); ++row)
        if (const wgItem* cell = grid_->GetCell(row, 0); cell && cell->data == id) return row;
    return -1;
}

// The way back from the selected row to a position in files_, again by id; -1 when nothing is
// selected or no record matches.
int CKTFiles::GetSelectedFileIndex() const {
    const int row = grid_->GetCurSel();
    const wgItem* cell = row >= 0 ? grid_->GetCell(row, 0) : nullptr;
    if (!cell) return -1;
    for (size_t i = 0; i < files_.size(); ++i)
        if (files_[i].id == cell->data) return static_cast<int>(i);
    return -1;
}

void CKTFiles::RemoveFileRow(int index) {
    const int row = RowOfIndex(index);
    if (row < 0) return;
    grid_->DeleteRow(row);
    // Row and record go together. Later records move down by one, so an index taken before this
    // call no longer fits them.
    files_.erase(files_.begin() + index);
    grid_->viewport()->repaint();
}

void CKTFiles::ClearFileList() {
    grid_->DeleteAllRows();
    files_.clear();
    grid_->viewport()->repaint();
}

void CKTFiles::SetFileProgress(int index, int percent) {
    if (progressColumn_ < 0) return;
    const int row = RowOfIndex(index);
    auto* cell = row >= 0 ? dynamic_cast<wgItemProgress*>(grid_->GetCell(row, progressColumn_)) : nullptr;
    if (!cell) return;
    // Clamped before the cast, as a negative value would turn into a huge unsigned one: -5 gives 0
    // and 130 gives 100.
    cell->percent = static_cast<unsigned>(std::clamp(percent, 0, 100));
    grid_->RedrawCell(row, progressColumn_);
}

int CKTFiles::GetRowCount() const { return grid_->GetRowCount(); }

void CKTFiles::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (width() <= 0 || height() <= 0) return;
    grid_->MoveGrid(4, 4, width() - 8, height() - 8);
    // Painted with the rest of the window: painting here would paint the
    // grid once more for every step of a layout.
    if (grid_->GetHeader()) grid_->GetHeader()->update();
    grid_->update();
}

void CKTFiles::Post(int id) {
    if (postCommand) postCommand(id);
}

void CKTFiles::RunPopupMenu(QMenu& menu, const QPoint& globalPos) {
    // exec() blocks until the menu closes and gives null when it is dismissed; the command id
    // travels in the action's data.
    if (QAction* chosen = menu.exec(globalPos)) Post(chosen->data().toInt());
}

// Returning true keeps an event from the grid; what breaks out of the switch goes on to the base
// class.
bool CKTFiles::eventFilter(QObject* watched, QEvent* event) {
    if (watched != grid_->viewport()) return QWidget::eventFilter(watched, event);
    // Gives the column under the point, or -1 off the cells; the callers below act on column 0,
    // the file name.
    auto cellAt = [this](const QPoint& p, int* row) {
        int column = -1;
        return grid_->CellFromPoint(p.x(), p.y(), row, &column) ? column : -1;
    };
    switch (event->type()) {
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            int row = -1;
            if (mouse->button() == Qt::LeftButton && cellAt(mouse->position().toPoint(), &row) == 0) {
                // The posted command carries only an id, so the row must be selected first.
                grid_->SetCurSel(row);
                Post(kReceiveCommand);
                return true;
            }
            break;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            int row = -1;
            if (grid_->isEnabled() && cellAt(mouse->position().toPoint(), &row) == 0) {
                const CKTApp* app = CKTApp::GetApp();
                grid_->viewport()->setCursor(app ? app->GetLinkCursor() : QCursor(Qt::PointingHandCursor));
            } else {
                grid_->viewport()->unsetCursor();
            }
            break;
        }
        case QEvent::MouseButtonPress:
            // The right button's press must not move the selection first.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) return true;
            break;
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::RightButton) break;
            int row = -1;
            int column = -1;
            const QPoint p = mouse->position().toPoint();
            // A click off the rows leaves the selection, so the menu then offers Receive and
            // Delete for the row selected earlier.
            if (grid_->CellFromPoint(p.x(), p.y(), &row, &column)) grid_->SetCurSel(row);
            QMenu menu(this);
            menu.setTitle(QStringLiteral("&File Popup"));
            menu.addAction(QStringLiteral("S&end file..."))->setData(kSendCommand);
            if (grid_->GetCurSel() >= 0) {
                menu.addAction(QStringLiteral("&Receive file..."))->setData(kReceiveCommand);
                menu.addAction(QStringLiteral("&Delete file..."))->setData(kDeleteCommand);
            }
            RunPopupMenu(menu, mouse->globalPosition().toPoint());
            return true;
        }
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Receiving

KTCAssocTable* CKTFiles::GetAssocTable() const {
    CKTApp* app = CKTApp::GetApp();
    return app ? &app->GetAssocTable() : nullptr;
}

std::string CKTFiles::GetReceiveDirectory() const {
    const CKTApp* app = CKTApp::GetApp();
    return app ? app->GetReceiveFileDirectory() : std::string();
}

// path comes in as the offered name and goes out as the chosen target. Returns 1 to receive and 0
// to refuse; path and execute are written only on 1.
int CKTFiles::AskSaveFile(const pUser*, long, std::string& path, int& execute) {
    std::string dir = GetReceiveDirectory();
    // "/in" becomes "/in/", while an empty directory stays empty and leaves a bare file name.
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    // The client hands over a reduced name already; a name from elsewhere
    // is reduced here all the same.
    const std::string name = ReduceOfferedFileName(path);
    // The name is of the wire's code page; the file's is this system's.
    std::string target = dir + FromWireFileName(name);
    std::error_code error;
    // symlink_status looks at the link itself, so a link whose target is gone also counts as
    // existing and the question about replacing is asked.
    const bool exists = std::filesystem::exists(std::filesystem::symlink_status(target, error));
    CKTReceiveDlg dialog(this);
    dialog.execute = CKTReceiveDlg::GetRememberedExecute();
    dialog.prompt = exists ? QStringLiteral("%1.The file already exists. Relpace existing file?").arg(FromWire(name))  // 10045
                           : QStringLiteral("Are you sure you want to receive file  %1?").arg(FromWire(name));      // 10038
    dialog.path = target;
    if (RunReceiveDialog(dialog) != IDYES || dialog.path.empty()) return 0;
    target = dialog.path;
    // Looked up again, as Save as may have picked another path and the disk may have changed while
    // the dialog was open.
    const std::filesystem::file_status status = std::filesystem::symlink_status(target, error);
    // remove() would delete an empty directory, so directories are refused before it.
    if (std::filesystem::is_directory(status)) return 0;
    // A link is removed itself, never what it points to.
    if (std::filesystem::exists(status) && !std::filesystem::remove(target, error)) return 0;
    execute = dialog.execute ? 1 : 0;
    path = target;
    return 1;
}

void CKTFiles::OpenReceivedFile(const std::string& path, uint32_t transferId) {
    // The list may have lost the file in the meantime; opening then goes on without a type.
    for (const Listed& file : files_)
        if (file.id == transferId) return OpenReceived(path, &file);
    OpenReceived(path, nullptr);
}

void CKTFiles::OpenReceived(const std::string& path, const Listed* file) {
    KTCAssocTable* table = GetAssocTable();
    KTCFileAssoc* entry = table && file ? table->LookupByType(file->type, file->subtype) : nullptr;
    // Only a type that passes SafeTableText becomes a new table entry; otherwise entry stays null
    // and the file is opened without one.
    if (!entry && table && file && SafeTableText(file->type) && SafeTableText(file->subtype)) {
        const std::string extension = ExtensionOf(path);
        // The entry's pattern comes from the received file: "x.gif" gives "*.gif", and a name
        // without an extension gives an empty pattern.
        auto made = std::make_unique<KTCFileAssoc>(table->GetIconForType(file->type), file->type, file->subtype,
                                                   std::string(), extension.empty() ? std::string() : "*" + extension);
        // The raw pointer is taken before the move, which empties made; the table owns the entry
        // from then on.
        entry = made.get();
        table->Add(std::move(made));
    }
    // The table is filled before the question, so a No stops the opening but keeps a new entry.
    if (IsProgramFile(path) && !ConfirmOpenProgram(path)) return;
    OpenWithApplication(entry, path);
}

bool CKTFiles::ConfirmOpenProgram(const std::string& path) {
    const std::string text = "The file " + LocalToWire(path) + " can run as a program.\nAre you sure you want to open it?";
    // MB_DEFBUTTON2 presets No, and every answer but Yes counts as No.
    return ShowAppMessage(text, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

void CKTFiles::OpenWithApplication(KTCFileAssoc* entry, const std::string& path) {
    if (!findApplication) {
        OpenFileOfType(entry, path);
        return;
    }
    // A set findApplication takes the place of OpenFileOfType. It is given the entry's program, or
    // an empty text without an entry, and its answer is stored in the entry for the next file of
    // that type.
    const std::string program = findApplication(entry ? entry->GetApplication() : std::string(), path);
    if (entry) entry->SetApplication(program);
}
