/*
 * Plays the loaded song once from start to end and reports what it cost, as differences between
 * the readings taken at the start and at the end.
 */
#include "GraphRender.h"

#include "CpuTime.h"

#include <stdexcept>

namespace {

// Render group 1 (the decoder) runs at priority 30, the others at 31: nice 1 and 0.
bool PrioritiesMatchGroups(const std::vector<pid_t>& threads)
{
    return threads.size() == 3 && TaskNice(threads[0]) == 1 && TaskNice(threads[1]) == 0 &&
           TaskNice(threads[2]) == 0;
}

}  // namespace

GraphRenderFigures RenderOnce(EngineSession& engine, double audioSeconds)
{
    const EngineSession::Play play = engine.Start();
    GraphRenderFigures figures;
    figures.groupsIdentified = PrioritiesMatchGroups(play.renderThreads);
    EngineSession::End end;
    // A 30 s song gets 10 + 4 * 30 = 130 s. The engine is stopped before the check, so it is not
    // left playing when the throw follows.
    const bool ended = engine.WaitForEnd(10.0 + 4.0 * audioSeconds, end);
    engine.Stop();
    if (!ended)
        throw std::runtime_error("the song did not end in time");
    figures.audioSeconds = audioSeconds;
    figures.wallSeconds = end.wall - play.startWall;
    figures.cpuSeconds = end.processCpu - play.startCpu;
    figures.systemSeconds = end.processSystem - play.startSystem;
    figures.groupCpuSeconds = end.threadCpu;
    return figures;
}
