// The whiteboard picture: an ordered list of frames of which one is shown.
// Every frame but the one in use lives in its own gzip-compressed bitmap
// file, so memory stays about one frame whatever the number of frames.
//
// Swap files live in one private directory per process (mode 0700, made on
// first need under the temporary directory, removed when the last picture
// goes away). A frame is rewritten only when its pixels changed since its
// last write; a write that fails keeps the frame in memory, so nothing
// drawn is ever lost to swapping. User-interface thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QPoint>
#include <QRect>
#include <QSize>

#include "foundation/sysobj.h"
#include "gr/image/gimage.h"
#include "gr/image/graster.h"

class QPainter;
class gPrim;
class gCanvasView;

class gFrameProperty : public sysObj {
    SYS_DECLARE_DYNAMIC(gFrameProperty, sysObj)

    // Attached, to be written on its first swap out.
    gFrameProperty(int id, gImage* image);
    // Swapped out, its content in `fileName` (gzip or plain), which the
    // frame owns from now on.
    gFrameProperty(int id, const std::string& fileName);
    ~gFrameProperty() override;
    gFrameProperty(const gFrameProperty&) = delete;
    gFrameProperty& operator=(const gFrameProperty&) = delete;

    virtual gImage* GetImage(gProgressCallback progress);
    // False when there is no picture or it could not be written; a picture
    // that could not be written stays in memory.
    virtual bool SwapOut(gProgressCallback progress);
    virtual bool IsLoaded() const { return image_ != nullptr; }
    virtual bool SetImage(gImage* image);
    virtual void SetSize(QSize size);
    virtual bool LoadTemp(gProgressCallback progress);
    virtual bool SaveTemp(gProgressCallback progress);
    void MakeTempName();

    int GetId() const { return id_; }
    void SetId(int id) { id_ = id; }
    QSize GetSize() const { return size_; }
    bool IsModified() const { return modified_ != 0; }
    const std::string& GetSwapFileName() const { return swapFile_; }
    // The pixels changed since the last swap write.
    void MarkChanged() { dirty_ = 1; }
    // Changed since the last write, by the flags or by the bitmap itself.
    bool NeedsWrite() const;

private:
    void Attached();

    int id_;
    std::unique_ptr<gImage> image_;
    QSize size_{0, 0};
    int modified_ = 0;
    int dirty_ = 0;
    std::string swapFile_;
    // QImage's key changes with every writable access to the pixels, so a
    // change that bypassed every flag still shows.
    qint64 writtenKey_ = 0;
};

class gMultiFrame : public sysObj {
    SYS_DECLARE_DYNAMIC(gMultiFrame, sysObj)

    gMultiFrame();
    ~gMultiFrame() override;
    gMultiFrame(const gMultiFrame&) = delete;
    gMultiFrame& operator=(const gMultiFrame&) = delete;

    virtual int GetFrameCount() const;
    virtual int AddFrameFromFile(const std::string& fileName, int id);
    // Takes ownership of the image, also when it returns -1.
    virtual int AddFrame(gImage* image, int id);
    virtual int DeleteFrame(int id);
    virtual void RemoveAll();
    virtual int GetFrameId(int index) const;
    virtual void SetFrameId(int index, int newId);
    virtual QSize GetFrameSize(int id) const;
    virtual int SetFrameSize(int id, QSize size);
    virtual gImage* SelectFrame(int id, gProgressCallback progress);
    virtual int SetFrameImage(int id, gImage* image);
    virtual bool IsFrameModified(int id) const;
    virtual bool IsAnyModified() const;
    virtual bool AddFramesFromRaster(gRaster& raster);
    virtual bool LoadFile(const std::string& path, gProgressCallback progress);
    virtual bool FrameToRaster(int id, gRaster& raster);
    virtual bool SaveFrame(int id, const std::string& path, const std::string& formatName,
                           gProgressCallback progress);
    virtual int IndexOf(int id) const;
    virtual int NewFrameId();

    // Moves the frame at `from` to position `to` (both 0 to count - 1).
    bool MoveFrame(int from, int to);
    int GetLoadedFrameId() const { return loadedId_; }
    // The frame's pixels were changed behind the picture's back.
    void MarkFrameChanged(int id);
    // Frames whose picture is in memory.
    int GetLoadedCount() const;
    bool IsLoadedFrame(int id) const;
    // Empty for an absent id or a frame never written.
    std::string GetSwapFileName(int id) const;

    // Where swap files go; an empty path puts the private directory back.
    // For tests of a failing directory.
    static void SetSwapDirectory(const std::string& path);
    // The directory in use, made when needed; empty when it cannot be made.
    static std::string GetSwapDirectory();

protected:
    // A frame that stays in memory when another one is selected.
    virtual bool KeepResident(int id) const { return false; }
    gFrameProperty* FrameAt(int index) const { return frames_[index].get(); }

private:
    std::vector<std::unique_ptr<gFrameProperty>> frames_;
    int loadedId_ = -1;
};

class gPicture : public gMultiFrame {
    SYS_DECLARE_DYNAMIC(gPicture, gMultiFrame)

    // The screen's size, or `size` when one is given (tests, no screen).
    explicit gPicture(QSize size = QSize());
    ~gPicture() override;

    int AddFrameFromFile(const std::string& fileName, int id) override;
    int AddFrame(gImage* image, int id) override;
    int DeleteFrame(int id) override;
    void RemoveAll() override { Reset(); }
    void Reset();

    virtual void SetSize(QSize size);
    virtual QSize GetSize() const { return size_; }
    virtual void SetFit(int flag) { fit_ = flag; }
    virtual int GetFit() const { return fit_; }
    virtual void SetCurrentFrame(int id) { displayedId_ = id; }
    virtual int GetCurrentFrame() const { return displayedId_; }
    virtual bool LoadImageIntoFrame(int id, const std::string& path, QPoint point, gProgressCallback progress);
    virtual void DrawFrame(int id, QPainter& dc, gProgressCallback progress);
    virtual gImage* DrawImageAt(int id, QPoint point, const gImage& image, int anchor);
    virtual gImage* DrawPrimitive(int id, const gPrim& prim);
    virtual void ClientToPicturePoints(int count, QPoint* points, const gCanvasView* window) const;
    virtual QRect ClientToPictureRect(const QRect& rect, const gCanvasView* window) const;
    virtual QPoint ClientToPicturePoint(const QPoint& point, const gCanvasView* window) const;
    virtual void ClientToPicture(int& x, int& y, const gCanvasView* window) const;
    virtual void PictureToClientPoints(int count, QPoint* points, const gCanvasView* window) const;
    virtual QRect PictureToClientRect(const QRect& rect, const gCanvasView* window) const;
    virtual QPoint PictureToClientPoint(const QPoint& point, const gCanvasView* window) const;
    virtual void PictureToClient(int& x, int& y, const gCanvasView* window) const;
    virtual bool IsInFrame(int id, const QPoint& clientPoint, const gCanvasView* window) const;

    // Erases a rectangle of the frame to the background colour.
    bool EraseRect(int id, const QRect& rect);

protected:
    // The displayed frame stays in memory while others are drawn into, so a
    // remote shape for another frame costs no swap of the shown one.
    bool KeepResident(int id) const override { return id == displayedId_; }

private:
    void AddBlankFrame();

    int displayedId_ = -1;
    QSize size_;
    int fit_ = 0;
};

// gzip copies of whole files; see the picture's swap files.
bool GzCompressFile(const std::string& source, const std::string& target, int level, gProgressCallback progress);
bool GzDecompressFile(const std::string& source, const std::string& target, gProgressCallback progress);

// Reads a swap file (gzip, or a plain bitmap file passed through) as a
// bitmap file only, never sniffing for another format; false and a null
// image for anything else.
bool ReadSwapFile(const std::string& path, QImage& image, gProgressCallback progress = nullptr);
