// The audio bar: microphone and speaker switches with their volumes. The
// frame keeps one but never makes its window, since the program has no
// audio; only the Audio menu's state text asks whether it is visible.
#pragma once

class QCheckBox;
class QSlider;
class QWidget;

// A dialog bar whose window exists only once Create made it.
class KTCAudioBar {
public:
    virtual ~KTCAudioBar();

    // Makes the bar's window under `parent`; false when it exists already.
    bool Create(QWidget* parent);
    // Null until created; the parent owns it.
    QWidget* GetWindow() const { return window_; }
    bool IsVisible() const;

protected:
    virtual void FillControls(QWidget* bar) = 0;

private:
    QWidget* window_ = nullptr;
};

class CKTAudioBar : public KTCAudioBar {
public:
    enum : int { kTemplateId = 533, kInputVolume = 1512, kOutputVolume = 1513, kMicrophone = 1514, kSpeaker = 1515 };

    QCheckBox* GetMicrophone() const { return microphone_; }
    QCheckBox* GetSpeaker() const { return speaker_; }
    QSlider* GetInputVolume() const { return input_; }
    QSlider* GetOutputVolume() const { return output_; }

protected:
    void FillControls(QWidget* bar) override;

private:
    QCheckBox* microphone_ = nullptr;
    QCheckBox* speaker_ = nullptr;
    QSlider* input_ = nullptr;
    QSlider* output_ = nullptr;
};
