/*
 * Shows a percent gauge and a coordinates label beside the prompts of a Qt status bar, and puts
 * the idle text back whenever the message area falls empty. The bar is the Qt parent of both
 * widgets and so deletes them.
 */
#include "app/ktcstatusbar.h"

#include <QLabel>

#include <cstdio>

#include "app/mainfrmcmds.h"
#include "widgets/wgprogress.h"

KTCStatusBar::KTCStatusBar(QWidget* parent)
    : QStatusBar(parent), gauge_(new wgProgress(this)), coordinates_(new QLabel(this)) {
    setObjectName(QStringLiteral("KTCStatusBar"));
    // No frame, a continuous bar, percent text.
    gauge_->GetCell().flags |= 7;
    gauge_->setFixedWidth(kGaugeWidth);
    coordinates_->setFixedWidth(kCoordinatesWidth);
    coordinates_->setTextFormat(Qt::PlainText);
    addPermanentWidget(gauge_);
    addPermanentWidget(coordinates_);
    // Qt leaves the pane empty when a prompt goes; the idle text returns.
    const QString ready = QString::fromStdString(MainFrameString(57345));
    // showMessage emits messageChanged again, now with the idle text, so the nested call ends at
    // the isEmpty test.
    connect(this, &QStatusBar::messageChanged, this, [this, ready](const QString& text) {
        if (text.isEmpty()) showMessage(ready);
    });
    showMessage(ready);
}

bool KTCStatusBar::Create(QWidget* parent) {
    setParent(parent);
    return true;
}

void KTCStatusBar::SetPercent(int percent) {
    // 100 empties the gauge just as 0 or -5 does; 42 stays 42.
    gauge_->SetPos(percent > 0 && percent < 100 ? percent : 0);
    PaintGauge();
}

int KTCStatusBar::GetPercent() const { return gauge_->GetPos(); }

void KTCStatusBar::SetCoordinates(int x, int y) {
    if (x < 0 || y < 0) {
        coordinates_->clear();
        return;
    }
    char buffer[48];
    // Pads to three places: 7 and 120 give "  7 , 120".
    std::snprintf(buffer, sizeof buffer, "%3d , %3d", x, y);
    coordinates_->setText(QString::fromLatin1(buffer));
}

QString KTCStatusBar::GetCoordinatesText() const { return coordinates_->text(); }

void KTCStatusBar::PaintGauge() { gauge_->repaint(); }
