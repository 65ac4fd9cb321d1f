// The strip across the top of the main window: the server's advertisement
// pictures one at a time, rotating at the configured period, and an
// animated logo on the right. A double click opens the picture's link, or
// the home page from the logo.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include "app/base/ktcpanes.h"

class KTCDocument;
class pClient;

class CKTAdvs : public QWidget, public KTCAdvsPane {
public:
    enum {
        kLogoTimer = 2,
        kRotationTimer = 3,
        kLogoPeriod = 300,
        kLogoSize = 80,
        kLogoFrameCount = 12,
        kHomePageText = 10046,
    };
    // The logo's bitmap resources, in the order shown.
    static const int kLogoFrames[kLogoFrameCount];

    // Registers with the document as its advertisement pane.
    explicit CKTAdvs(KTCDocument* doc = nullptr, QWidget* parent = nullptr);
    ~CKTAdvs() override;

    // Takes only bitmap, JPEG, GIF and TARGA files; the first is shown at once.
    void AddAdvert(const std::string& path) override;
    void RemoveAdvert(const std::string& path);
    void ShowNextAdvert();
    void StartTimers() override;
    void StopTimers() override;
    std::string GetCurrentFile() const;
    // The link of the picture on show; empty when it has none.
    std::string GetCurrentLink() const;
    const std::string& GetShownFile() const { return shown_; }

    // One tick of timer 2 (logo) or 3 (rotation).
    void OnTimer(int id);

    QRect GetLogoArea() const;
    QRect GetPictureArea() const;
    const std::vector<std::string>& GetAdverts() const { return adverts_; }
    int GetCurrentIndex() const { return current_; }
    int GetLogoFrame() const { return logoFrame_; }
    const QImage& GetPicture() const { return picture_; }
    const QImage& GetLogo() const { return logo_; }
    bool IsTimerRunning(int id) const;
    int GetTimerPeriod(int id) const;

    // Seams. The client whose advertisement records give the links (null:
    // the document's, else the application's); the period in ms (0: the application's setting);
    // where links go (null: the main frame's address opener).
    void SetClient(const pClient* client) { client_ = client; }
    void SetRotationPeriod(int ms) { period_ = ms; }
    void SetUrlOpener(std::function<void(const std::string&)> opener) { opener_ = std::move(opener); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    const pClient* Client() const;
    int RotationPeriod() const;
    void OpenLink(const std::string& link) const;

    KTCDocument* doc_;
    int logoFrame_ = 0;
    QImage logo_;
    QTimer logoTimer_;
    std::vector<std::string> adverts_;
    int current_ = 0;
    QImage picture_;
    std::string shown_;
    QTimer rotationTimer_;

    const pClient* client_ = nullptr;
    int period_ = 0;
    std::function<void(const std::string&)> opener_;
};
