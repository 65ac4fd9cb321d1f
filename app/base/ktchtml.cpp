/*
 * Drives an embedded browser from an address box and passes the location of each newly finished
 * page on to the channel. Addresses typed and confirmed with Enter go through NavigateTo, which
 * also records them; picks from the list go straight to Navigate. When the browser reports a
 * finished document, its address is written back to the field, and the location is sent if it
 * differs from the last one sent. Completion compares the field with a text shared by the whole
 * program, so code that sets the field silently must keep that text in step or block the change
 * signal. The box can be destroyed before the pane, hence the null checks on it.
 */
#include "app/base/ktchtml.h"
#include <cstdio>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/base/ktcdocument.h"
#include "app/base/progressbox.h"
#include "protocol/client/pclient.h"

namespace {

// The text before the last change of the address field, for the whole program.
std::string& PreviousAddressText() {
    static std::string text;
    return text;
}

QString ToQ(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

KTCHtml::KTCHtml(std::unique_ptr<plat::WebBrowser> browser, QWidget* parent)
    : QWidget(parent), browser_(std::move(browser)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_->GetWidget());

    auto* box = new QComboBox(this);
    box->setObjectName(QString::number(IDC_ADDRESS_BOX));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);  // the pane completes by its own rule
    box->setMaxVisibleItems(kHistoryLimit);
    box->resize(200, 120);
    // The box is a child of the pane but is not in its layout, so the browser alone fills the
    // area.
    box->hide();
    box->lineEdit()->installEventFilter(this);
    // The keyboard reaches the box, which hands keys to its field without
    // the field's filters.
    box->installEventFilter(this);
    connect(box->lineEdit(), &QLineEdit::textChanged, this, [this] { OnAddressTextChanged(); });
    connect(box, QOverload<int>::of(&QComboBox::activated), this, [this](int index) { OnAddressSelected(index); });
    addressBox_ = box;

    plat::WebBrowser::Events events;
    events.documentComplete = [this](const std::string& address) { OnDocumentComplete(address); };
    events.statusText = [this](const std::string& text) { OnStatusTextChange(text); };
    events.progress = [this](int progress, int maximum) { OnProgressChange(progress, maximum); };
    // The handlers capture this pane, so they must be cleared before it is gone; the destructor
    // does that.
    browser_->SetEvents(std::move(events));
}

KTCHtml::~KTCHtml() {
    // The browser's window goes with the pane; no event may reach it after.
    browser_->SetEvents({});
}

void KTCHtml::NavigateTo(const std::string& address) {
    Navigate(address);
    AddToHistory(address);
}

std::string KTCHtml::GetUrl() const { return browser_->GetLocation(); }

void KTCHtml::Navigate(const std::string& address) { browser_->Navigate(address); }

void KTCHtml::AddToHistory(const std::string& address) {
    if (!addressBox_) return;
    QComboBox& box = *addressBox_;
    const QString entry = ToQ(address);
    // The field is an object of its own with its own connection, so blocking the box alone would
    // still let textChanged run the completion.
    const QSignalBlocker blocker(&box);
    const QSignalBlocker editBlocker(box.lineEdit());
    // The list's changes must not replace what the user sees in the field.
    const QString text = box.lineEdit()->text();
    // Walking backwards keeps the indexes still to be visited valid after a removal. Letter case
    // is ignored here, so a new spelling of an address replaces the old one.
    for (int i = box.count() - 1; i >= 0; --i)
        if (box.itemText(i).compare(entry, Qt::CaseInsensitive) == 0) box.removeItem(i);
    box.insertItem(0, entry);
    while (box.count() > kHistoryLimit) box.removeItem(box.count() - 1);
    // Inserting into an empty box selects the new entry, and clearing the selection empties the
    // field, so the saved text is put back last.
    box.setCurrentIndex(-1);
    box.lineEdit()->setText(text);
}

std::string KTCHtml::FindInHistory(const std::string& text) const {
    if (!addressBox_) return std::string();
    const QString prefix = ToQ(text);
    // New entries are inserted at the top, so the latest matching address wins.
    for (int i = 0; i < addressBox_->count(); ++i)
        if (addressBox_->itemText(i).startsWith(prefix, Qt::CaseSensitive)) return addressBox_->itemText(i).toStdString();
    return std::string();
}

std::vector<std::string> KTCHtml::GetHistory() const {
    std::vector<std::string> entries;
    if (addressBox_)
        for (int i = 0; i < addressBox_->count(); ++i) entries.push_back(addressBox_->itemText(i).toStdString());
    return entries;
}

pClient* KTCHtml::GetClient() const {
    const KTCDocument* doc = GetDocument();
    return doc ? doc->GetClient() : nullptr;
}

void KTCHtml::SendUrl(const std::string& address) {
    if (pClient* client = GetClient()) client->SendUrl(address.c_str());
}

void KTCHtml::SetEditText(const std::string& text) {
    if (!addressBox_) return;
    const QSignalBlocker blocker(addressBox_->lineEdit());
    addressBox_->lineEdit()->setText(ToQ(text));
    // The blocked signal skips the usual update of this text. Were it left at 2 characters while
    // the field got 20, deleting one would look like growth from 2 to 19 and trigger completion.
    PreviousAddressText() = text;
}

void KTCHtml::OnDocumentComplete(const std::string& address) {
    SetEditText(address);
    const std::string location = GetUrl();
    // Just the last location is remembered: a reload of A is not sent again, but A, B, A goes out
    // three times.
    if (location == lastSent_) return;
    SendUrl(location);
    lastSent_ = location;
    OnUrlSent();
}

void KTCHtml::OnStatusTextChange(const std::string& text) {
    QWidget* top = window();
    // The search finds an existing bar only; QMainWindow::statusBar() would create one. Without a
    // main window or a bar the text is dropped.
    if (auto* frame = qobject_cast<QMainWindow*>(top))
        if (auto* bar = frame->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly)) bar->showMessage(ToQ(text));
}

void KTCHtml::OnProgressChange(int progress, int maximum) {
    // Zero is tested first to avoid dividing by it, so it yields 0 even when progress is -1.
    // Otherwise -1 means done, and 50 of 200 gives 25.
    if (maximum == 0)
        SetStatusProgress(0);
    else if (progress == -1)
        SetStatusProgress(100);
    else
        SetStatusProgress(progress * 100 / maximum);
}

void KTCHtml::OnAddressTextChanged() {
    if (!addressBox_) return;
    QLineEdit* edit = addressBox_->lineEdit();
    const std::string current = edit->text().toStdString();
    std::string& previous = PreviousAddressText();
    // Completion runs only when the text grew, so deleting characters does not bring the completed
    // tail back.
    if (!current.empty() && current.size() > previous.size()) {
        const std::string entry = FindInHistory(current);
        if (!entry.empty() && entry != current) {
            const QSignalBlocker blocker(edit);
            edit->setText(ToQ(entry));
            // The added part selected, the caret at its end in view.
            const int typed = static_cast<int>(ToQ(current).size());
            edit->setSelection(typed, static_cast<int>(ToQ(entry).size()) - typed);
        }
    }
    // Keeps what was typed, not the completed text: after 8 typed characters completed to 10, a
    // ninth still counts as growth.
    previous = current;
}

void KTCHtml::OnAddressSelected(int index) {
    if (!addressBox_ || index < 0 || index >= addressBox_->count()) return;
    Navigate(addressBox_->itemText(index).toStdString());
}

void KTCHtml::OnAddressEnter() {
    if (!addressBox_) return;
    // The field's whole text is taken, so Enter accepts a completed tail too.
    const std::string text = addressBox_->lineEdit()->text().toStdString();
    if (!text.empty()) NavigateTo(text);
}

bool KTCHtml::eventFilter(QObject* watched, QEvent* event) {
    if (addressBox_ && (watched == addressBox_->lineEdit() || watched == addressBox_.data()) &&
        event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OnAddressEnter();
            // Consumes the key, so neither the box nor its field handles Enter a second time.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool KTCHtml::OnCommand(int id) {
    // Once the box is gone the edit commands do nothing but still count as handled; false is
    // returned just for unknown ids.
    QLineEdit* edit = addressBox_ ? addressBox_->lineEdit() : nullptr;
    switch (id) {
        case ID_BROWSER_BACK: browser_->GoBack(); return true;
        case ID_BROWSER_FORWARD: browser_->GoForward(); return true;
        case ID_BROWSER_REFRESH: browser_->Refresh(); return true;
        case ID_BROWSER_STOP:
            if (browser_->IsBusy()) browser_->Stop();
            return true;
        case ID_BROWSER_PRINT: browser_->Print(); return true;
        case ID_EDIT_CUT: if (edit) edit->cut(); return true;
        case ID_EDIT_COPY: if (edit) edit->copy(); return true;
        case ID_EDIT_PASTE: if (edit) edit->paste(); return true;
        default: return false;
    }
}

bool KTCHtml::IsCommandEnabled(int id) const {
    switch (id) {
        case ID_BROWSER_BACK:
        case ID_BROWSER_FORWARD:
        case ID_BROWSER_REFRESH: return isEnabled();
        case ID_BROWSER_STOP: return browser_->IsBusy() && isEnabled();
        case ID_BROWSER_PRINT: return true;
        case ID_EDIT_CUT:
        case ID_EDIT_COPY:
        // Depends on the box alone, not on a selection or the clipboard.
        case ID_EDIT_PASTE: return addressBox_ != nullptr;
        default: return false;
    }
}
