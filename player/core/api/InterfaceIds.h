#pragma once

// Interface ids of the main program. They are the keys under which the core
// hands out its services and are compiled into plug-ins: never renumber, never
// reuse. 22 and 26 stay unassigned.
namespace Sonvia::API {

enum InterfaceId : int {
    IID_IBase = 0,
    IID_IEventArgs = 1,
    IID_IEventHandler = 2,
    IID_IEvent = 3,
    IID_IComponent = 4,
    IID_IService = 5,
    IID_IStreamContainer = 6,
    IID_IStreamHandler = 7,
    IID_ISerializable = 8,
    IID_IXMLSerializable = 9,
    IID_ISearcheable = 10,
    IID_INavigateable = 11,
    IID_IBrowserSite = 12,
    IID_IImporter = 13,
    IID_IDataTable = 14,
    IID_IMediaHost = 15,
    IID_ITask = 16,
    IID_IVisualizer = 17,
    IID_IMovieVisualizer = 18,
    IID_IProgressCallback = 19,
    IID_ICore = 20,
    IID_ILibrary = 21,
    IID_ITaskManager = 23,
    IID_IEngine = 24,
    IID_IAction = 25,
    IID_IActionGroup = 27,
    IID_IActionManager = 28,
    IID_IInfo = 29,
    IID_IMetadata = 30,
    IID_IMediaDatabase = 31,
    IID_IMediaObject = 32,
    IID_ICommandGroup = 33,
    IID_ISourceEventArgs = 34,
    IID_IStateChangeEventArgs = 35,
    IID_IPlugin = 36,
    IID_IPlaylistItem = 37,
    IID_IPlaylist = 38,
    IID_IPlaylistManager = 39,
    IID_IWebClient = 40,
    IID_ITransport = 41,
    IID_IStatusManager = 42,
    IID_IInfoProvider = 43,
    IID_IBrowserTask = 44,
};

constexpr int IID_Last = IID_IBrowserTask;

}  // namespace Sonvia::API
