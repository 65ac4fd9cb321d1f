/*
 * Ties one whiteboard document together: it owns the client connection, the picture with its
 * frames and the dialogs, and keeps its views informed. User commands such as import, export and
 * sending go through the dialogs to the picture and on to the client. Events from the client
 * change the picture and then repaint the canvas. The drawing tools work on shared settings in
 * gConfig, so MakeActive points these at one document, and the destructor withdraws them before
 * the objects behind them go. Most operations do nothing when there is no picture or no client.
 */
#include "app/base/ktcdocument.h"

#include <algorithm>

#include <QPoint>

#include "app/base/ktccanvas.h"
#include "foundation/apptexts.h"
#include "foundation/sysutil.h"
#include "gr/image/gfilter.h"
#include "gr/image/gimage.h"
#include "gr/inc/gconfig.h"
#include "gr/inc/gcursor.h"
#include "gr/inc/gevent.h"
#include "gr/inc/geventsel.h"
#include "gr/inc/gpicture.h"
#include "gr/inc/gprim.h"
#include "protocol/client/pclient.h"

namespace {

// The drop hook is a plain function without a document argument, so it finds its document here.
KTCDocument* g_active = nullptr;

// The framework's own texts.
constexpr const char* kUntitled = "Untitled";
constexpr const char* kAllFiles = "All Files (*.*)";

constexpr int kPointerTool = 15;
constexpr int kSelectionTool = 16;

// Null when the tool is not registered under this number or is of another class, which is why
// callers test the result.
gEventCurs* PointerHandler() { return dynamic_cast<gEventCurs*>(gEventMan::Instance().GetEvent(kPointerTool)); }
gEventSel* SelectionHandler() { return dynamic_cast<gEventSel*>(gEventMan::Instance().GetEvent(kSelectionTool)); }

// Deactivates and activates the current tool again, so it lets go of the
// frame it was working on.
void RestartCurrentTool() {
    if (gEvent* handler = gEventMan::Instance().GetCurrentEvent()) {
        handler->Deactivate();
        handler->Activate();
    }
}

// Changes ASCII letters only, independent of the locale; other bytes, such as those of UTF-8
// names, pass unchanged.
std::string ToUpper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

}  // namespace

// Both file filters are built from this table in its order. The first field says whether the
// format is offered for saving, and the last is the name asked of HasFilter, so a format without
// its filter is not offered.
const KTCDocument::ImageFormat KTCDocument::kImageFormats[6] = {
    {true, 15005, "*.bmp", "DIB"},  {true, 15006, "*.jpg", "JPEG"},  {true, 15007, "*.png", "PNG"},
    {false, 15008, "*.gif", "GIF"}, {false, 15009, "*.wmf", "WMF"}, {false, 15010, "*.ppt", "PPT"},
};

// Without dialogs from the caller the program's own are created, with no owner window.
KTCDocument::KTCDocument(std::unique_ptr<KTCDocDialogs> dialogs)
    : client_(std::make_unique<pClient>(this)),
      dialogs_(dialogs ? std::move(dialogs) : CreateDocDialogs(nullptr)) {
    gConfig::Instance().SetClient(client_.get());
    SetSelectionDropHook(&KTCDocument::SendDroppedSelection);
    // The client copies the displayed frame through this function, which captures the document. It
    // reports false when there is no image to copy.
    client_->SetDisplayedFrameSource([this](gImage& out) {
        gImage* image = GetCurrentImage();
        return image && out.CopyFrom(*image);
    });
    g_active = this;
}

// The shared settings are cleared only where they still point at this document, since another one
// may have become active since. The client goes before the picture because its frame source reads
// the picture.
KTCDocument::~KTCDocument() {
    if (g_active == this) {
        g_active = nullptr;
        SetSelectionDropHook(nullptr);
    }
    gConfig& config = gConfig::Instance();
    if (config.GetClient() == client_.get()) config.SetClient(nullptr);
    client_.reset();
    // The tools must lose their target before the picture is destroyed, or they would keep a
    // dangling pointer.
    if (config.GetDrawingTarget() == picture_.get()) config.SetDrawingTarget(nullptr);
    picture_.reset();
    if (waitBox_) dialogs_->CloseWaitBox();
}

KTCDocument* KTCDocument::GetActive() { return g_active; }

// Switches the drop hook, client, drawing target and canvas together; changing only some of them
// would let the tools draw on one document and send through another.
void KTCDocument::MakeActive() {
    g_active = this;
    SetSelectionDropHook(&KTCDocument::SendDroppedSelection);
    gConfig& config = gConfig::Instance();
    config.SetClient(client_.get());
    config.SetDrawingTarget(picture_.get());
    config.SetCanvasView(GetCanvasView());
}

bool KTCDocument::IsWebAddress(const std::string& address) {
    const auto starts = [&](const char* prefix) {
        const size_t n = std::char_traits<char>::length(prefix);
        if (address.size() <= n) return false;
        for (size_t i = 0; i < n; ++i) {
            char c = address[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != prefix[i]) return false;
        }
        return true;
    };
    return starts("http://") || starts("https://");
}

void KTCDocument::SetDialogs(std::unique_ptr<KTCDocDialogs> dialogs) {
    // A null argument is ignored, because the other methods use dialogs_ without testing it.
    if (dialogs) dialogs_ = std::move(dialogs);
}

bool KTCDocument::OnNewDocument() {
    // The tool lets go of its frame while the old picture still exists; NewPicture destroys it
    // right after.
    RestartCurrentTool();
    NewPicture();
    if (KTCCanvas* canvas = GetCanvasView()) {
        gConfig::Instance().SetCanvasView(canvas);
        // A successful ApplyChannelBoardSize has already laid out the canvas, so the layout is
        // done here only when it had no size to apply.
        if (!ApplyChannelBoardSize()) canvas->OnInitialUpdate();
        canvas->RepaintAll();
    }
    return true;
}

void KTCDocument::NewPicture() {
    gConfig& config = gConfig::Instance();
    if (config.GetDrawingTarget() == picture_.get()) config.SetDrawingTarget(nullptr);
    picture_.reset();
    picture_ = std::make_unique<gPicture>();
    config.SetDrawingTarget(picture_.get());
}

// Besides what the picture reports for its frames, the loaded frame's image carries a flag of its
// own, so that is asked too. A negative id means no frame is loaded.
bool KTCDocument::IsPictureModified() const {
    if (!picture_) return false;
    if (picture_->IsAnyModified()) return true;
    const int loaded = picture_->GetLoadedFrameId();
    if (loaded < 0) return false;
    gImage* image = picture_->SelectFrame(loaded, nullptr);
    return image && image->IsModified();
}

int KTCDocument::GetCurrentFrame() const { return picture_ ? picture_->GetCurrentFrame() : -1; }

// Null and views already in the list are ignored, so a view is repainted once per update. The list
// holds plain pointers, so a view has to be removed before it is destroyed.
void KTCDocument::AddView(KTCDocView* view) {
    if (view && std::find(views_.begin(), views_.end(), view) == views_.end()) views_.push_back(view);
}

void KTCDocument::RemoveView(KTCDocView* view) {
    views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
    gConfig& config = gConfig::Instance();
    // The shared canvas pointer is cleared as well, but only if it is this view, so that another
    // document's canvas stays in place.
    if (auto* canvas = dynamic_cast<KTCCanvas*>(view); canvas && config.GetCanvasView() == canvas)
        config.SetCanvasView(nullptr);
}

void KTCDocument::UpdateAllViews() {
    for (KTCDocView* v : views_) v->RepaintNow();
}

void KTCDocument::SetTitle(const std::string& title) {
    title_ = title;
    if (frame_) frame_->OnTitleChanged(title_);
}

// An empty path clears the stored one but keeps the title.
void KTCDocument::SetPathName(const std::string& path) {
    pathName_ = path;
    if (!path.empty()) {
        std::string name, extension;
        SplitPathString(path, nullptr, &name, &extension);
        SetTitle(name + extension);
    }
}

// ---- Whiteboard operations ----

int KTCDocument::PumpClient() {
    if (!client_) return 0;
    // The client's events may reach the tools and the shared settings, so this document becomes
    // the active one before they are handled.
    if (g_active != this) MakeActive();
    return client_->Pump();
}

// Selecting a frame can take time, so its progress goes to the status display. Null without a
// picture.
gImage* KTCDocument::GetCurrentImage() {
    if (!picture_) return nullptr;
    return picture_->SelectFrame(picture_->GetCurrentFrame(), dialogs_->GetStatusProgress());
}

bool KTCDocument::CanDraw() const {
    // The mode now, not only the one asked at connecting: a member a
    // moderator made read-only drew on a board nobody else saw.
    if (!client_ || !client_->CopyState().IsJoined() || client_->IsOwnReadOnly()) return false;
    const pChannel* channel = client_->GetCurrentChannel();
    if (!channel) return false;
    // On a demo channel only privileged members may draw; elsewhere the channel's own drawing
    // setting decides.
    if (channel->IsDemo() && !client_->IsPrivileged()) return false;
    return channel->IsGraphAllowed();
}

// Depends on the channel's cursor setting instead of its drawing setting, and demo channels get no
// extra test. A member may thus be able to point where drawing is off.
bool KTCDocument::CanMovePointer() const {
    if (!client_ || !client_->CopyState().IsJoined() || client_->IsOwnReadOnly()) return false;
    const pChannel* channel = client_->GetCurrentChannel();
    return channel && channel->IsCursorsAllowed();
}

bool KTCDocument::CanSendPicture() const { return client_ && client_->IsAllowed(8); }

bool KTCDocument::AskYesNo(const std::string& text) { return ShowAppMessage(text, MB_YESNO | MB_ICONQUESTION) == IDYES; }

// Callers check the permission and ask the user beforehand; only the transfer and its progress box
// happen here. SendWhiteboard passes a null image when the whole board is meant.
void KTCDocument::SendPicture(gImage* image, const QPoint& position) {
    dialogs_->ShowProgress();
    client_->SendPicture(GetCurrentFrame(), image, position, dialogs_->GetProgress());
    dialogs_->HideProgress();
}

void KTCDocument::SendDroppedSelection(const gImage& image, const QPoint& position) {
    KTCDocument* doc = g_active;
    // The client's permission is checked before the question, so a user who may not send is not
    // asked.
    if (!doc || !doc->client_->IsAllowed(8)) return;
    if (!AskYesNo(LoadAppString(15011))) return;
    // The client only reads the picture it is given.
    doc->SendPicture(const_cast<gImage*>(&image), position);
}

// With a selection the user chooses between it and the whole board, otherwise a yes or no is
// enough. ImportImageFiles, InsertImage and ShowFrame end here too, so each of them can bring up
// the question.
void KTCDocument::SendWhiteboard() {
    if (!CanSendPicture()) return;
    gImage* image = nullptr;
    QPoint position(0, 0);
    KTCCanvas* canvas = GetCanvasView();
    if (canvas && canvas->HasSelection()) {
        const int answer = dialogs_->AskSendSelection();
        if (answer != 0 && answer != 1) return;
        if (answer == 0) {
            if (gEventSel* sel = SelectionHandler()) {
                image = sel->GetSelection(false);
                // A tracker rectangle dragged up or to the left has negative sizes; normalizing it
                // makes the top-left corner the real one.
                position = sel->GetTrackerRect().normalized().topLeft();
            }
        }
    } else if (!AskYesNo(LoadAppString(15011))) {
        return;
    }
    SendPicture(image, position);
}

void KTCDocument::OnImport() {
    const std::vector<std::string> paths = dialogs_->GetOpenFileNames(LoadAppString(15024), GetOpenFilter());
    if (paths.empty()) return;
    if (frame_) frame_->RepaintMainWindow();
    ImportImageFiles(paths);
}

// Looks at all files first to choose the question, and changes the board only after the answer.
// Mode 0 overwrites, 1 appends and 2 inserts into the current frame.
void KTCDocument::ImportImageFiles(const std::vector<std::string>& paths) {
    if (paths.empty() || !picture_) return;
    bool several = paths.size() > 1;
    for (const std::string& path : paths) {
        std::unique_ptr<gRaster> codec = CreateRasterForFile(path);
        if (!codec) {
            ShowAppMessageId(15000);
            continue;
        }
        // A single file in a multi-image format counts as several, because inserting is offered
        // only for one plain image.
        if (dynamic_cast<gMultiRaster*>(codec.get())) several = true;
    }
    int fit = picture_->GetFit();
    const int mode = several ? dialogs_->AskImportMode(fit) : dialogs_->AskImportModeInsert(fit);
    // Any other answer cancels before the fit setting or the frames are touched.
    if (mode != 0 && mode != 1 && mode != 2) return;
    picture_->SetFit(fit);
    if (frame_) frame_->RepaintMainWindow();
    dialogs_->ShowProgress();
    std::string lastLoaded;
    if (mode == 2) {
        gImage image;
        const bool loaded = image.LoadFile(paths.front(), dialogs_->GetProgress());
        // The progress box goes before InsertImage, which can put a question of its own to the
        // user.
        dialogs_->HideProgress();
        if (loaded) {
            InsertImage(image);
            lastLoaded = paths.front();
        } else {
            ShowAppMessageId(15002);
        }
    } else {
        // Overwrite replaces the frames only once something loaded, so an
        // import that fails altogether leaves the board as it was.
        std::vector<int> previous;
        if (mode == 0)
            for (int i = 0; i < picture_->GetFrameCount(); ++i) previous.push_back(picture_->GetFrameId(i));
        // A file that fails is reported and the rest are still tried; one success is enough for
        // overwriting to go ahead.
        for (const std::string& path : paths) {
            if (picture_->LoadFile(path, dialogs_->GetProgress()))
                lastLoaded = path;
            else
                ShowAppMessageId(15002);
        }
        dialogs_->HideProgress();
        if (mode == 0 && !lastLoaded.empty()) {
            // The old frames are deleted by ids noted before loading, because positions shift with
            // each deletion. Afterwards position 0 holds the first frame that remains from the
            // import.
            for (int id : previous) picture_->DeleteFrame(id);
            picture_->SetCurrentFrame(picture_->GetFrameId(0));
            RelayoutCanvas();
            RepaintCanvasAll();
            SendWhiteboard();
        } else {
            RepaintCanvasAll();
        }
    }
    // Set directly and not through SetPathName, so the title stays. It ends up empty when nothing
    // loaded.
    pathName_ = lastLoaded;
}

void KTCDocument::OnExport() {
    if (!picture_) return;
    // Mode 1 saves the current frame and is taken without asking when there is just one.
    int mode = 1;
    if (picture_->GetFrameCount() > 1) {
        mode = dialogs_->AskSaveFrames();
        if (mode != 0 && mode != 1) return;
    }
    if (mode == 0) {
        const std::string folder = dialogs_->GetFolder(LoadAppString(15025));
        if (!folder.empty()) SaveAllFrames(folder, nullptr, nullptr, nullptr);
        return;
    }
    std::string name, extension;
    SplitPathString(title_.empty() ? std::string(kUntitled) : title_, nullptr, &name, &extension);
    // The chooser wants the suffix without its dot.
    if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
    const std::string path = dialogs_->GetSaveFileName(LoadAppString(15025), GetSaveFilter(), name, extension);
    if (!path.empty()) SaveCurrentFrame(path);
}

void KTCDocument::SaveCurrentFrame(const std::string& path) {
    if (!picture_) return;
    dialogs_->ShowProgress();
    std::string extension;
    SplitPathString(path, nullptr, nullptr, &extension);
    extension = ToUpper(extension);
    // The extension alone picks the format, in either case: "a.Jpg" gives JPEG and "a.png" gives
    // PNG, while any other is written as DIB.
    const char* format = extension == ".JPG" ? "JPEG" : extension == ".PNG" ? "PNG" : "DIB";
    const bool saved = picture_->SaveFrame(GetCurrentFrame(), path, format, dialogs_->GetProgress());
    dialogs_->HideProgress();
    if (!saved) ShowAppMessageId(15003);
    // Worked out anew instead of cleared, since the save may have failed or other frames may still
    // hold changes.
    modified_ = IsPictureModified();
}

// Null arguments fall back to the defaults, which give frame1.bmp, frame2.bmp and so on in the
// folder. Numbers follow the position, not the frame id. Existing progress handling and the
// modified state are updated even when the folder does not exist and nothing is written.
void KTCDocument::SaveAllFrames(const std::string& folder, const char* format, const char* prefix,
                                const char* extension) {
    if (!picture_) return;
    if (!format) format = "DIB";
    if (!prefix) prefix = "frame";
    if (!extension) extension = ".bmp";
    dialogs_->ShowProgress();
    if (IsDirectory(folder)) {
        std::string dir = folder;
        if (dir.back() != '/') dir += '/';
        for (int i = 0; i < picture_->GetFrameCount(); ++i) {
            const std::string name = FormatStringN(260, "%s%s%d%s", dir.c_str(), prefix, i + 1, extension);
            // One frame that fails is reported and does not stop the others.
            if (!picture_->SaveFrame(picture_->GetFrameId(i), name, format, dialogs_->GetProgress()))
                ShowAppMessageId(15003);
        }
    }
    dialogs_->HideProgress();
    modified_ = IsPictureModified();
}

// An image smaller than the frame in either direction is pasted through the canvas; one that
// covers it is drawn at the origin and sent. On an 800 by 600 frame, 200 by 700 is pasted and 900
// by 700 is drawn.
void KTCDocument::InsertImage(const gImage& image) {
    if (!picture_ || image.IsEmpty()) return;
    const QSize frameSize = picture_->GetFrameSize(GetCurrentFrame());
    const QSize size = image.GetSize();
    KTCCanvas* canvas = GetCanvasView();
    if ((size.width() < frameSize.width() || size.height() < frameSize.height()) && canvas) {
        canvas->PasteImage(image);
        return;
    }
    picture_->DrawImageAt(GetCurrentFrame(), QPoint(0, 0), image, 0);
    RepaintCanvasAll();
    SendWhiteboard();
}

// True means the size was set and the canvas laid out, which OnNewDocument relies on. On false
// nothing has changed.
bool KTCDocument::ApplyChannelBoardSize() {
    const pChannel* channel = client_ ? client_->GetCurrentChannel() : nullptr;
    if (!picture_ || !channel) return false;
    const QSize size(channel->GetDesc().Width, channel->GetDesc().Height);
    // A channel that names no size keeps the board as it is rather than
    // leaving nothing to draw on.
    if (size.width() <= 0 || size.height() <= 0) return false;
    picture_->SetSize(size);
    RelayoutCanvas();
    return true;
}

// The frame becomes current before the layout, which follows the displayed frame. Restarting the
// tool makes it drop work begun on the previous frame.
void KTCDocument::ShowFrame(int id) {
    if (!picture_) return;
    picture_->SetCurrentFrame(id);
    RelayoutCanvas();
    RestartCurrentTool();
    RepaintCanvasAll();
    SendWhiteboard();
}

bool KTCDocument::RealizePalette(bool) {
    // A true-colour screen has no palette to realize, so no entry changes.
    GetCurrentImage();
    return false;
}

// Collects the patterns for a first entry covering all formats while writing one row per format.
// With BMP and PNG available, the first pattern is "*.bmp;*.png;", followed by the two rows and
// the entry for all files. The double bar ends the list.
std::string KTCDocument::GetOpenFilter() const {
    std::string all = LoadAppString(15004) + "|";
    std::string rows;
    for (const ImageFormat& f : kImageFormats) {
        if (!HasFilter(f.filter)) continue;
        all += std::string(f.pattern) + ";";
        rows += LoadAppString(f.descriptionId) + "|" + f.pattern + "|";
    }
    return all + "|" + rows + kAllFiles + "|*.*||";
}

std::string KTCDocument::GetSaveFilter() const {
    std::string text;
    for (const ImageFormat& f : kImageFormats)
        if (f.canSave && HasFilter(f.filter)) text += LoadAppString(f.descriptionId) + "|" + f.pattern + "|";
    return text + "|";
}

KTCCanvas* KTCDocument::GetCanvasView() const { return FindView<KTCCanvas>(); }
KTCHtmlPane* KTCDocument::GetHtmlView() const { return FindView<KTCHtmlPane>(); }

void KTCDocument::MarkBoardActivity() {
    if (frame_) frame_->MarkActivity(0, true);
}

void KTCDocument::MarkBrowserActivity() {
    if (frame_) frame_->MarkActivity(1, true);
}

void KTCDocument::RepaintCanvas() const {
    if (KTCCanvas* canvas = GetCanvasView()) canvas->RepaintNow();
}

void KTCDocument::RepaintCanvasAll() const {
    if (KTCCanvas* canvas = GetCanvasView()) canvas->RepaintAll();
}

// The canvas takes its scroll sizes from the frame in OnInitialUpdate, so this is needed after
// each change of frame or size.
void KTCDocument::RelayoutCanvas() const {
    if (KTCCanvas* canvas = GetCanvasView()) canvas->OnInitialUpdate();
}

// ---- Client events ----

void KTCDocument::OnBusyBegin() {
    // A repeated begin keeps the box that is already open.
    if (waitBox_) return;
    const pClientState state = client_->CopyState();
    std::string text;
    if (state.IsConnecting())
        text = LoadAppString(15026) + " ";
    else if (state.IsJoining())
        text = LoadAppString(15027) + " ";
    text += LoadAppString(15028);
    // Set before the box opens, so that a begin arriving meanwhile returns at once. OnBusyEnd
    // likewise clears it before closing, which makes a nested end harmless.
    waitBox_ = true;
    dialogs_->OpenWaitBox(client_.get(), text);
}

void KTCDocument::OnBusyEnd() {
    if (!waitBox_) return;
    waitBox_ = false;
    dialogs_->CloseWaitBox();
}

// Closes a box left open when the client is no longer busy but no end event came.
void KTCDocument::CloseWaitBoxWhenIdle() {
    if (waitBox_ && !client_->CopyState().Test(pClientState::kBusy)) OnBusyEnd();
}

// Returns 1 with the typed text, or 0 with the caller's string unchanged. An empty password that
// was confirmed still counts as an answer.
int KTCDocument::AskServerPassword(std::string& password) {
    std::string typed;
    if (dialogs_->AskPassword(LoadAppString(15031), LoadAppString(15029), true, typed) != IDOK) return 0;
    password = typed;
    return 1;
}

int KTCDocument::AskChannelPassword(std::string& password) {
    std::string typed;
    if (dialogs_->AskPassword(LoadAppString(15031), LoadAppString(15030), true, typed) != IDOK) return 0;
    password = typed;
    return 1;
}

void KTCDocument::OnServerPingReply(long milliseconds) {
    ShowAppMessage(FormatString(LoadAppString(15033).c_str(), milliseconds), MB_OK | MB_ICONINFORMATION);
}

void KTCDocument::OnUserPingReply(long milliseconds, pUser* user) {
    if (!user) return;
    // The loaded text serves as the format, so it has to take the nick first and then the
    // milliseconds.
    ShowAppMessage(FormatString(LoadAppString(15034).c_str(), user->GetNick().c_str(), milliseconds),
                   MB_OK | MB_ICONINFORMATION);
}

// Draws a member's shape into the picture and damages only its bounding rectangle. The repaint is
// requested, not done at once, so many shapes in a row share one. Frame -1 stands for the current
// frame, here and in the wipe and image events.
void KTCDocument::OnRemotePrimitive(pUser*, gPrim* prim, int frame) {
    MarkBoardActivity();
    if (!prim || !picture_) return;
    if (frame == -1) frame = picture_->GetCurrentFrame();
    const QRect rect = prim->GetBoundingRect(true);
    picture_->DrawPrimitive(frame, *prim);
    if (KTCCanvas* canvas = GetCanvasView()) {
        canvas->InvalidatePicture(rect);
        canvas->RequestRepaint();
    }
}

void KTCDocument::OnRemotePointer(pUser* sender, int x, int y) {
    // A position with both coordinates negative does not count as activity; one such as (-1, 5)
    // does.
    if (x >= 0 || y >= 0) MarkBoardActivity();
    if (!sender) return;
    if (gEventCurs* handler = PointerHandler()) {
        const gCursor& p = sender->GetPointer();
        // Both the previous and the new label area are damaged; without the first, the old pointer
        // would stay on the screen. The sender's pointer must already hold the new position when
        // this runs.
        handler->InvalidatePictureRect(p.GetLabelRect(p.GetPrevPosition()));
        handler->InvalidatePictureRect(p.GetLabelRect(p.GetPosition()));
    }
    if (KTCCanvas* canvas = GetCanvasView()) canvas->RequestRepaint();
}

void KTCDocument::OnRemoteUrl(pUser*, const std::string& address) {
    MarkBrowserActivity();
    KTCHtmlPane* html = GetHtmlView();
    if (!html) return;
    // A member's word opens web pages only; anything else waits in the
    // address box for the user.
    if (IsWebAddress(address))
        html->NavigateTo(address);
    else
        html->AddToHistory(address);
}

void KTCDocument::OnBoardReset() {
    if (gEventCurs* pointer = PointerHandler()) pointer->HidePointer();
    // The size comes before the reset, so the picture is cleared at its new size. If the channel
    // names none, the old size is kept and still cleared.
    ApplyChannelBoardSize();
    if (picture_) picture_->Reset();
    RepaintCanvasAll();
}

void KTCDocument::OnRemoteWipe(pUser*, int frame) {
    if (!picture_) return;
    if (frame == -1) frame = picture_->GetCurrentFrame();
    if (gImage* image = picture_->SelectFrame(frame, nullptr)) {
        image->Erase();
        // Erasing works on the image directly, so the picture has to be told that the frame
        // changed.
        picture_->MarkFrameChanged(frame);
    }
    RepaintCanvasAll();
}

// The received file belongs to this method: it is removed at the end even when there is no picture
// or loading fails.
void KTCDocument::OnImageReceived(pUser*, const char* path, int x, int y, int frame) {
    MarkBoardActivity();
    if (!path) return;
    if (picture_) {
        if (frame == -1) frame = picture_->GetCurrentFrame();
        dialogs_->ShowProgress();
        picture_->LoadImageIntoFrame(frame, path, QPoint(x, y), dialogs_->GetProgress());
        dialogs_->HideProgress();
        RepaintCanvasAll();
    }
    RemoveFile(path);
}

void KTCDocument::OnProgressStart() {
    // The status callback may be null, so each of the three progress events tests it.
    if (gProgressCallback status = dialogs_->GetStatusProgress()) status(0);
}

void KTCDocument::OnProgress(int percent) {
    if (gProgressCallback status = dialogs_->GetStatusProgress()) status(percent);
}

void KTCDocument::OnProgressDone() {
    if (gProgressCallback status = dialogs_->GetStatusProgress()) status(100);
}

void KTCDocument::ShowMessage(const char* text) { ShowAppMessage(text ? text : "", MB_OK); }

// Codes 1 to 8 map to consecutive texts from 15035 on, so code 3 shows 15037. Codes outside that
// range are ignored silently.
void KTCDocument::ReportError(int code) {
    if (code < 1 || code > 8) return;
    ShowMessage(LoadAppString(15035 + code - 1).c_str());
}

void KTCDocument::ReportChannelNotFound(const char* name) {
    ShowMessage(FormatAppString(15045, {name ? name : ""}).c_str());
}
