/*
 * Builds the main window's panels and owns the tasks, stream handlers and importers behind them.
 * CreatePanels remembers the animation panel as the scene the thumbnail is drawn from; it and
 * RegisterStreamHandlers may run in either order, as the later one passes the scene on. Registered
 * handlers are kept alive, so UnregisterStreamHandlers has to come before the DeleteComponents
 * that is to free them. The core's services are looked up at each use, and a step whose service is
 * null is skipped.
 */
#include "FrameParts.h"

#include "AnimationPanel.h"
#include "BasePanel.h"
#include "FileSystemPath.h"
#include "LibraryTask.h"
#include "OptionsDlg.h"
#include "RoomModelPanel.h"
#include "SkinSourcePanel.h"
#include "UIResources.h"

#include "AboutDialog.h"
#include "AdvertPanel.h"
#include "BrowserPanel.h"
#include "FlashHostFactory.h"
#include "FlashWebHost.h"

#include "BrowserTask.h"
#include "CustomToolBar.h"
#include "MainPanel.h"
#include "MenuPanel.h"
#include "StatusPanel.h"
#include "TaskPanel.h"
#include "ToolPanel.h"

#include "CoreImporters.h"
#include "LoginCookies.h"
#include "ManifestStreamHandler.h"
#include "MotionStreamHandler.h"
#include "SkinManager.h"
#include "ThumbnailStreamHandler.h"
#include "VisualStreamHandler.h"
#include "WebCookieStore.h"
#include "WebProcesses.h"
#include "WebRendering.h"
#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "errors/Exception.h"
#include "helpers/Utf8Text.h"
#include "services/ActionManager.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/LogManager.h"
#include "services/PathManager.h"
#include "services/TaskManager.h"

namespace Sonvia::UI {
namespace {

// The web views' cookies: kept in the user's data folder across runs, and
// the online services read the login cookies from them.
void InstallCookies()
{
    auto& cookies = Controls::WebCookieStore::Get();
    // Without a path manager no file is set here, but the store still becomes the source of the
    // login cookies.
    if (Services::PathManager* paths = CoreImp::Get().GetPathManager())
        cookies.SetPersistentFile(sonvia::PathBytes(paths->GetUserDataFolder() + paths->GetSeparator() + L"cookies.db"));
    Net::LoginCookies::SetSource(&cookies);
}

}  // namespace

FrameParts::FrameParts() = default;

// Unregistering has to precede DeleteComponents, which leaves registered handlers in place. The
// cookie source and the view factory were set through static calls, so they are taken back here
// rather than outlive this object.
FrameParts::~FrameParts()
{
    Net::LoginCookies::SetSource(nullptr);
    Controls::FlashHostFactory::Set(nullptr);
    // The Echoverse manager must not keep handlers that go with this object.
    try {
        UnregisterStreamHandlers();
    } catch (const Exception&) {
    }
    DeleteComponents();
}

FramePanels FrameParts::CreatePanels(wxWindow* frame)
{
    InstallCookies();
    FramePanels panels;
    panels.menu = new Panels::MenuPanel(frame);
    panels.main = new Panels::MainPanel(frame);
    panels.tool = new Panels::ToolPanel(frame);
    panels.task = new Panels::TaskPanel(frame);
    // The scene's web view is the program's WebKit view.
    Controls::FlashHostFactory::Set(&Controls::FlashWebHost::Create);
    panels.animation = new AnimationPanel(frame);
    panels.roomModel = new RoomModelPanel(frame);
    panels.skinSource = new SkinSourcePanel(frame);
    panels.advert = new Panels::AdvertPanel(frame);
    panels.advert->SetMinSize(wxSize(350, 300));
    Panels::AdvertPanel::SetAboutBox([](wxWindow*) {
        AboutDialog about;
        about.ShowModal();
    });
    panels.status = new Panels::StatusPanel(frame);
    // The thumbnail of a saved Echoverse is a picture of the scene.
    mScene = panels.animation;
    // Handlers registered before the panels existed were given a null scene; this replaces it with
    // the real one.
    if (mThumbnail != nullptr)
        mThumbnail->SetSourceWindow(mScene);
    return panels;
}

void FrameParts::RegisterTasks()
{
    // This drops the importers as well as the old tasks, so RegisterImporters belongs after this
    // method. Stream handlers that are registered at this point survive it.
    DeleteComponents();
    const UIResources& look = UIResources::Get();
    auto* home = new Panels::HomeTask();
    home->Icon = look.GetBitmap("band.png");
    home->PressedIcon = look.GetBitmap("band_p.png");
    mTasks = {home, new Panels::LibraryTask(), new Panels::UrlTask(), new Panels::NavigationTask()};
    if (Services::TaskManager* tasks = CoreImp::Get().GetTaskManager()) {
        for (API::ITask* task : mTasks)
            tasks->AddTask(task);
    }
}

void FrameParts::RegisterStreamHandlers()
{
    Services::SkinManager* skins = CoreImp::Get().GetSkinManager();
    if (skins == nullptr || mHandlersRegistered)
        return;
    // The handlers outlive UnregisterStreamHandlers, so registering again reuses them; they are
    // built anew only after DeleteComponents has emptied the list. The plain thumbnail pointer is
    // taken early because the move at the end leaves `thumbnail` empty.
    if (mStreamHandlers.empty()) {
        auto thumbnail = std::make_unique<IO::ThumbnailStreamHandler>();
        mThumbnail = thumbnail.get();
        mThumbnail->SetSourceWindow(mScene);
        mStreamHandlers.emplace_back(L"manifest.xml", std::make_unique<IO::ManifestStreamHandler>());
        mStreamHandlers.emplace_back(L"motion", std::make_unique<IO::MotionStreamHandler>());
        mStreamHandlers.emplace_back(L"visual", std::make_unique<IO::VisualStreamHandler>());
        mStreamHandlers.emplace_back(L"thumbnail.jpg", std::move(thumbnail));
    }
    // The manager is given bare pointers; ownership stays with mStreamHandlers.
    for (const auto& [name, handler] : mStreamHandlers)
        skins->RegisterHandler(name, handler.get());
    mHandlersRegistered = true;
}

void FrameParts::UnregisterStreamHandlers()
{
    Services::SkinManager* skins = CoreImp::Get().GetSkinManager();
    if (!mHandlersRegistered)
        return;
    // Cleared before the manager is checked for null, so that DeleteComponents can free the
    // handlers even when there is no manager left.
    mHandlersRegistered = false;
    if (mThumbnail != nullptr)
        mThumbnail->SetSourceWindow(nullptr);
    // Handlers registered again after this have no scene until CreatePanels runs again.
    mScene = nullptr;
    if (skins == nullptr)
        return;
    for (const auto& [name, handler] : mStreamHandlers)
        skins->UnregisterHandler(name);
}

void FrameParts::RegisterImporters()
{
    if (mImporters == nullptr)
        mImporters = std::make_unique<CoreImporters>();
    mImporters->Register();
}

void FrameParts::UnregisterImporters()
{
    if (mImporters != nullptr)
        mImporters->Unregister();
}

void FrameParts::DeleteComponents()
{
    // The list owns its tasks, so pointers got from GetTasks or GetHomeTask end here.
    for (API::ITask* task : mTasks)
        delete task;
    mTasks.clear();
    if (!mHandlersRegistered) {
        mThumbnail = nullptr;
        mStreamHandlers.clear();
    }
    mImporters.reset();
}

API::IBrowserTask* FrameParts::GetHomeTask() const
{
    for (API::ITask* task : mTasks) {
        // Home is found by its id 0, not by its place in the list. The result is null before
        // RegisterTasks, and also when the task is not an IBrowserTask.
        if (task->GetId() == 0)
            return dynamic_cast<API::IBrowserTask*>(task);
    }
    return nullptr;
}

void FrameParts::ImportSkins()
{
    Services::SkinManager* skins = CoreImp::Get().GetSkinManager();
    if (skins == nullptr)
        return;
    // Only an Exception ends here; other exception types pass on to the caller.
    try {
        skins->ImportSkins();
    } catch (const Exception& error) {
        // The library lists what it has; the program goes on.
        Services::LogManager::GetInstance()->LogError(L"Importing Echoverses: " + error.GetMessage());
    }
}

void FrameParts::StopEngine()
{
    if (Services::Engine* engine = CoreImp::Get().GetEngine())
        engine->Stop();
}

void FrameParts::PrepareWebViews()
{
    Controls::WebRendering::Choose();
}

void FrameParts::NoteLoadedThreads()
{
    Controls::WebRendering::NoteLoadedThreads();
}

void FrameParts::EndWebProcesses()
{
    Controls::WebProcesses::EndAll();
}

void FrameParts::ShowImportOptions(wxWindow* parent)
{
    OptionsDlg::ShowOptions(parent, OptionsDlg::ImportPage);
}

void FrameParts::UpdateStatusPanel(BasePanel* status, bool maximized, bool miniMode)
{
    auto* panel = dynamic_cast<Panels::StatusPanel*>(status);
    if (panel == nullptr || panel->GetToolBar() == nullptr)
        return;
    // Maximized hides both the button and the grip; a mini-mode window that is not maximized shows
    // the button without the grip. The layout follows once both have their new visibility.
    panel->GetToolBar()->ShowTool(Panels::StatusPanel::MiniModeTool, !maximized, true);
    panel->ShowGrip(!maximized && !miniMode);
    panel->Layout();
}

}  // namespace Sonvia::UI
