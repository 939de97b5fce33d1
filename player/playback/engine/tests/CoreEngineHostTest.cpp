// The engine service in the program's core object: the core's folders and
// settings reach the engine.
#include "FileSystemPath.h"
#include "EngineTestSupport.h"

#include "engine/Engine.h"

#include "core/CoreImp.h"
#include "events/EventDelivery.h"
#include "helpers/Utf8Text.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/PathManager.h"

#include "ApiEngine.h"
#include "AudioFixtures.h"
#include "EngineFolders.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace Sonvia::Testing {
namespace {

TEST(CoreEngineHost, TheServiceConnectsWithTheCoresFoldersAndKeepsItsOptions)
{
    TemporaryHome home;
    // Set before the engine exists, so that its events are never queued for a thread that nobody
    // pumps here.
    EventDelivery::SetMarshaller(nullptr);
    CoreImp& core = CoreImp::Get();
    core.Initialize(Helpers::FromUtf8(home.Path("appdata")), false, false);
    // Set before the engine is made, so that its start is logged at this level too; the log folder
    // is looked at in the end.
    core.GetConfiguration()->GetConfiguration().GetSection(L"appSettings")->Set(L"LogLevel", L"Debug");
    const fs::path logs = sonvia::ToPath(core.GetPathManager()->GetLogFolder());
    const fs::path temp = sonvia::ToPath(core.GetPathManager()->GetTempFolder());
    {
        // The block ends the engine's life before the logs are read and before the core closes its
        // services.
        Services::Engine engine(Helpers::FromUtf8(EngineFolders::ExecutableFolder()));
        engine.Initialize();
        EXPECT_NE(nullptr, SNV_GetEngineInstance());
        engine.SetOutputDevice(L"Null");
        core.GetConfiguration()->GetOptions().FireChanged(1);
        // The device name given to the engine must have come back into the core's options once the
        // change has been announced.
        EXPECT_EQ(L"Null", core.GetConfiguration()->GetOptions().GetSection(L"audio")->Get(L"OutputDevice"));

        // Rendered into the core's temporary folder; without a marshaller the
        // events come on the engine's thread.
        EventRecorder next(engine.LoadNext);
        ASSERT_EQ(0, SNV_GetEngineInstance()->GetParameterEditor()->SetParameterValueAndWait(600, 2.0f, 0, false));
        const std::string tone = home.Path("files/tone.wav");
        ASSERT_TRUE(WriteTone(tone, AudioFormat::Wav, 2, 44100, 1.0));
        engine.LoadFile(Helpers::FromUtf8(tone));
        ASSERT_TRUE(WaitFor([&] { return next.Count() == 1; }));
        EXPECT_FALSE(next.AllOn(std::this_thread::get_id()));
        engine.Stop();
        // 1.0 second at 44100 Hz makes 44100 samples a channel: the whole tone was written, with
        // nothing added or cut off.
        EXPECT_EQ(44100u, ReadStereo((temp / "output.wav").string()).left.size());
        engine.Close();
    }
    // One log file with something in it is enough; neither its name nor its text is checked.
    bool logged = false;
    for (const fs::directory_entry& file : fs::directory_iterator(logs))
        logged = logged || (file.path().extension() == ".log" && file.file_size() > 0);
    EXPECT_TRUE(logged) << logs;
    core.CloseServices();
}

}  // namespace
}  // namespace Sonvia::Testing
