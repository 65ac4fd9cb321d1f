/*
 * Holds two dialogs over the client's channels: a form that either collects a new channel or shows
 * an existing one locked, and a list from which a channel is joined or deleted. The form keeps its
 * values in plain fields; UpdateData moves them to or from the controls, and the handlers read,
 * adjust the fields and write back. The list stores a channel as one line of tab-separated text,
 * whose first column is the key for finding the channel again. Names and other texts are QString
 * here and become wire bytes at the calls to the client.
 */
#include "app/cktchannelsdlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "app/base/intfield.h"
#include "app/base/passwordbox.h"
#include "foundation/apphooks.h"
#include "app/base/wiretext.h"
#include "protocol/client/pclient.h"

namespace {

const QString kDeleteCaption = QStringLiteral("Delete");     // 10047
const QString kDeleteButton = QStringLiteral("Delete");      // 10048
const QString kProperties = QStringLiteral("Properties");    // 10092
const QString kAccessLabel = QStringLiteral("Access password :");  // 15031
const QString kAdminLabel = QStringLiteral("Admin password :");    // 15032
const QString kHasPassword = QStringLiteral("This channel has password.");            // 15030
const QString kRemoveChannel = QStringLiteral("Are you sure you want to remove channel ?");  // 10023

// Letters 0, digits 1, everything else (and the end of a name) 2.
int CharClass(unsigned char c) {
    // The argument is unsigned because isalpha and isdigit are undefined for negative values,
    // which a plain char above 127 may be.
    if (std::isalpha(c)) return 0;
    if (std::isdigit(c)) return 1;
    return 2;
}

// The dialog base unit across: the average width of the 52 letters.
int BaseUnitX(const QFontMetrics& metrics) {
    // Halving after the + 1 rounds to the nearest pixel: 364 gives 14, then 15 / 2 = 7, and 338
    // gives 13, then 14 / 2 = 7 for an average of 6.5. The floor of 1 matters because FillList
    // divides by the result.
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return std::max(1, (width / 26 + 1) / 2);
}

// Rows of tab-separated columns drawn at the dialog's stops.
class TabStopDelegate : public QStyledItemDelegate {
public:
    TabStopDelegate(const std::vector<int>& stops, QObject* parent) : QStyledItemDelegate(parent), stops_(stops) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        // FillList ends a row with a tab, so three columns split into four pieces; the last is
        // empty and draws nothing.
        const QStringList columns = plain.text.split(QLatin1Char('\t'));
        // The style draws the row's panel and focus only; the base delegate
        // would fill the text in again from the row.
        plain.text.clear();
        plain.features &= ~QStyleOptionViewItem::HasDisplay;
        QStyle* style = plain.widget ? plain.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);
        // The view hands the same painter to row after row, so the pen set here must not leak into
        // the next one.
        painter->save();
        painter->setPen(option.state & QStyle::State_Selected ? option.palette.highlightedText().color()
                                                              : option.palette.text().color());
        int x = option.rect.left() + 2;
        for (int c = 0; c < columns.size(); ++c) {
            // A piece beyond the last stop runs to the row's right edge, which in a narrow view
            // can lie left of x; the width is then held at 0.
            const int right = c < static_cast<int>(stops_.size()) ? option.rect.left() + stops_[c] : option.rect.right();
            painter->drawText(QRect(x, option.rect.top(), std::max(0, right - x), option.rect.height()),
                              Qt::AlignLeft | Qt::AlignVCenter, columns[c]);
            x = right;
        }
        painter->restore();
    }

    // The scroll extent across is the last stop.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (!stops_.empty()) size.setWidth(stops_.back() + 4);
        return size;
    }

private:
    // A reference, not a copy: FillList refills the dialog's vector and the next paint uses the
    // new stops. The vector must therefore stay alive for as long as rows are painted.
    const std::vector<int>& stops_;
};

}  // namespace

// ---- Create / Properties

CKTCreateDlg::CKTCreateDlg(QWidget* owner) : IdDialog(108, QStringLiteral("Create"), owner) {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    layout->addLayout(top);
    top->addWidget(new QLabel(QStringLiteral("Channel name :"), this), 0, 0);
    name_ = new QLineEdit(this);
    top->addWidget(name_, 0, 1);
    SetDlgItem(kName, name_);

    auto* attributes = new QGroupBox(QStringLiteral("Attributes"), this);
    auto* attributesGrid = new QGridLayout(attributes);
    attributesGrid->addWidget(new QLabel(QStringLiteral("Width :"), attributes), 0, 0);
    width_ = new QLineEdit(attributes);
    attributesGrid->addWidget(width_, 0, 1);
    attributesGrid->addWidget(new QLabel(QStringLiteral("Height :"), attributes), 1, 0);
    height_ = new QLineEdit(attributes);
    attributesGrid->addWidget(height_, 1, 1);
    MakeDigitsOnly(width_);
    MakeDigitsOnly(height_);
    SetDlgItem(kWidth, width_);
    SetDlgItem(kHeight, height_);
    attributesGrid->addWidget(AddBox(kText, QStringLiteral("&Text"), attributes), 2, 0);
    attributesGrid->addWidget(AddBox(kGraphics, QStringLiteral("&Graphics"), attributes), 2, 1);
    attributesGrid->addWidget(AddBox(kCursor, QStringLiteral("&Cursor"), attributes), 3, 0);
    layout->addWidget(attributes);

    auto* access = new QGroupBox(QStringLiteral("Access mode"), this);
    auto* accessLayout = new QHBoxLayout(access);
    readWrite_ = new QRadioButton(QStringLiteral("Read and &write"), access);
    readOnly_ = new QRadioButton(QStringLiteral("&Read only"), access);
    accessLayout->addWidget(readWrite_);
    accessLayout->addWidget(readOnly_);
    SetDlgItem(kReadWrite, readWrite_);
    SetDlgItem(kReadOnly, readOnly_);
    layout->addWidget(access);

    auto* misc = new QGroupBox(QStringLiteral("Miscellaneous"), this);
    auto* miscGrid = new QGridLayout(misc);
    miscGrid->addWidget(AddBox(kExportIrc, QStringLiteral("Export to &IRC"), misc), 0, 0);
    miscGrid->addWidget(AddBox(kSaveStatus, QStringLiteral("&Save status"), misc), 0, 1);
    miscGrid->addWidget(AddBox(kPresentation, QStringLiteral("&Presentation mode"), misc), 1, 0);
    miscGrid->addWidget(AddBox(kModeration, QStringLiteral("M&oderation mode"), misc), 1, 1);
    miscGrid->addWidget(AddBox(kIdleOn, QStringLiteral("I&dle time :"), misc), 2, 0);
    idle_ = new QLineEdit(misc);
    MakeDigitsOnly(idle_);
    miscGrid->addWidget(idle_, 2, 1);
    miscGrid->addWidget(new QLabel(QStringLiteral("min."), misc), 2, 2);
    SetDlgItem(kIdle, idle_);
    layout->addWidget(misc);

    auto* passwords = new QGroupBox(QStringLiteral("Passwords"), this);
    auto* passwordGrid = new QGridLayout(passwords);
    passwordGrid->addWidget(AddBox(kAccessOn, QStringLiteral("Acc&ess :"), passwords), 0, 0);
    access_ = new QLineEdit(passwords);
    passwordGrid->addWidget(access_, 0, 1);
    passwordGrid->addWidget(AddBox(kAdminOn, QStringLiteral("Ad&min :"), passwords), 1, 0);
    admin_ = new QLineEdit(passwords);
    passwordGrid->addWidget(admin_, 1, 1);
    for (QLineEdit* edit : {access_, admin_}) edit->setEchoMode(QLineEdit::Password);
    SetDlgItem(kAccess, access_);
    SetDlgItem(kAdmin, admin_);
    layout->addWidget(passwords);

    auto* links = new QGridLayout;
    layout->addLayout(links);
    links->addWidget(AddBox(kUrlOn, QStringLiteral("UR&L :"), this), 0, 0);
    url_ = new QLineEdit(this);
    links->addWidget(url_, 0, 1);
    links->addWidget(AddBox(kDescriptionOn, QStringLiteral("Des&criptio&n :"), this), 1, 0);
    description_ = new QPlainTextEdit(this);
    links->addWidget(description_, 1, 1);
    SetDlgItem(kUrl, url_);
    SetDlgItem(kDescription, description_);
    // These start disabled to match unticked boxes; OnEditBox enables each one when its box is
    // ticked.
    for (QWidget* edit : std::initializer_list<QWidget*>{idle_, access_, admin_, url_, description_})
        edit->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    buttons->addStretch();
    ok_ = new QPushButton(QStringLiteral("&Create"), this);
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setAutoDefault(false);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    buttons->addStretch();
    SetDlgItem(IDOK, ok_);
    SetDlgItem(IDCANCEL, cancel_);
    connect(ok_, &QPushButton::clicked, this, &CKTCreateDlg::accept);
    connect(cancel_, &QPushButton::clicked, this, &CKTCreateDlg::reject);
    // The Properties form disables every control these listen to.
    connect(name_, &QLineEdit::textChanged, this, &CKTCreateDlg::OnNameChanged);
    // clicked, unlike toggled, is sent for the user's clicks and not for setChecked.
    // UpdateData(false) can therefore set the boxes from inside these handlers without starting
    // them again.
    connect(Box(kGraphics), &QCheckBox::clicked, this, &CKTCreateDlg::OnGraphics);
    connect(Box(kExportIrc), &QCheckBox::clicked, this, &CKTCreateDlg::OnExportIrc);
    connect(Box(kModeration), &QCheckBox::clicked, this, &CKTCreateDlg::OnModeration);
    for (int id : {int(kIdleOn), int(kAccessOn), int(kAdminOn), int(kUrlOn), int(kDescriptionOn)})
        connect(Box(id), &QCheckBox::clicked, this, [this, id] { OnEditBox(id); });
}

QCheckBox* CKTCreateDlg::AddBox(int id, const QString& label, QWidget* parent) {
    auto* box = new QCheckBox(label, parent);
    SetDlgItem(id, box);
    return box;
}

// The cast is unchecked: the id must belong to a box made by AddBox.
QCheckBox* CKTCreateDlg::Box(int id) const { return static_cast<QCheckBox*>(GetDlgItem(id)); }

// The description is missing here because its control is not a QLineEdit; OnEditBox picks that one
// itself.
QLineEdit* CKTCreateDlg::EditOf(int boxId) const {
    switch (boxId) {
        case kIdleOn: return idle_;
        case kAccessOn: return access_;
        case kAdminOn: return admin_;
        case kUrlOn: return url_;
        default: return nullptr;
    }
}

// Starts the form from the client's own receive settings. The saved values are the ones OnGraphics
// and OnModeration go back to, so they have to be set before the dialog opens.
void CKTCreateDlg::FillForCreate(const pClient& client, QSize frameSize) {
    savedSize = frameSize;
    savedCursor = client.GetReceiveCursor();
    savedReadWrite = !client.IsReadOnly();
    width = frameSize.width();
    height = frameSize.height();
    text = client.GetReceiveText();
    graphics = client.GetReceiveGraphics();
    cursor = savedCursor;
    accessMode = client.IsReadOnly() ? 1 : 0;
}

void CKTCreateDlg::FillForProperties(const pChannel& channel) {
    const pChannelDesc& d = channel.GetDesc();
    savedSize = QSize(d.Width, d.Height);
    width = d.Width;
    height = d.Height;
    savedCursor = d.Cursors != 0;
    savedReadWrite = d.ReadOnly == 0;
    channelName = FromWire(channel.GetName());
    text = d.Txt != 0;
    graphics = d.Graph != 0;
    cursor = d.Cursors != 0;
    accessMode = d.ReadOnly ? 1 : 0;
    exportIrc = d.Export2IRC != 0;
    saveStatus = d.SaveStatus != 0;
    presentation = d.Demo != 0;
    moderation = d.Moderated != 0;
    idleTime = d.MaxIdle;
    idleOn = d.MaxIdle != 0;
    // The channel is asked only whether it has passwords: the boxes show that, and the fields stay
    // blank.
    accessOn = channel.HasAccessPassword();
    adminOn = channel.HasAdminPassword();
    accessPassword.clear();
    adminPassword.clear();
    url = FromWire(d.URL);
    urlOn = !url.isEmpty();
    description = FromWire(d.PlainText);
    descriptionOn = !description.isEmpty();
    // Makes OnInitDialog lock the form instead of running the handlers that enable its parts.
    editable = false;
    captionText = kProperties;
}

// With false the fields go to the controls; with true the controls go to the fields. Reading stops
// at the first number that is refused: the fields before it are already new and those after it
// still old, so a caller must give up when this returns false.
bool CKTCreateDlg::UpdateData(bool save) {
    if (!save) {
        name_->setText(channelName);
        ShowIntField(width_, width);
        ShowIntField(height_, height);
        Box(kText)->setChecked(text);
        Box(kGraphics)->setChecked(graphics);
        Box(kCursor)->setChecked(cursor);
        // No button is chosen at all for -1.
        readWrite_->setAutoExclusive(false);
        readOnly_->setAutoExclusive(false);
        // Qt does not let the checked button of an exclusive group be unchecked directly, so
        // exclusion is off around these two lines and comes back once both are set.
        readWrite_->setChecked(accessMode == 0);
        readOnly_->setChecked(accessMode == 1);
        readWrite_->setAutoExclusive(true);
        readOnly_->setAutoExclusive(true);
        Box(kExportIrc)->setChecked(exportIrc);
        Box(kSaveStatus)->setChecked(saveStatus);
        Box(kPresentation)->setChecked(presentation);
        Box(kModeration)->setChecked(moderation);
        Box(kIdleOn)->setChecked(idleOn);
        ShowIntField(idle_, idleTime);
        Box(kAccessOn)->setChecked(accessOn);
        access_->setText(accessPassword);
        Box(kAdminOn)->setChecked(adminOn);
        admin_->setText(adminPassword);
        Box(kUrlOn)->setChecked(urlOn);
        url_->setText(url);
        Box(kDescriptionOn)->setChecked(descriptionOn);
        description_->setPlainText(description);
        return true;
    }
    channelName = name_->text();
    // The width has no range of its own.
    if (!ReadIntField(width_, width)) return false;
    if (!ReadIntField(height_, height, 0, 30000)) return false;
    text = Box(kText)->isChecked();
    graphics = Box(kGraphics)->isChecked();
    cursor = Box(kCursor)->isChecked();
    // Keeps the "neither chosen" state as -1, the same value the writing half shows as two empty
    // buttons.
    accessMode = readOnly_->isChecked() ? 1 : readWrite_->isChecked() ? 0 : -1;
    exportIrc = Box(kExportIrc)->isChecked();
    saveStatus = Box(kSaveStatus)->isChecked();
    presentation = Box(kPresentation)->isChecked();
    moderation = Box(kModeration)->isChecked();
    idleOn = Box(kIdleOn)->isChecked();
    // The limit is in minutes and applies even when the idle box is off. The highest value, 30000,
    // becomes 1,800,000 seconds in accept.
    if (!ReadIntField(idle_, idleTime, 0, 30000)) return false;
    accessOn = Box(kAccessOn)->isChecked();
    accessPassword = access_->text();
    adminOn = Box(kAdminOn)->isChecked();
    adminPassword = admin_->text();
    urlOn = Box(kUrlOn)->isChecked();
    url = url_->text();
    descriptionOn = Box(kDescriptionOn)->isChecked();
    description = description_->toPlainText();
    return true;
}

void CKTCreateDlg::OnInitDialog() {
    if (!captionText.isEmpty()) setWindowTitle(captionText);
    // Has to come before the handlers below, since each of them begins by reading the controls
    // back.
    UpdateData(false);
    if (editable) {
        // Run once without a click, so that the enabled states and the dependent values fit the
        // starting settings.
        OnGraphics();
        OnExportIrc();
        OnModeration();
        OnNameChanged();
        return;
    }
    // The idle time and the two password fields are not listed: the constructor disabled them, and
    // nothing enables them on this path.
    for (int id : {int(kName), int(kWidth), int(kHeight), int(kText), int(kGraphics), int(kCursor), int(kReadWrite),
                   int(kReadOnly), int(kExportIrc), int(kSaveStatus), int(kPresentation), int(kModeration),
                   int(kIdleOn), int(kAccessOn), int(kAdminOn), int(kUrlOn), int(kDescriptionOn), int(kUrl),
                   int(kDescription)})
        GetDlgItem(id)->setEnabled(false);
    // Cancel stands alone in the middle of the button row.
    ok_->hide();
    cancel_->setDefault(true);
    cancel_->setFocus();
}

void CKTCreateDlg::OnNameChanged() {
    channelName = name_->text();
    // A name of blanks alone counts as empty, because accept trims it before use.
    ok_->setEnabled(!channelName.trimmed().isEmpty());
}

void CKTCreateDlg::OnEditBox(int boxId) {
    if (!UpdateData(true)) return;
    QWidget* edit = boxId == kDescriptionOn ? static_cast<QWidget*>(description_) : EditOf(boxId);
    if (!edit) return;
    const bool on = Box(boxId)->isChecked();
    // Unticking only greys the field. What was typed stays there in case the box is ticked again;
    // accept drops it if the box is still off.
    edit->setEnabled(on);
    if (on) edit->setFocus();
}

// Without graphics the channel has no size and no cursors. Switching off at 640 by 480 keeps that
// size in savedSize and shows 0 by 0; switching on brings 640 by 480 back. The cursor box returns
// to the value the form was filled with.
void CKTCreateDlg::OnGraphics() {
    if (!UpdateData(true)) return;
    if (graphics) {
        width = savedSize.width();
        height = savedSize.height();
        cursor = savedCursor;
    } else {
        savedSize = QSize(width, height);
        width = 0;
        height = 0;
        cursor = false;
    }
    // The changed fields are shown first; the three controls that depend on graphics are then
    // enabled or greyed together.
    UpdateData(false);
    Box(kCursor)->setEnabled(graphics);
    width_->setEnabled(graphics);
    height_->setEnabled(graphics);
}

// No other control depends on this box, so the fields are only brought up to date.
void CKTCreateDlg::OnExportIrc() { UpdateData(true); }

void CKTCreateDlg::OnModeration() {
    if (!UpdateData(true)) return;
    // A moderated channel is read-only by force, and the buttons are locked below. Without
    // moderation the mode goes back to the one the form was filled with: a client that may write
    // gets 0, a read-only one 1.
    accessMode = moderation || !savedReadWrite ? 1 : 0;
    UpdateData(false);
    readWrite_->setEnabled(!moderation);
    readOnly_->setEnabled(!moderation);
}

void CKTCreateDlg::accept() {
    // A refused number keeps the dialog open, with nothing trimmed or converted yet.
    if (!UpdateData(true)) return;
    channelName = channelName.trimmed();
    // Text left behind an unticked box is dropped here, which lets CreateChannel pass every field
    // on without looking at the boxes.
    if (!accessOn) accessPassword.clear();
    if (!adminOn) adminPassword.clear();
    // The minutes were checked above; the seconds are not checked again.
    idleTime = idleOn ? idleTime * 60 : 0;
    if (!urlOn) url.clear();
    if (!descriptionOn) description.clear();
    // Setting the text runs OnNameChanged, which reads the same trimmed name back, so field and
    // control agree.
    name_->setText(channelName);
    EndDialog(IDOK);
}

int CKTCreateDlg::CreateChannel(pClient& client) const {
    // Meant for after accept, which has turned the idle time into seconds and emptied the unused
    // texts. The temporary strings live until the end of this statement, so their pointers hold
    // for the call. An access mode of -1 is passed as not read-only.
    return client.CreateChannel(ToWire(channelName).c_str(), ToWire(accessPassword).c_str(),
                                ToWire(adminPassword).c_str(), ToWire(url).c_str(), ToWire(description).c_str(), text,
                                graphics, cursor, saveStatus, accessMode == 1, exportIrc, presentation, moderation,
                                width, height, idleTime);
}

// ---- Channels list

CKTChannelsDlg::CKTChannelsDlg(pClient* client, bool deleteMode, int listKind, QWidget* owner)
    : IdDialog(104, QStringLiteral("Channels list"), owner), client_(client), deleteMode_(deleteMode),
      listKind_(listKind) {
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    // The view does not take ownership of a delegate; being a child of the list is what frees it.
    list_->setItemDelegate(new TabStopDelegate(stops_, list_));
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(list_);
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    properties_ = new QPushButton(QStringLiteral("&Properties..."), this);
    properties_->setAutoDefault(false);
    ok_ = new QPushButton(QStringLiteral("&Join"), this);
    ok_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setAutoDefault(false);
    buttons->addWidget(properties_);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    SetDlgItem(kList, list_);
    SetDlgItem(kProperties, properties_);
    SetDlgItem(IDOK, ok_);
    SetDlgItem(IDCANCEL, cancel);
    connect(list_, &QListWidget::itemSelectionChanged, this, &CKTChannelsDlg::OnSelectionChanged);
    // A double click does what the default button does, so in delete mode it also goes through the
    // confirmation.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    connect(properties_, &QPushButton::clicked, this, &CKTChannelsDlg::OnProperties);
    connect(ok_, &QPushButton::clicked, this, &CKTChannelsDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CKTChannelsDlg::reject);
}

// Compares without regard to case, by class first and by byte second: letters, then digits, then
// the rest. The end of a name counts as byte 0 of the last class, so "abc" comes before "ab"
// (letter against end), while "a" comes before "a-" (0 against '-', same class).
int CKTChannelsDlg::CompareNames(const std::string& a, const std::string& b) {
    for (size_t i = 0;; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(a[i]))) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(b[i]))) : 0;
        if (x != y) {
            const int cx = CharClass(x), cy = CharClass(y);
            if (cx != cy) return cx < cy ? -1 : 1;
            return x < y ? -1 : 1;
        }
        // Both names ended together, so they differ at most in case. The stable sort then leaves
        // them in the client's order.
        if (x == 0) return 0;
    }
}

// Builds one bracketed list, such as "[640x480,IRC,Moderation]", or nothing at all when no
// attribute applies.
std::string CKTChannelsDlg::AttributeText(const pChannel& channel) {
    const pChannelDesc& d = channel.GetDesc();
    std::vector<std::string> items;
    if (d.Graph) {
        char size[32];
        // Two ints of up to 11 characters each, the x and the closing zero need 24 bytes, so 32
        // suffice.
        std::snprintf(size, sizeof size, "%dx%d", d.Width, d.Height);
        items.emplace_back(size);
    }
    if (d.Export2IRC) items.emplace_back("IRC");                     // 10108
    if (d.Demo) items.emplace_back("Presentation");                 // 10103
    // Moderation already implies read-only, as in the form's OnModeration, so only the stronger of
    // the two is named.
    if (d.ReadOnly && !d.Moderated) items.emplace_back("Read Only");  // 10104
    if (channel.HasAccessPassword()) items.emplace_back("Password");  // 10105
    if (d.SaveStatus) items.emplace_back("Save Status");            // 10106
    if (d.Moderated) items.emplace_back("Moderation");              // 10107
    if (items.empty()) return {};
    std::string text = "[";
    for (size_t i = 0; i < items.size(); ++i) text += (i ? "," : "") + items[i];
    return text + "]";
}

// Works in passes: collect the wanted names, sort them, build the rows while measuring the
// columns, then turn the widest texts into tab stops. The stops need every row measured, so they
// come last.
void CKTChannelsDlg::FillList() {
    list_->clear();
    stops_.clear();
    if (!client_) return;
    std::vector<std::string> names;
    for (int i = 0; i < client_->GetChannelCount(); ++i) {
        const pChannel* channel = client_->GetChannelAt(i);
        if (!channel) continue;
        const bool irc = channel->GetDesc().Export2IRC != 0;
        // Kind 0 keeps only the channels exported to IRC and kind 1 only the others; with a
        // different kind nothing is filtered.
        if ((listKind_ == 0 && !irc) || (listKind_ == 1 && irc)) continue;
        names.push_back(channel->GetName());
    }
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return CompareNames(a, b) < 0; });
    const QFontMetrics metrics(list_->font());
    int widths[3] = {0, 0, 0};
    for (const std::string& name : names) {
        // Only names were sorted, so each channel is looked up again; a name that no longer leads
        // to one gets no row.
        const pChannel* channel = client_->FindChannel(name.c_str());
        if (!channel) continue;
        const int count = channel->GetUserCount();
        // A channel without users leaves the middle column blank; one user gives "1 user", two
        // give "2 users".
        QString columns[3] = {FromWire(name),
                              count < 1 ? QString() : QStringLiteral("%1 %2").arg(count).arg(count == 1 ? "user" : "users"),
                              FromWire(AttributeText(*channel))};
        QString row;
        for (int c = 0; c < 3; ++c) {
            // The tab follows even an empty or last column, so a name is closed by a tab in every
            // row and "Art" cannot be taken for "Artists".
            row += columns[c] + QLatin1Char('\t');
            widths[c] = std::max(widths[c], metrics.horizontalAdvance(columns[c]));
        }
        list_->addItem(row);
    }
    // Stops in dialog units, cumulative, then in pixels for the painter.
    const int base = BaseUnitX(metrics);
    int units[3];
    for (int c = 0; c < 3; ++c) {
        // Four units make one base width, and 2 more keep the columns apart. With base 7 and
        // widths 70, 35 and 0 the units are 42, then 22 + 42 = 64, then 66, which makes stops at
        // 73, 112 and 115 pixels.
        units[c] = widths[c] * 4 / base + 2;
        if (c > 0) units[c] += units[c - 1];
        stops_.push_back(units[c] * base / 4);
    }
    // The cap keeps very long names from forcing the dialog wider; the rest is reached with the
    // horizontal scroll bar.
    list_->setMinimumWidth(std::min(800, stops_.back() + 24));
    // The current channel's row: its name must be the whole first column.
    if (const pChannel* current = client_->GetCurrentChannel()) {
        const QString prefix = FromWire(current->GetName()) + QLatin1Char('\t');
        for (int i = 0; i < list_->count(); ++i)
            if (list_->item(i)->text().startsWith(prefix, Qt::CaseInsensitive)) {
                list_->setCurrentRow(i);
                break;
            }
    }
    // Called directly as well, because with no current channel in the list no row is selected and
    // no signal comes; the buttons would stay enabled.
    OnSelectionChanged();
}

void CKTChannelsDlg::OnInitDialog() {
    FillList();
    if (deleteMode_) {
        setWindowTitle(kDeleteCaption);
        ok_->setText(kDeleteButton);
    }
}

// The row's text is the only record of which channel it stands for, so the name is cut from the
// first column. Empty when nothing is selected.
QString CKTChannelsDlg::SelectedName() const {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) return {};
    return selected.front()->text().section(QLatin1Char('\t'), 0, 0);
}

void CKTChannelsDlg::OnSelectionChanged() {
    const bool any = !list_->selectedItems().isEmpty();
    // Noted at selection time, because accept uses it to decide whether to ask for a password. A
    // channel that is not found counts as having none.
    const pChannel* channel = any && client_ ? client_->FindChannel(ToWire(SelectedName()).c_str()) : nullptr;
    hasPassword_ = channel && channel->HasAccessPassword();
    properties_->setEnabled(any);
    ok_->setEnabled(any);
}

void CKTChannelsDlg::OnProperties() {
    if (list_->selectedItems().isEmpty() || !client_) return;
    // Looked up afresh, since the channel may have gone after the list was filled. The form copies
    // what it shows, so the pointer is not needed while it is open.
    const pChannel* channel = client_->FindChannel(ToWire(SelectedName()).c_str());
    if (!channel) return;
    CKTCreateDlg properties(this);
    properties.FillForProperties(*channel);
    RunProperties(properties);
}

int CKTChannelsDlg::AskPassword(const QString& label, const QString& prompt, bool showField, QString& password) {
    PasswordBox box(this);
    box.label = label;
    box.prompt = prompt;
    box.showPassword = showField;
    const int result = box.DoModal();
    // On any other result the caller's password is left as it was.
    if (result == IDOK) password = box.password;
    return result;
}

void CKTChannelsDlg::accept() {
    if (list_->selectedItems().isEmpty() || !client_) return;
    const QString name = SelectedName();
    QString password;
    if (deleteMode_) {
        const pChannel* current = client_->GetCurrentChannel();
        // A privileged user deleting the channel they are in is not shown the password field. The
        // question itself is still asked, and anything but IDOK leaves both the channel and the
        // dialog alone.
        const bool own = current && FromWire(current->GetName()) == name && client_->IsPrivileged();
        if (AskPassword(kAdminLabel, kRemoveChannel, !own, password) != IDOK) return;
        client_->DeleteChannel(ToWire(name).c_str(), ToWire(password).c_str());
        EndDialog(IDOK);
        return;
    }
    // Without an access password no box opens and an empty password is passed on. Cancelling the
    // box returns to the list, where another channel can be picked.
    if (hasPassword_ && AskPassword(kAccessLabel, kHasPassword, true, password) != IDOK) return;
    // When set, this function takes the place of the client's own join call.
    if (joinChannel)
        joinChannel(ToWire(name), ToWire(password));
    else
        client_->JoinChannel(ToWire(name).c_str(), ToWire(password).c_str());
    EndDialog(IDOK);
}
