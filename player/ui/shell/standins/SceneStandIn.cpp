#include "SceneStandIn.h"

#include "FlashVisualizer.h"
#include "FlashWebHost.h"
#include "MovieLink.h"

#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "errors/Exception.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/StatusManager.h"

#include <wx/sizer.h>

namespace Sonvia::UI::StandIns {
namespace {

// The movie link's port: the "SceneLinkPort" setting when it is a number
// (0: one the system chooses, for tests beside other programs), else the
// program's own.
int LinkPort()
{
    Services::ConfigurationManagerImpl* configuration = CoreImp::Get().GetConfiguration();
    const std::wstring text =
        configuration != nullptr ? configuration->GetConfiguration().GetSection(L"appSettings")->Get(L"SceneLinkPort")
                                 : std::wstring();
    if (text.empty() || text.size() > 5 || text.find_first_not_of(L"0123456789") != std::wstring::npos)
        return Controls::MovieLink::ProgramPort;
    const int port = std::stoi(text);
    return port <= 65535 ? port : Controls::MovieLink::ProgramPort;
}

}  // namespace

SceneStandIn::SceneStandIn(wxWindow* parent) : BasePanel(parent)
{
    SetMinSize(wxSize(350, 350));
}

SceneStandIn::~SceneStandIn()
{
    // Nobody may reach the scene through the core once it is gone.
    if (mScene != nullptr && CoreImp::Get().GetActiveVisualizer() == mScene) {
        CoreImp::Get().SetActiveVisualizer(nullptr);
        CoreImp::Get().RegisterInterface(API::IID_IVisualizer, nullptr);
    }
}

void SceneStandIn::Initialize()
{
    BasePanel::Initialize();
    mScene = new Controls::FlashVisualizer(this, LinkPort(), Controls::FlashWebHost::Create());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(mScene, 1, wxEXPAND);
    SetSizer(sizer);

    CoreImp& core = CoreImp::Get();
    core.SetActiveVisualizer(mScene);
    core.RegisterInterface(API::IID_IVisualizer, static_cast<API::IMovieVisualizer*>(mScene));
    mScene->InitMovie(std::wstring());
    // A song's two channels, as the scene shows them before any song is loaded.
    mScene->AddSound(std::wstring());
    mScene->AddSound(std::wstring());
    mScene->SetGripEnable(1);
    try {
        mScene->Initialize();
        if (Services::Engine* engine = core.GetEngine()) {
            float x = 0.5f;
            float y = 0.5f;
            engine->GetListenerPosition(&x, &y);
            mScene->SetListenerPosition(x, y);
        }
    } catch (const Exception& error) {
        if (Services::StatusManager* status = core.GetStatusManager())
            status->ShowError(error.GetMessage());
    }
}

void SceneStandIn::Close()
{
    if (mScene != nullptr) {
        mScene->Close();
        if (CoreImp::Get().GetActiveVisualizer() == mScene) {
            CoreImp::Get().SetActiveVisualizer(nullptr);
            CoreImp::Get().RegisterInterface(API::IID_IVisualizer, nullptr);
        }
    }
    BasePanel::Close();
}

}  // namespace Sonvia::UI::StandIns
