/*
 * Lets the user pick the text tool's face, size, bold and italic, trying each choice on a sample
 * before anything is stored. OnInitDialog loads the controls from the drawing state; after that
 * each control's signal runs a handler that updates the dialog's own fields and the preview. The
 * size list only feeds the edit field, so sizes picked and sizes typed take the same path through
 * OnSizeTextChanged. The drawing state keeps the height in pixels while the dialog shows points,
 * so the size is converted on the way in and out. It is written only in accept, so Cancel leaves
 * it as it was.
 */
#include "app/cktfontdlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/cktpalettedlg.h"
#include "foundation/apphooks.h"
#include "foundation/sysutil.h"
#include "gr/image/gimage.h"
#include "gr/inc/gconfig.h"
#include "widgets/wgattribute.h"

// config_ is a reference, so a gConfig passed in must outlive the dialog.
CKTFontDlg::CKTFontDlg(QWidget* owner, gConfig* config)
    : IdDialog(IDD, QStringLiteral("Choose font"), owner), config_(config ? *config : gConfig::Instance()) {
    faces_ = new QListWidget(this);
    sizeEdit_ = new QLineEdit(this);
    sizeList_ = new QListWidget(this);
    boldBox_ = new QCheckBox(QStringLiteral("&Bold"), this);
    italicBox_ = new QCheckBox(QStringLiteral("&Italic"), this);
    preview_ = new wgAttribute(this);
    preview_->setMinimumSize(120, 48);
    preview_->setFrameShape(QFrame::Box);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    ok_->setDefault(true);
    SetDlgItem(IDC_FACE_LIST, faces_);
    SetDlgItem(IDC_SIZE_BOX, sizeEdit_);
    SetDlgItem(IDC_BOLD, boldBox_);
    SetDlgItem(IDC_ITALIC, italicBox_);
    SetDlgItem(IDC_PREVIEW, preview_);
    SetDlgItem(IDOK, ok_);
    SetDlgItem(IDCANCEL, cancel_);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Font name :"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Size :"), this), 0, 1);
    grid->addWidget(faces_, 1, 0, 3, 1);
    grid->addWidget(sizeEdit_, 1, 1);
    grid->addWidget(sizeList_, 2, 1, 2, 1);
    auto* side = new QVBoxLayout;
    side->addWidget(ok_);
    side->addWidget(cancel_);
    side->addStretch();
    grid->addLayout(side, 1, 2, 3, 1);
    grid->addWidget(boldBox_, 4, 0);
    grid->addWidget(italicBox_, 5, 0);
    grid->addWidget(preview_, 4, 1, 2, 2);

    connect(faces_, &QListWidget::currentRowChanged, this, [this] { OnFaceSelected(); });
    connect(sizeList_, &QListWidget::currentRowChanged, this, [this] { OnSizeSelected(); });
    // Also on changes made by the program, as the size box reports them.
    connect(sizeEdit_, &QLineEdit::textChanged, this, [this] { OnSizeTextChanged(); });
    connect(boldBox_, &QCheckBox::toggled, this, [this] { OnBoldItalic(); });
    connect(italicBox_, &QCheckBox::toggled, this, [this] { OnBoldItalic(); });
    connect(ok_, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
}

void CKTFontDlg::OnInitDialog() {
    // Both lists stay silent until this method returns; otherwise selecting a row would run the
    // handlers before the preview has its font attributes.
    const QSignalBlocker faceBlock(faces_), sizeBlock(sizeList_);
    for (int i = 0; i < config_.GetFontCount(); ++i) faces_->addItem(QString::fromStdString(config_.GetFontName(i)));
    faces_->setCurrentRow(config_.GetFontIndex());
    // With no current row the face is an empty string.
    face_ = faces_->currentItem() ? faces_->currentItem()->text() : QString();
    for (int points : kTextPointSizes) sizeList_->addItem(QString::number(points));
    const QString size = QString::number(PixelsToPoints(config_.GetFontHeight(), this));
    const QList<QListWidgetItem*> found = sizeList_->findItems(size, Qt::MatchExactly);
    // A size that isn't in the list leaves it without a selection, but the edit field still shows
    // it.
    if (!found.isEmpty()) sizeList_->setCurrentItem(found.front());
    bold_ = config_.GetBold() != 0;
    italic_ = config_.GetItalic() != 0;
    {
        const QSignalBlocker b(boldBox_), i(italicBox_);
        boldBox_->setChecked(bold_);
        italicBox_->setChecked(italic_);
    }
    preview_->SetFontAttributes(wgAttribute::kFont, wgGetSysColor(COLOR_WINDOWTEXT), config_.GetFontHeight(), face_,
                                bold_, italic_, false, false);
    // sizeEdit_ is not blocked: this change runs OnSizeTextChanged, which fills sizeText_ and sets
    // the OK button, so it comes after the preview is set up.
    sizeEdit_->setText(size);
    if (QWidget* owner = parentWidget()) {
        // The final size is needed before centring: a 300 by 200 dialog has its centre at (149,
        // 99), so an owner centred at (500, 400) puts its corner at (351, 301).
        adjustSize();
        move(owner->geometry().center() - rect().center());
    }
}

// Parses sizeText_, not the edit field, so callers copy the text first. " 12 " gives 12; "12.5"
// and empty text fail.
bool CKTFontDlg::ReadSize(int& points) const {
    bool ok = false;
    points = sizeText_.trimmed().toInt(&ok);
    return ok;
}

void CKTFontDlg::OnFaceSelected() {
    face_ = faces_->currentItem() ? faces_->currentItem()->text() : QString();
    preview_->SetFaceName(face_);
    preview_->repaint();
}

void CKTFontDlg::OnSizeSelected() {
    if (QListWidgetItem* item = sizeList_->currentItem()) sizeEdit_->setText(item->text());
}

void CKTFontDlg::OnSizeTextChanged() {
    sizeText_ = sizeEdit_->text();
    int points = 0;
    const bool number = ReadSize(points);
    // Text that is no number leaves the sample at its last size and disables OK.
    if (number) preview_->SetSize(PointsToPixels(points, this));
    ok_->setEnabled(number);
    preview_->repaint();
}

void CKTFontDlg::OnBoldItalic() {
    bold_ = boldBox_->isChecked();
    italic_ = italicBox_->isChecked();
    preview_->SetBold(bold_);
    preview_->SetItalic(italic_);
    preview_->repaint();
}

void CKTFontDlg::accept() {
    sizeText_ = sizeEdit_->text();
    int points = 0;
    // Checked before the first write, so a refused size leaves the drawing state untouched and the
    // dialog open.
    if (!ReadSize(points)) {
        ShowAppMessageId(kSizeNotNumberText, MB_ICONINFORMATION);
        sizeEdit_->setFocus();
        return;
    }
    // Without a selected face the stored font index is kept.
    if (faces_->currentRow() >= 0) config_.SetFontIndex(faces_->currentRow());
    config_.SetFontHeight(PointsToPixels(points, this));
    config_.SetBold(bold_ ? 1 : 0);
    config_.SetItalic(italic_ ? 1 : 0);
    done(IDOK);
}
