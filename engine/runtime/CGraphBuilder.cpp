/*
 * Carries out graph edits by calling the director's managers and turning their exceptions into log
 * lines and status codes. Adding or removing modules and changing connections is refused while the
 * transport is in any state but 0. Render group calls and the listing calls have no such check and
 * let exceptions through to the caller. Because the managers are fetched from the director at each
 * call, the director must be initialized first.
 */
#include "CGraphBuilder.h"

#include "CConfigManager.h"
#include "CDirector.h"
#include "CModuleManager.h"
#include "CParameterManager.h"
#include "CPortManager.h"
#include "CRenderGroup.h"
#include "CRenderManager.h"
#include "ITransportControls.h"
#include "KovaErrors.h"
#include "KovaLog.h"

namespace {
CDirector* director()
{
    return CDirector::GetInstance();
}
}  // namespace

bool CGraphBuilder::DuringPlayback()
{
    // Without a transport nothing can be playing, so edits are allowed. Any nonzero state blocks
    // them, not just PLAYING.
    ITransportControls* transport = director()->GetTransportControls();
    return transport != nullptr && transport->GetState() != 0;
}

int CGraphBuilder::AddModule(int factoryId, const std::wstring& name)
{
    if (DuringPlayback()) {
        kova::log::Warning(L"Cannot add a module during playback.");
        // The same 5 is returned when creation fails, so the caller needs the log to tell the two
        // apart.
        return 5;
    }
    int mid = -1;
    int status = 0;
    try {
        director()->GetModuleManager()->CreateModule(factoryId, mid, name);
    } catch (kova::error::modules::module_create_failed& e) {
        // The message is the engine's last-error text at the moment it is asked for, so it is
        // logged before RemoveModule can cause another error.
        kova::log::Error(e.GetMessage());
        // Clears away what the failed creation registered under this mid. RemoveModule catches its
        // own exceptions, so none escapes from this handler.
        RemoveModule(mid);
        status = 5;
    } catch (kova::error::IKovaException& e) {
        kova::log::Error(e.GetMessage());
        status = 5;
    } catch (...) {
        kova::log::Error(L"An unknown exception occurred in call to AddModule, ModuleFactoryID=" +
                         std::to_wstring(factoryId));
        status = 31;
    }
    // Reached after a failed attempt too; only the refusal during playback leaves the flag alone.
    CConfigManager::bIsSaved = false;
    return status;
}

void CGraphBuilder::RemoveModule(int mid)
{
    if (DuringPlayback()) {
        kova::log::Warning(L"Cannot remove a module during playback");
        return;
    }
    try {
        // The module goes first, then its parameters, ports and group memberships. An exception in
        // one step skips the steps after it and is only logged, so the caller gets no sign of it.
        director()->GetModuleManager()->DestroyModule(mid);
        director()->GetParameterManager()->RemoveModuleParameters(mid);
        if (CPortManager* ports = director()->GetPortManager())
            ports->CheckPortRemoval(mid);
        director()->GetRenderManager()->RemoveModuleFromGroups(mid);
        kova::log::Info(L"Module (MID=" + std::to_wstring(mid) + L") deleted");
    } catch (kova::error::IKovaException& e) {
        kova::log::Error(e.GetMessage());
    } catch (...) {
        kova::log::Error(L"An unknown error occurred in call to RemoveModule");
    }
}

void CGraphBuilder::RemoveAllModules()
{
    if (DuringPlayback()) {
        kova::log::Warning(L"Cannot remove a module during playback");
        return;
    }
    IInfoIterator<IModuleInfo*>* modules = director()->GetModuleManager()->GetModuleInfoIterator(0);
    while (modules->GetCount() >= 1) {
        modules->First();
        // RemoveModule reports nothing back, so progress is judged by the count: if it is 3 before
        // and still 3 afterwards, the loop ends.
        const int before = modules->GetCount();
        RemoveModule(modules->GetCurrent()->GetMID());
        // The iterator is fetched again because the removal changed the module list.
        modules = director()->GetModuleManager()->GetModuleInfoIterator(0);
        if (modules->GetCount() == before)
            break;  // the module could not be removed; don't spin
    }
}

void CGraphBuilder::Connect(int outputPid, int inputPid)
{
    if (DuringPlayback()) {
        kova::log::Warning(L"Cannot make a connection during playback.");
        return;
    }
    try {
        // The manager's exceptions end up in the log, so a refused connection looks to the caller
        // like a successful one.
        director()->GetPortManager()->Connect(outputPid, inputPid);
    } catch (kova::error::IKovaException& e) {
        kova::log::Error(e.GetMessage());
    } catch (...) {
        kova::log::Error(L"An unknown error occurred in call to Connect");
    }
}

void CGraphBuilder::Disconnect(int outputPid, int inputPid)
{
    if (DuringPlayback()) {
        kova::log::Warning(L"Cannot disconnect modules during playback.");
        return;
    }
    try {
        director()->GetPortManager()->Disconnect(outputPid, inputPid);
    } catch (kova::error::IKovaException& e) {
        kova::log::Error(e.GetMessage());
    } catch (...) {
        kova::log::Error(L"An unknown error occurred in call to Disconnect");
    }
}

int CGraphBuilder::CreateRenderGroup(int priority)
{
    return director()->GetRenderManager()->CreateRenderGroup(priority);
}

void CGraphBuilder::RemoveRenderGroup(int groupId)
{
    director()->GetRenderManager()->DeleteRenderGroup(groupId);
}

int CGraphBuilder::AddToRenderGroup(int groupId, int mid)
{
    CRenderGroup* group = director()->GetRenderManager()->GetRenderGroup(groupId);
    if (group == nullptr) {
        kova::log::Error(L"Cannot add module MID=" + std::to_wstring(mid) + L" to render group " +
                         std::to_wstring(groupId) + L": no such group");
        // The status separates an unknown group, 1, from success, 0. RemoveFromRenderGroup ignores
        // an unknown group silently.
        return 1;
    }
    group->AddModule(mid);
    return 0;
}

void CGraphBuilder::RemoveFromRenderGroup(int groupId, int mid)
{
    if (CRenderGroup* group = director()->GetRenderManager()->GetRenderGroup(groupId))
        group->RemoveModule(mid);
}

IInfoIterator<IModuleFactoryInfo*>* CGraphBuilder::GetModuleFactories()
{
    return director()->GetModuleManager()->GetModuleFactoryInfoIterator(0);
}

IInfoIterator<IModuleInfo*>* CGraphBuilder::GetModules()
{
    // Before initialization the module manager is null, so this call, like the other listings,
    // needs an initialized director.
    return director()->GetModuleManager()->GetModuleInfoIterator(0);
}

IInfoIterator<IPortInfo*>* CGraphBuilder::GetInputPorts(int mid)
{
    return director()->GetPortManager()->GetInputPortIterator(mid);
}

IInfoIterator<IPortInfo*>* CGraphBuilder::GetOutputPorts(int mid)
{
    return director()->GetPortManager()->GetOutputPortIterator(mid);
}
